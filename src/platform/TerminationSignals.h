// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// Turns SIGTERM, SIGINT and SIGHUP into a call of handler on the event loop, with the signal's number, so
// that the program can end in order (exit-time saving, temporary folders removed). After the first
// signal the default action is back: a second Ctrl+C ends a program that no longer answers. Call once,
// after the application object exists.
void OnTerminationSignals(std::function<void(int signal)> handler);
// The window's form: a normal quit of the event loop.
void QuitOnTerminationSignals();

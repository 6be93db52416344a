// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Turns SIGTERM, SIGINT and SIGHUP into a normal quit of the event loop, so that the exit-time saving
// runs when the session ends or the user presses Ctrl+C. Call once, after the application object exists.
void QuitOnTerminationSignals();

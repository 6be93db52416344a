// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// Whether the window's platform can start: Qt ends the program with an abort when it cannot, so the
// program asks first. args: the command line without the program name ("-platform NAME" counts).
bool DisplayAvailable(const QStringList& args);

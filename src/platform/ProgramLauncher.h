// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Starts a program with single arguments, detached, without a shell. A program name without a folder is
// looked up in PATH. A file that is not executable (a document) is opened with the desktop's handler
// (xdg-open); the arguments are then dropped. False when nothing could be started.
bool StartProgram(const QString& program, const QStringList& arguments);

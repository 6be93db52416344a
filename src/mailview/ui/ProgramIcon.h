// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QString>

class QLabel;

// The icon of the program a command starts: its desktop file's icon from the theme, else "mail-client".
// split: the command may carry parameters after the program.
QIcon ProgramIcon(const QString& command, bool split);
// Shows that icon in picture at 32 x 32 pixels (transparent around it); an empty command clears it.
void ShowProgramIcon(const QString& command, QLabel* picture, bool split);

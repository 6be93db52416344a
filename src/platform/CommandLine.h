// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Splits a stored command into program and parameters.
// Commands written for the original platform name a ".exe": the program is everything up to and including
// the first ".exe" that ends a word (followed by the end, a blank or a double quote), with every double
// quote removed; the parameters are the rest after the character that follows it, trimmed.
// Other commands: a double-quoted first part is the program; otherwise the whole command when it names an
// existing file (a path with blanks), else its first word. The rest, trimmed, are the parameters.
void SplitCommandLine(const QString& command, QString* program, QString* parameters);

// The parameters as single arguments: split at blanks, double quotes group, no shell ever sees them.
QStringList SplitParameters(const QString& parameters);

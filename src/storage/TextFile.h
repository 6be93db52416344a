// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Reads a plain line file of the program (lists, signatures): refused when larger than maxSize, lines split
// at LF with a CR before it dropped, each line UTF-8 or else Windows-1252.
bool ReadTextFileLines(const QString& path, qint64 maxSize, QStringList* lines, QString* error = nullptr);

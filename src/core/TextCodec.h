// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Files are written in UTF-8; files made on the original platform are Windows-1252. A line that is not
// valid UTF-8 is therefore read as Windows-1252, line by line, so mixed files still load.
namespace TextCodec {

QString DecodeWindows1252(const QByteArray& bytes);
QByteArray EncodeWindows1252(const QString& text); // characters outside the code page become '?'
bool IsValidUtf8(const QByteArray& bytes);
QString DecodeFileLine(const QByteArray& line);
// Splits at LF and drops a CR before it. A final line break does not add an empty line.
QList<QByteArray> SplitFileLines(const QByteArray& content);
// SplitFileLines, then each line decoded.
QStringList DecodeFileLines(const QByteArray& content);

} // namespace TextCodec

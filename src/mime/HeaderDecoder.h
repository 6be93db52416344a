// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Decodes a raw header value: unfolds it (a line break followed by a blank or tab becomes one blank) and
// decodes RFC 2047 encoded words ("=?charset?B|Q?text?="), converting each word's charset to Unicode.
// White space between two adjacent encoded words is dropped, and adjacent words of one charset are
// converted as one run of bytes, so a character split across two words comes out whole; white space
// between an encoded word and plain text stays. An unknown encoding letter leaves the word's text
// undecoded. When the result is empty the raw value is returned unchanged. Never fails: broken Base64 or
// unknown charsets decode as far as possible.
QString DecodeHeaderValue(const QString& raw);

// The raw value of the first header field called name (without colon, any case) among the first
// maxFields fields of the header lines: its continuation lines joined with CR LF as they stand, blanks
// trimmed at both ends. Empty when there is no such field. The header ends at the first empty line.
QString FoldedHeaderValue(const QStringList& lines, QStringView name, qsizetype maxFields);

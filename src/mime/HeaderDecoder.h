// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Decodes a raw header value: unfolds it and decodes RFC 2047 encoded words ("=?charset?B|Q?text?="),
// converting each word's charset to Unicode. Unlike RFC 2047, blanks between two encoded words are kept;
// an unknown encoding letter leaves the word's text undecoded. When the result is empty the raw value is
// returned unchanged. Never fails: broken Base64 or unknown charsets decode as far as possible.
QString DecodeHeaderValue(const QString& raw);

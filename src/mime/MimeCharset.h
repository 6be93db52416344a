// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Converts bytes labelled with a MIME charset name to Unicode. Never fails: an unknown or broken label
// falls back to UTF-8 when the bytes are valid UTF-8, else to Windows-1252.
namespace MimeCharset {

// Sets *known (when given) to false when the label could not be used and the fallback was taken.
QString ToUnicode(const QByteArray& bytes, const QByteArray& charset, bool* known = nullptr);

} // namespace MimeCharset

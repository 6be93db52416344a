// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Turns a typed password into its bytes: "$$" is one "$", "$" with two hexadecimal digits is one raw byte.
// After an invalid escape no further hexadecimal escapes are decoded; a "$" among the last two characters
// leaves the whole text undecoded. Other characters become their UTF-8 bytes. Never fails.
QByteArray DecodePasswordEscapes(const QString& typed);

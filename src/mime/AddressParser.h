// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// The smallest 1-based position in text of any character of set; 0 if none.
qsizetype FirstOfSet(QStringView set, QStringView text);
// Removes the characters of set from both ends of text.
QString TrimSet(QStringView set, QStringView text);

// Splits a From value (an RFC 5322 mailbox) into address and display name in one pass, by a small state
// machine: "Hans Müller <hm@x.de>" gives "hm@x.de" and "Hans Müller", "hm@x.de (Hans)" gives the address
// and an empty name, two words without an address give an empty address and the first word with its
// trailing blank. Values longer than kMaxAddressChars are cut first.
constexpr qsizetype kMaxAddressChars = 64 * 1024;
void ParseAddress(const QString& value, QString* address, QString* name);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// The two keys every copy of the program shares: the legacy key of the previous version's passwords and
// the portable key of unencrypted portable and backup account files. They are configuration, shipped in
// "Pravon.keys" beside the program, section "Keys": "LegacyKey" as hexadecimal digits, "PortableKey" as text.
struct TFixedKeys
{
    QByteArray LegacyKey;
    QByteArray PortableKey;
};

inline QString FixedKeysFileName()
{
    return QStringLiteral("Pravon.keys");
}

// Reads the keys from the file; a missing file or key leaves that key empty.
TFixedKeys LoadFixedKeys(const QString& path);

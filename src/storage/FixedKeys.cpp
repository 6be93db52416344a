// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/FixedKeys.h"

#include "storage/IniFile.h"

// A file that cannot be loaded gives two empty keys. A missing file loads as empty and gives empty
// keys too. QByteArray::fromHex skips characters that are not hexadecimal digits.
TFixedKeys LoadFixedKeys(const QString& path)
{
    TIniFile ini(path);
    TFixedKeys keys;
    if (!ini.Load())
        return keys;
    const QString section = QStringLiteral("Keys");
    keys.LegacyKey = QByteArray::fromHex(ini.ReadString(section, QStringLiteral("LegacyKey")).toLatin1());
    keys.PortableKey = ini.ReadString(section, QStringLiteral("PortableKey")).toUtf8();
    return keys;
}

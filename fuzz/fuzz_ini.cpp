// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/IniFile.h"

#include <cstddef>
#include <cstdint>

// Loads any bytes as INI, reads every key as an integer and overwrites it with "x", reads the raw
// lines, erases one section and reloads what ToBytes writes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TIniFile ini;
    ini.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    for (const QString& section : ini.ReadSections()) {
        for (const QString& key : ini.ReadSection(section)) {
            ini.ReadInteger(section, key, 0);
            // Keys are overwritten while walking a key list that was read beforehand.
            ini.WriteString(section, key, QStringLiteral("x"));
        }
        ini.ReadSectionRawLines(section);
    }
    ini.EraseSection(QStringLiteral("Options"));
    TIniFile again;
    again.LoadFromBytes(ini.ToBytes());
    return 0;
}

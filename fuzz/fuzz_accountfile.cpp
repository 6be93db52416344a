// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes through the account file's readers: the INI text, every account section in the
// current and the old format, and the string cipher, Base64 and legacy password decoders on each value.
#include "crypto/Base64.h"
#include "crypto/LegacyPassword.h"
#include "crypto/StringCipher.h"
#include "model/TAccount.h"
#include "storage/AccountFileFormat.h"
#include "storage/IniFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QByteArray key = QByteArrayLiteral("0123456789abcdef0123456789abcdef");
    static const QByteArray legacyKey = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f1011");
    TIniFile ini;
    ini.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    AccountFileFormat::SecurityType(ini);
    AccountFileFormat::HasCurrentVersion(ini);
    const int count = std::min(
        ini.ReadInteger(AccountFileFormat::BaseSection(), AccountFileFormat::NumAccountsKey(), 0), 64);
    for (int n = 1; n <= count; ++n) {
        TAccount account;
        AccountFileFormat::ReadAccountSection(ini, n, false, key, legacyKey, account);
        AccountFileFormat::ReadAccountSection(ini, n, true, key, legacyKey, account);
    }
    for (const QString& section : ini.ReadSections()) {
        for (const QString& name : ini.ReadSection(section)) {
            const QString value = ini.ReadString(section, name);
            QByteArray bytes;
            DecodeBase64(value, &bytes);
            DecryptString(value, key, &bytes);
            DecryptLegacyPassword(value, legacyKey);
        }
    }
    AccountFileFormat::RemoveStaleSections(ini, 0);
    return 0;
}

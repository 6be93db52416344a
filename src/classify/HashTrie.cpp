// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/HashTrie.h"

#include <QByteArray>

uint32_t HashTrieCrc32(const char* data, size_t size, uint32_t crc)
{
    for (size_t i = 0; i < size; ++i)
        crc = HashTrieCrcByte(crc, static_cast<unsigned char>(data[i]));
    return crc;
}

uint32_t HashTrieKeyHash(QStringView key)
{
    // Plain ASCII keys (nearly all tokens) are upper-cased and hashed without building a copy.
    uint32_t crc = 0xFFFFFFFFu;
    for (const QChar ch : key) {
        char16_t u = ch.unicode();
        if (u >= 0x80) {
            const QByteArray bytes = key.toString().toUpper().toUtf8();
            return HashTrieCrc32(bytes.constData(), static_cast<size_t>(bytes.size()));
        }
        if (u >= 'a' && u <= 'z')
            u = char16_t(u - ('a' - 'A'));
        crc = HashTrieCrcByte(crc, static_cast<unsigned char>(u));
    }
    return crc;
}

bool HashTrieKeysEqual(QStringView a, QStringView b)
{
    // Folding works unit by unit, so keys of different length never compare equal.
    if (a.size() != b.size())
        return false;
    // ASCII (nearly every token) is folded here; from the first other unit on, Qt's folding decides.
    const auto lower = [](char16_t u) { return u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u; };
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (x[i] >= 0x80 || y[i] >= 0x80)
            return a.sliced(i).compare(b.sliced(i), Qt::CaseInsensitive) == 0;
        if (lower(x[i]) != lower(y[i]))
            return false;
    }
    return true;
}

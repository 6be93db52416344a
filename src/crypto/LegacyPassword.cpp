// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/LegacyPassword.h"

// Blowfish lives only in OpenSSL 3's legacy provider for EVP; the low-level interface needs no provider.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "crypto/BurnString.h"
#include "crypto/LazyOpenssl.h"

namespace {

// Upper bound on the hex text, so at most 2048 cipher bytes are decoded and run through Blowfish;
// longer input gives an empty result.
constexpr qsizetype kMaxHexLength = 4096;

// Accepts only ASCII hexadecimal digits of either case, so no other character can pass to
// QByteArray::fromHex.
bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Takes data by value and works on that copy in place. Only whole 8-byte blocks are processed: for
// 20 bytes the blocks at 0 and 8 change and bytes 16 to 19 stay as they are.
QByteArray RunBlowfish(QByteArray data, const QByteArray& legacyKey, int mode)
{
    BF_KEY key;
    BF_set_key(&key, static_cast<int>(legacyKey.size()),
               reinterpret_cast<const unsigned char*>(legacyKey.constData()));
    unsigned char* bytes = reinterpret_cast<unsigned char*>(data.data());
    for (qsizetype at = 0; at + 8 <= data.size(); at += 8)
        BF_ecb_encrypt(bytes + at, bytes + at, &key, mode);
    // Wipes the expanded key schedule from the stack before returning.
    OPENSSL_cleanse(&key, sizeof key);
    return data;
}

} // namespace

QByteArray DecryptLegacyPassword(const QString& hex, const QByteArray& legacyKey)
{
    if (legacyKey.isEmpty() || hex.size() > kMaxHexLength)
        return {};
    QString digits = hex;
    for (QChar c : digits)
        if (!IsHexDigit(c))
            return {};
    // An odd digit count gets a trailing zero digit, so "ABC" decodes as the bytes AB C0.
    if (digits.size() % 2 != 0)
        digits.append(u'0');
    return RunBlowfish(QByteArray::fromHex(digits.toLatin1()), legacyKey, BF_DECRYPT);
}

QString EncryptLegacyPassword(const QByteArray& plain, const QByteArray& legacyKey)
{
    if (legacyKey.isEmpty())
        return {};
    QByteArray cipher = RunBlowfish(plain, legacyKey, BF_ENCRYPT);
    // The cipher text is written as upper-case hex, two digits per byte.
    const QString hex = QString::fromLatin1(cipher.toHex().toUpper());
    BurnString(cipher);
    return hex;
}

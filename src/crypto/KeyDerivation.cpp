// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/KeyDerivation.h"

#include "crypto/BurnString.h"
#include "crypto/LazyOpenssl.h"

#include <array>
#include <memory>

namespace {

// The length of a SHA-512 digest in bytes.
constexpr int kDigest = 64;
using TDigestCtx = std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)>;

// Repeats the leading part of one digest in chunks of at most 64 bytes.
QByteArray RepeatChunks(const unsigned char* digest, int length)
{
    QByteArray result;
    result.reserve(length);
    // Each chunk restarts at the first digest byte: for length 100 the chunks are 64 and 36 bytes,
    // so bytes 64 to 99 repeat bytes 0 to 35.
    while (result.size() < length) {
        const int chunk = std::min<int>(kDigest, length - static_cast<int>(result.size()));
        result.append(reinterpret_cast<const char*>(digest), chunk);
    }
    return result;
}

} // namespace

QByteArray DeriveKey(const QByteArray& password, const QByteArray& salt, int iterations, int length)
{
    if (length <= 0)
        return {};
    std::array<unsigned char, kDigest> digest{};
    unsigned int size = 0;
    const EVP_MD* md = EVP_sha512();
    TDigestCtx ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(ctx.get(), md, nullptr);
    EVP_DigestUpdate(ctx.get(), password.constData(), static_cast<size_t>(password.size()));
    // Only the first 8 salt bytes count, or all of them when the salt is shorter; a 20-byte salt
    // contributes bytes 0 to 7.
    EVP_DigestUpdate(ctx.get(), salt.constData(), static_cast<size_t>(std::min<qsizetype>(8, salt.size())));
    EVP_DigestFinal_ex(ctx.get(), digest.data(), &size);
    // Each further round hashes the whole 64-byte previous digest, so iterations of 1 or less
    // leave the first hash as it is.
    for (int i = 1; i < iterations; ++i) {
        EVP_DigestInit_ex(ctx.get(), md, nullptr);
        EVP_DigestUpdate(ctx.get(), digest.data(), digest.size());
        EVP_DigestFinal_ex(ctx.get(), digest.data(), &size);
    }
    QByteArray result = RepeatChunks(digest.data(), length);
    OPENSSL_cleanse(digest.data(), digest.size());
    return result;
}

QByteArray DeriveMask(const QByteArray& seed, int length)
{
    if (length <= 0)
        return {};
    std::array<unsigned char, kDigest> digest{};
    unsigned int size = 0;
    // The counter is always zero, so every requested length is cut from the same single digest.
    const unsigned char counter[4] = {0, 0, 0, 0};
    TDigestCtx ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(ctx.get(), EVP_sha512(), nullptr);
    EVP_DigestUpdate(ctx.get(), seed.constData(), static_cast<size_t>(seed.size()));
    EVP_DigestUpdate(ctx.get(), counter, sizeof counter);
    EVP_DigestFinal_ex(ctx.get(), digest.data(), &size);
    QByteArray result = RepeatChunks(digest.data(), length);
    OPENSSL_cleanse(digest.data(), digest.size());
    return result;
}

QByteArray DeriveCheckValue(const QByteArray& passwordKey, const QByteArray& checkSalt)
{
    // The check key goes through 1000 rounds at 100 bytes, is shrunk to a 16-byte mask, and is
    // wiped before the value is returned.
    QByteArray checkKey =
        DeriveKey(passwordKey, checkSalt, KeyDerivation::kCheckIterations, KeyDerivation::kKeyLength);
    QByteArray value = DeriveMask(checkKey, KeyDerivation::kCheckValueLength);
    BurnString(checkKey);
    return value;
}

QByteArray MakeCheck(const QByteArray& passwordKey, const QByteArray& checkSalt)
{
    return checkSalt + DeriveCheckValue(passwordKey, checkSalt);
}

bool VerifyCheck(const QByteArray& passwordKey, const QByteArray& decryptedCheck)
{
    constexpr int total = KeyDerivation::kSaltLength + KeyDerivation::kCheckValueLength;
    // The layout is 20 salt bytes followed by 16 value bytes, 36 in all. Anything shorter fails,
    // and bytes past 36 are ignored.
    if (decryptedCheck.size() < total)
        return false;
    const QByteArray stored =
        decryptedCheck.mid(KeyDerivation::kSaltLength, KeyDerivation::kCheckValueLength);
    const QByteArray expected =
        DeriveCheckValue(passwordKey, decryptedCheck.left(KeyDerivation::kSaltLength));
    // stored always holds 16 bytes at this point, so the comparison covers the whole check value.
    return CRYPTO_memcmp(stored.constData(), expected.constData(), static_cast<size_t>(stored.size())) == 0;
}

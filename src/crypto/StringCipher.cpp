// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/StringCipher.h"

#include "crypto/Base64.h"
#include "crypto/BurnString.h"
#include "crypto/LazyOpenssl.h"

#include <array>
#include <memory>

namespace {

// The AES block size in bytes.
constexpr int kBlock = 16;
// Size of the little-endian plain-text length that opens every value.
constexpr int kPrefix = 8;

using TCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)>;

// Takes the first 32 key bytes; a shorter key is filled up with zero bytes.
std::array<unsigned char, 32> AesKey(const QByteArray& key)
{
    std::array<unsigned char, 32> result{};
    const qsizetype n = std::min<qsizetype>(32, key.size());
    for (qsizetype i = 0; i < n; ++i)
        result[static_cast<size_t>(i)] = static_cast<unsigned char>(key[i]);
    return result;
}

// Runs AES-256-CBC without padding over whole blocks.
bool RunCipher(bool encrypt, const QByteArray& key, const QByteArray& in, QByteArray* out)
{
    auto aesKey = AesKey(key);
    const std::array<unsigned char, kBlock> iv{};
    // The context is freed by the unique_ptr on every return path.
    TCipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    bool ok = ctx && EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, aesKey.data(), iv.data(),
                                       encrypt ? 1 : 0) == 1;
    // The key copy is wiped right after initialisation, whether or not it succeeded.
    OPENSSL_cleanse(aesKey.data(), aesKey.size());
    if (!ok)
        return false;
    // With padding off, the input must be whole 16-byte blocks or the final call fails; both
    // callers pass whole blocks.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // Room for the input plus one block, which EVP_CipherUpdate may need; the size is cut to what
    // was really written below.
    out->resize(in.size() + kBlock);
    int written = 0;
    int tail = 0;
    ok = EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out->data()), &written,
                          reinterpret_cast<const unsigned char*>(in.constData()),
                          static_cast<int>(in.size())) == 1 &&
         EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out->data()) + written, &tail) == 1;
    if (!ok) {
        // On failure any partial output is wiped and emptied.
        BurnString(*out);
        return false;
    }
    out->resize(written + tail);
    return true;
}

void SetError(QString* error, const char* text)
{
    if (error)
        *error = QString::fromLatin1(text);
}

} // namespace

QString EncryptString(const QByteArray& plain, const QByteArray& key)
{
    // Empty plain text gives empty text, which DecryptString reads back as empty bytes.
    if (plain.isEmpty())
        return {};
    QByteArray padded = plain;
    const qsizetype rest = padded.size() % kBlock;
    // Fills the copy up to whole blocks with zero bytes; 5 bytes become 16, and the length prefix
    // keeps the real 5.
    if (rest != 0)
        padded.append(kBlock - rest, '\0');

    QByteArray output(kPrefix, '\0');
    quint64 length = static_cast<quint64>(plain.size());
    for (int i = 0; i < kPrefix; ++i) {
        output[i] = static_cast<char>(length & 0xFF);
        length >>= 8;
    }
    QByteArray cipher;
    const bool ok = RunCipher(true, key, padded, &cipher);
    BurnString(padded);
    if (!ok)
        return {};
    output.append(cipher);
    // Example: 5 plain bytes give 8 + 16 = 24 bytes, which encode to 32 Base64 characters.
    return EncodeBase64(output);
}

bool DecryptString(const QString& text, const QByteArray& key, QByteArray* plain, QString* error)
{
    plain->clear();
    if (text.isEmpty())
        return true;
    QByteArray bytes;
    if (!DecodeBase64(text, &bytes, error))
        return false;
    qsizetype first = 0;
    qsizetype last = bytes.size();
    // Leading and trailing bytes up to 0x20 are skipped only to decide whether the value counts as
    // empty; the parsing below still reads from index 0.
    while (first < last && static_cast<unsigned char>(bytes[first]) <= 0x20)
        ++first;
    while (last > first && static_cast<unsigned char>(bytes[last - 1]) <= 0x20)
        --last;
    if (first == last)
        return true;

    if (bytes.size() < kPrefix) {
        SetError(error, "Stream read error");
        return false;
    }
    quint64 length = 0;
    // Rebuilds the length from the 8 little-endian prefix bytes, last byte first.
    for (int i = kPrefix - 1; i >= 0; --i)
        length = (length << 8) | static_cast<unsigned char>(bytes[i]);
    const QByteArray cipher = bytes.mid(kPrefix);
    if (cipher.size() % kBlock != 0) {
        SetError(error, "Invalid buffer size for decryption");
        return false;
    }
    // A length beyond the decrypted bytes (or a negative one) marks a damaged value.
    if (length > static_cast<quint64>(cipher.size())) {
        SetError(error, "Stream read error");
        return false;
    }
    QByteArray decrypted;
    if (!RunCipher(false, key, cipher, &decrypted)) {
        SetError(error, "Stream write error");
        return false;
    }
    *plain = decrypted.left(static_cast<qsizetype>(length));
    BurnString(decrypted);
    return true;
}

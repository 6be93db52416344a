// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UserProtection.h"

#include "crypto/Base64.h"
#include "crypto/BurnString.h"
#include "crypto/LazyOpenssl.h"
#include "platform/StandardPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Key length for AES-256.
constexpr int kKeySize = 32;
// Nonce length set on the GCM context by both encryption and decryption.
constexpr int kNonceSize = 12;
// Length of the GCM tag appended to each blob.
constexpr int kTagSize = 16;
// Upper bound on the length of the Base64 text, checked before it is decoded.
constexpr qsizetype kMaxBlobSize = 64 * 1024;
// Prefix every blob starts with; UnprotectForUser rejects text whose decoded bytes lack it.
const QByteArray kMagic = QByteArrayLiteral("PVU1");

using TCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)>;

QString KeyMissingText(const QString& path)
{
    return QStringLiteral("Der Benutzerschlüssel %1 fehlt oder ist nicht lesbar.").arg(path);
}

QString DamagedText()
{
    return QStringLiteral(
        "Die Daten können nicht entschlüsselt werden: Sie wurden für einen anderen Benutzer "
        "oder unter einem anderen Programmnamen geschützt oder sind beschädigt.");
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Reads at most kKeySize + 1 bytes, so a longer file is noticed: a 40-byte file yields 33 bytes
// and fails the size check in LoadUserKey.
bool ReadAll(int fd, QByteArray* out)
{
    char buffer[kKeySize + 1];
    qsizetype total = 0;
    for (;;) {
        const ssize_t n = read(fd, buffer + total, sizeof buffer - static_cast<size_t>(total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        total += n;
        if (total == static_cast<qsizetype>(sizeof buffer))
            break;
    }
    *out = QByteArray(buffer, total);
    // The stack copy of the key is wiped; only *out keeps it.
    OPENSSL_cleanse(buffer, sizeof buffer);
    return true;
}

// Reads the key; with create, a missing key file is made (mode 0600, exclusively, so two starts agree).
// The key is written whole under a temporary name and then linked to its own: a program started at the
// same moment never reads a key half written, and link never replaces a key another start made first
// (that one is used).
bool CreateUserKey(const QByteArray& native)
{
    // mkostemp replaces the six X characters with a unique suffix in temporary.
    QByteArray temporary = native + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC); // mode 0600
    if (fd < 0)
        return false;
    unsigned char fresh[kKeySize];
    bool ok = RAND_bytes(fresh, kKeySize) == 1 && write(fd, fresh, kKeySize) == kKeySize && fsync(fd) == 0;
    close(fd);
    OPENSSL_cleanse(fresh, sizeof fresh);
    // EEXIST means another start linked its key first; ok stays true and that key is the one read
    // afterwards.
    ok = ok && (link(temporary.constData(), native.constData()) == 0 || errno == EEXIST);
    // The temporary name goes in every case; after a successful link the key stays under its own
    // name.
    unlink(temporary.constData());
    return ok;
}

bool LoadUserKey(const QString& path, bool create, QByteArray* key, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NOFOLLOW refuses a symbolic link at the key's path.
    int fd = open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // Only a missing file leads to creation, and only when create is set; any other open error
    // fails below.
    if (fd < 0 && errno == ENOENT && create) {
        // The mkpath result is not checked; a folder that cannot be made makes CreateUserKey fail.
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!CreateUserKey(native)) {
            SetError(error, QStringLiteral("Der Benutzerschlüssel %1 kann nicht angelegt werden.").arg(path));
            return false;
        }
        // Opened again so the key read is whatever is at the path now, whether made here or by
        // another start.
        fd = open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) {
        SetError(error, KeyMissingText(path));
        return false;
    }
    struct stat info
    {
    };
    // A key file owned by another user is treated like a missing one.
    const bool owned = fstat(fd, &info) == 0 && info.st_uid == geteuid();
    const bool ok = owned && ReadAll(fd, key) && key->size() == kKeySize;
    close(fd);
    if (!ok) {
        // Wipes whatever part of a key was read before the check failed.
        BurnString(*key);
        SetError(error, KeyMissingText(path));
    }
    return ok;
}

QByteArray AssociatedData(const TUserProtectionContext& context)
{
    // The user id in decimal, a zero byte, then the program name in UTF-8: user 1000 and program
    // "pravon" give "1000", zero, "pravon". The zero keeps id and name apart, so 100 with "0x"
    // differs from 1000 with "x".
    return QByteArray::number(context.UserId) + '\0' + context.ProgramFileName.toUtf8();
}

} // namespace

TUserProtectionContext TUserProtectionContext::Current()
{
    TUserProtectionContext context;
    context.KeyFile = StandardPaths::ConfigFolder() + QStringLiteral("/Kalvo/user.key");
    // The real user id, while LoadUserKey checks the file's owner against the effective one.
    context.UserId = getuid();
    context.ProgramFileName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return context;
}

QString ProtectForUser(const QByteArray& data, const TUserProtectionContext& context, QString* error)
{
    QByteArray key;
    if (!LoadUserKey(context.KeyFile, true, &key, error))
        return {};
    // Blob layout: magic (4 bytes), nonce (12), ciphertext, tag (16).
    QByteArray blob = kMagic;
    blob.resize(kMagic.size() + kNonceSize);
    // Points into blob, where RAND_bytes in the chain below writes the nonce; blob is not changed
    // again until after the chain.
    auto* nonce = reinterpret_cast<unsigned char*>(blob.data() + kMagic.size());
    const QByteArray aad = AssociatedData(context);
    // GCM ciphertext is as long as the plaintext.
    QByteArray cipher(data.size(), '\0');
    unsigned char tag[kTagSize];
    int length = 0;
    TCipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // Each step runs only if the one before succeeded: choose the cipher, set the nonce length,
    // set key and nonce, feed the associated data (output null), encrypt, finish, read the tag.
    const bool ok = ctx && RAND_bytes(nonce, kNonceSize) == 1 &&
                    EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
                    EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr,
                                       reinterpret_cast<const unsigned char*>(key.constData()), nonce) == 1 &&
                    EVP_EncryptUpdate(ctx.get(), nullptr, &length,
                                      reinterpret_cast<const unsigned char*>(aad.constData()),
                                      static_cast<int>(aad.size())) == 1 &&
                    EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &length,
                                      reinterpret_cast<const unsigned char*>(data.constData()),
                                      static_cast<int>(data.size())) == 1 &&
                    EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + length,
                                        &length) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
    // The key is wiped on success and on failure.
    BurnString(key);
    if (!ok) {
        // Any encryption failure is reported with the same text as damaged data.
        SetError(error, DamagedText());
        return {};
    }
    blob.append(cipher);
    blob.append(reinterpret_cast<const char*>(tag), kTagSize);
    return EncodeBase64(blob);
}

bool UnprotectForUser(const QString& text, const TUserProtectionContext& context, QByteArray* data,
                      QString* error)
{
    // Cleared first so *data is empty after any failure.
    data->clear();
    QByteArray blob;
    // The shortest valid blob is 4 + 12 + 16 = 32 bytes, which is what an empty plaintext gives.
    if (text.size() > kMaxBlobSize || !DecodeBase64(text, &blob) || !blob.startsWith(kMagic) ||
        blob.size() < kMagic.size() + kNonceSize + kTagSize) {
        SetError(error, DamagedText());
        return false;
    }
    QByteArray key;
    // Decryption never creates a key: without one the data cannot be recovered.
    if (!LoadUserKey(context.KeyFile, false, &key, error))
        return false;
    const auto* nonce = reinterpret_cast<const unsigned char*>(blob.constData() + kMagic.size());
    const qsizetype cipherStart = kMagic.size() + kNonceSize;
    // For a 32-byte blob this is 0, and decryption of an empty message goes through.
    const qsizetype cipherSize = blob.size() - cipherStart - kTagSize;
    // The tag is the last 16 bytes.
    QByteArray tag = blob.right(kTagSize);
    const QByteArray aad = AssociatedData(context);
    QByteArray plain(cipherSize, '\0');
    int length = 0;
    TCipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()), nonce) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &length,
                          reinterpret_cast<const unsigned char*>(aad.constData()),
                          static_cast<int>(aad.size())) == 1 &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                          reinterpret_cast<const unsigned char*>(blob.constData() + cipherStart),
                          static_cast<int>(cipherSize)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + length, &length) == 1;
    BurnString(key);
    if (!ok) {
        // plain may hold bytes that failed authentication, so it is wiped before returning.
        BurnString(plain);
        SetError(error, DamagedText());
        return false;
    }
    *data = std::move(plain);
    return true;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "retrieval/TransportTls.h"

#include "crypto/LazyOpenssl.h"

#include <QFile>

namespace TransportTls {

// An empty path counts as success and leaves the context untouched. On a load failure the OpenSSL
// error queue is cleared, so a later LastError does not report this stale entry, and the message
// names the path the user gave.
bool AddCaFile(SSL_CTX* ctx, const QString& path, QString* error)
{
    if (path.isEmpty())
        return true;
    const QByteArray local = QFile::encodeName(path);
    if (SSL_CTX_load_verify_locations(ctx, local.constData(), nullptr) == 1)
        return true;
    ERR_clear_error();
    if (error)
        *error = QStringLiteral("Die Zertifikatsdatei %1 kann nicht gelesen werden.").arg(path);
    return false;
}

SSL_CTX* NewClientContext(const QString& caFile, QString* error)
{
    // A failed context creation leaves its reason in the OpenSSL queue, and LastError turns it
    // into text, or the fallback if the queue is empty.
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) {
        if (error)
            *error = LastError(QStringLiteral("TLS ist nicht verfügbar."));
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // With SSL_VERIFY_PEER on a client and no callback, a server certificate that fails
    // verification ends the handshake; VerifyFailure then explains why.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(ctx);
    ERR_clear_error(); // a missing system store is no error of its own; verification will tell
    const QString envCa = qEnvironmentVariable("PRAVON_CA_FILE");
    // The caller's file is tried before the PRAVON_CA_FILE variable. Because of short-circuiting,
    // error holds the text of the first file that fails, and the half-built context is freed so no
    // caller gets one without its extra roots.
    if (!AddCaFile(ctx, caFile, error) || !AddCaFile(ctx, envCa, error)) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

QString LastError(const QString& fallback)
{
    // Only one code is turned into text; the clear afterwards drops any further entries, so the
    // next call starts with an empty queue.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return fallback;
    char text[256];
    // ERR_error_string_n truncates to the 256-byte buffer and terminates it, so a long reason is
    // shortened rather than overflowing.
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromUtf8(text);
}

QString VerifyFailure(const SSL* ssl)
{
    // Any result other than X509_V_OK becomes OpenSSL's reason text appended to the German prefix.
    const long result = SSL_get_verify_result(ssl);
    if (result == X509_V_OK)
        return {};
    return QStringLiteral("Das Zertifikat des Servers wurde abgelehnt: %1")
        .arg(QString::fromUtf8(X509_verify_cert_error_string(result)));
}

} // namespace TransportTls

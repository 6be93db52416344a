// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace TransportTls {

// A client context: system roots plus the extra CA files, peer verification on, TLS 1.2 at least.
// nullptr with a text when an extra CA file cannot be loaded.
SSL_CTX* NewClientContext(const QString& caFile, QString* error);
// Trusts the certificates of a PEM file besides the system roots; an empty path adds nothing.
bool AddCaFile(SSL_CTX* ctx, const QString& path, QString* error);
// The newest OpenSSL error as text (and clears the queue); fallback when there is none.
QString LastError(const QString& fallback);
// Why a finished or failed handshake is not trusted; empty when verification passed.
QString VerifyFailure(const SSL* ssl);

} // namespace TransportTls

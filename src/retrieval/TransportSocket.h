// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "retrieval/Transport.h"

#include <chrono>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

// A TCP connection with optional TLS (OpenSSL), non-blocking underneath.
class TSocketTransport : public TTransport
{
public:
    TSocketTransport() = default;
    ~TSocketTransport() override;
    TSocketTransport(const TSocketTransport&) = delete;
    TSocketTransport& operator=(const TSocketTransport&) = delete;

    bool Connect(const QString& host, quint16 port, int timeoutMs, QString* error) override;
    bool StartTls(const QString& host, const TTlsOptions& options, QString* error) override;
    bool Write(const QByteArray& data, int timeoutMs, QString* error) override;
    bool Read(QByteArray* buffer, int timeoutMs, QString* error) override;
    void Close() override;
    bool IsOpen() const override { return FFd >= 0; }
    bool IsEncrypted() const override { return FSsl != nullptr; }

private:
    using TClock = std::chrono::steady_clock;
    // Waits until the socket is ready for events (poll flags) or the deadline passes; pumps between slices.
    bool WaitReady(short events, TClock::time_point deadline, QString* error);
    bool ConnectAddress(const void* address, unsigned length, int family, TClock::time_point deadline,
                        QString* error);
    void ReportTls(const QString& text, bool done);
    static void InfoCallback(const SSL* ssl, int where, int ret);

    int FFd = -1;
    unsigned FCloseSerial = 0; // counts Close() calls, so a lookup notices an abort
    SSL* FSsl = nullptr;
    SSL_CTX* FCtx = nullptr;
};

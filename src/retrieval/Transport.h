// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// How a transport protects its connection with TLS.
struct TTlsOptions
{
    // Extra trusted certificates (PEM) beside the system roots; empty: none.
    QString CaFile;
    // The handshake must end within this time.
    int HandshakeTimeoutMs = 60000;
};

// A byte stream to a server, blocking for the caller, but waiting in short slices that call pump, so the
// event loop keeps running. Close() from inside pump (the "STOP" button) makes the waiting call fail at once.
class TTransport
{
public:
    virtual ~TTransport() = default;

    virtual bool Connect(const QString& host, quint16 port, int timeoutMs, QString* error) = 0;
    // TLS on the open connection, verifying the chain and the host name.
    virtual bool StartTls(const QString& host, const TTlsOptions& options, QString* error) = 0;
    virtual bool Write(const QByteArray& data, int timeoutMs, QString* error) = 0;
    // Appends what arrives to buffer, waiting at most timeoutMs for the first byte; false on timeout,
    // a closed connection or an error.
    virtual bool Read(QByteArray* buffer, int timeoutMs, QString* error) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual bool IsEncrypted() const = 0;

    // Runs between waiting slices.
    std::function<void()> pump;
    // Status lines of the TLS layer; handshakeDone is true once for each finished handshake.
    std::function<void(const QString& text, bool handshakeDone)> tlsStatus;
};

// The texts of connection errors, shared by the transports.
namespace TransportText {
QString Aborted();
QString Closed();
QString Timeout();
} // namespace TransportText

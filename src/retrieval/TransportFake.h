// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "retrieval/Transport.h"

#include <QList>
#include <QStringList>
#include <deque>
#include <utility>

// A transport without a network for unit tests: the test plays the server as a transcript of expected
// client lines and the replies to them. Reads deliver what the server has "sent", optionally in small
// pieces; when nothing is left, a read fails as if the server had closed the connection.
class TFakeTransport : public TTransport
{
public:
    // The server sends reply when the client sends exactly line (without CR LF).
    void Expect(const QByteArray& line, const QByteArray& reply) { FScript.emplace_back(line, reply); }
    // Bytes the server sends without being asked (the greeting).
    void Send(const QByteArray& bytes) { Incoming.append(bytes); }

    bool Connect(const QString& host, quint16 port, int timeoutMs, QString* error) override;
    bool StartTls(const QString& host, const TTlsOptions& options, QString* error) override;
    bool Write(const QByteArray& data, int timeoutMs, QString* error) override;
    bool Read(QByteArray* buffer, int timeoutMs, QString* error) override;
    void Close() override { FOpen = false; }
    bool IsOpen() const override { return FOpen; }
    bool IsEncrypted() const override { return FEncrypted; }

    QByteArray Incoming;     // sent by the server, not yet read
    QByteArray Written;      // everything the client sent
    QStringList Mismatches;  // client lines that the transcript did not expect
    qsizetype ChunkSize = 0; // most octets per read; 0 = all at once
    QString ConnectError;    // when set, Connect fails with it
    QString TlsError;        // when set, StartTls fails with it
    QString Host;
    quint16 Port = 0;
    int TlsHandshakes = 0;

    bool ScriptDone() const { return FScript.empty(); }

private:
    std::deque<std::pair<QByteArray, QByteArray>> FScript;
    QByteArray FPartialLine;
    bool FOpen = false;
    bool FEncrypted = false;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "retrieval/TransportFake.h"

#include <algorithm>

// Host and port are recorded even when the connect fails, so a test can check where the client
// tried to go.
bool TFakeTransport::Connect(const QString& host, quint16 port, int, QString* error)
{
    Host = host;
    Port = port;
    if (!ConnectError.isEmpty()) {
        *error = ConnectError;
        return false;
    }
    FOpen = true;
    // Each connect starts unencrypted, as a fresh TCP connection would.
    FEncrypted = false;
    return true;
}

bool TFakeTransport::StartTls(const QString&, const TTlsOptions&, QString* error)
{
    // The counter is raised before the failure check, so failed handshakes are counted too.
    ++TlsHandshakes;
    if (!TlsError.isEmpty()) {
        // A failed handshake leaves the fake closed, so later reads and writes report an abort.
        FOpen = false;
        *error = TlsError;
        return false;
    }
    FEncrypted = true;
    if (tlsStatus)
        tlsStatus(QStringLiteral("SSL negotiation finished successfully"), true);
    return true;
}

bool TFakeTransport::Write(const QByteArray& data, int, QString* error)
{
    if (!FOpen) {
        *error = TransportText::Aborted();
        return false;
    }
    Written.append(data);
    // Bytes collect until CR LF, so a command split over several writes still matches as one line.
    // A tail without CR LF waits for the next write.
    FPartialLine.append(data);
    for (qsizetype end = FPartialLine.indexOf("\r\n"); end >= 0; end = FPartialLine.indexOf("\r\n")) {
        const QByteArray line = FPartialLine.left(end);
        FPartialLine.remove(0, end + 2);
        // Only the head of the transcript is compared, so lines must arrive in script order. An
        // unexpected line is recorded and does not advance the script.
        if (!FScript.empty() && FScript.front().first == line) {
            Incoming.append(FScript.front().second);
            FScript.pop_front();
        } else {
            Mismatches.append(QString::fromUtf8(line));
        }
    }
    return true;
}

bool TFakeTransport::Read(QByteArray* buffer, int, QString* error)
{
    // Pump runs first, so a test that calls Close() from it sees this read fail as aborted.
    if (pump)
        pump();
    if (!FOpen) {
        *error = TransportText::Aborted();
        return false;
    }
    // Running out of server bytes acts as the server closing, and the fake closes too.
    if (Incoming.isEmpty()) {
        FOpen = false;
        *error = TransportText::Closed();
        return false;
    }
    // For example, with ChunkSize 3 and "+OK\r\n" pending, the first read delivers "+OK" and the
    // next one "\r\n".
    const qsizetype n = ChunkSize > 0 ? std::min(ChunkSize, Incoming.size()) : Incoming.size();
    buffer->append(Incoming.left(n));
    Incoming.remove(0, n);
    return true;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "retrieval/OnlineCheck.h"

#include "retrieval/TransportSocket.h"

namespace {

// Trims the entry and splits off a port after its only colon: "example.org:8080" gives host
// "example.org" and port 8080, while ":0", ":x" or ":70000" give false. "::1" keeps its colons and
// gets port 80. An entry left empty gives false.
bool SplitHost(const QString& text, QString* host, quint16* port)
{
    *host = text.trimmed();
    *port = 80;
    const qsizetype colon = host->lastIndexOf(QLatin1Char(':'));
    // A single colon separates a port; an IPv6 literal has several.
    if (colon > 0 && host->count(QLatin1Char(':')) == 1) {
        bool ok = false;
        const int value = host->mid(colon + 1).toInt(&ok);
        if (!ok || value < 1 || value > 65535)
            return false;
        *port = static_cast<quint16>(value);
        host->truncate(colon);
    }
    return !host->isEmpty();
}

} // namespace

bool TOnlineCheck::IsOnline(const TOnlineCheckSettings& settings, const std::function<void()>& pump)
{
    const QString entry = FNext == 0 ? settings.TestHost1 : settings.TestHost2;
    // The host switches before anything is tried, so a failing entry still hands the next call to
    // the other host.
    FNext = 1 - FNext;
    QString host;
    quint16 port = 80;
    if (!SplitHost(entry, &host, &port))
        return false;

    TSocketTransport socket;
    socket.pump = pump;
    QString error;
    if (!socket.Connect(host, port, settings.TimeoutMs, &error))
        return false;
    if (settings.Standard)
        return true;
    const QByteArray request = "HEAD / HTTP/1.0\r\nHost: " + host.toUtf8() + "\r\nConnection: close\r\n\r\n";
    if (!socket.Write(request, settings.TimeoutMs, &error))
        return false;
    QByteArray reply;
    // Reads until at least five octets have come, enough to compare with "HTTP/"; a timeout or
    // closed connection counts as offline.
    while (reply.size() < 5) {
        if (!socket.Read(&reply, settings.TimeoutMs, &error))
            return false;
    }
    return reply.startsWith("HTTP/");
}

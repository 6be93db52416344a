// SPDX-License-Identifier: GPL-3.0-or-later
#include "DnsStub.h"

#include <QNetworkDatagram>
#include <algorithm>

TDnsStub::TDnsStub()
{
    FSocket.bind(QHostAddress::LocalHost, 0);
    connect(&FSocket, &QUdpSocket::readyRead, this, &TDnsStub::OnReadyRead);
}

void TDnsStub::OnReadyRead()
{
    while (FSocket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = FSocket.receiveDatagram();
        const QByteArray query = datagram.data();
        // Datagrams shorter than 17 bytes are dropped without a reply.
        if (query.size() < 17)
            continue;
        // The question: labels from offset 12, then type and class.
        QStringList labels;
        int pos = 12;
        // Each label is a length byte followed by that many bytes, until a zero byte or the end.
        // For "a.b" the labels start at offsets 12 and 14, and pos stops at 16.
        while (pos < query.size() && query.at(pos) != 0) {
            const int length = static_cast<unsigned char>(query.at(pos));
            labels.append(QString::fromLatin1(query.mid(pos + 1, length)));
            pos += length + 1;
        }
        // The zero byte, two type bytes and two class bytes end the question. For "a.b" that gives
        // 16 + 5 = 21. A truncated question is dropped.
        const int questionEnd = pos + 5;
        if (questionEnd > query.size())
            continue;
        const QString name = labels.join(QLatin1Char('.')).toLower();
        const quint16 type = (quint8(query.at(pos + 1)) << 8) | quint8(query.at(pos + 2));
        // Every parsed name is recorded, silenced ones included, before the stub decides whether
        // to answer.
        queries.append(name);
        // Silent zones are stored with a leading dot, so "x.example" matches the zone "example"
        // while "example" itself does not.
        if (FSilent.contains(name) ||
            std::any_of(FSilentZones.begin(), FSilentZones.end(), [&](const QString& zone) { return name.endsWith(zone); }))
            continue;

        // A name with A or MX entries counts as known. Asked for a type it has no entries of, it
        // gets a reply with no answers rather than NXDOMAIN.
        const bool known = FAnswers.contains(name) || FMx.contains(name);
        const QStringList addresses = type == 1 ? FAnswers.value(name) : QStringList();
        const QList<QPair<int, QString>> exchangers =
            type == 15 ? FMx.value(name) : QList<QPair<int, QString>>();
        // The reply reuses the query's header and question, so the ID and question are echoed; the
        // counts are then rewritten.
        QByteArray reply = query.left(questionEnd);
        reply[2] = char(0x81);                // response, recursion desired
        reply[3] = char(known ? 0x80 : 0x83); // recursion available; NXDOMAIN
        reply[6] = 0;
        reply[7] = char(addresses.size() + exchangers.size());
        reply[8] = reply[9] = reply[10] = reply[11] = 0;
        for (const QString& address : addresses) {
            const quint32 ip = QHostAddress(address).toIPv4Address();
            reply += QByteArray("\xC0\x0C\x00\x01\x00\x01\x00\x00\x00\x3C\x00\x04", 12);
            reply += char(ip >> 24);
            reply += char(ip >> 16);
            reply += char(ip >> 8);
            reply += char(ip);
        }
        // Each answer's data holds a two-byte preference, then the host as length-prefixed labels,
        // then a zero byte. The host "." splits into no labels, so its data is just the preference
        // and the zero byte.
        for (const auto& [preference, host] : exchangers) {
            QByteArray data;
            data += char(preference >> 8);
            data += char(preference);
            for (const QString& label : host.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
                data += char(label.size());
                data += label.toLatin1();
            }
            data += char(0);
            reply += QByteArray("\xC0\x0C\x00\x0F\x00\x01\x00\x00\x00\x3C", 10);
            reply += char(data.size() >> 8);
            reply += char(data.size());
            reply += data;
        }
        FSocket.writeDatagram(reply, datagram.senderAddress(), datagram.senderPort());
    }
}

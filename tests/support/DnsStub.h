// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QUdpSocket>

// A DNS server on 127.0.0.1 for tests: answers A queries for chosen names with chosen addresses and MX
// queries with chosen exchangers, NXDOMAIN for every other name, or not at all for names marked silent.
// Records every query name in order.
class TDnsStub : public QObject
{
    Q_OBJECT
public:
    TDnsStub();
    quint16 Port() const { return FSocket.localPort(); }
    QString ServerText() const { return QStringLiteral("127.0.0.1:%1").arg(Port()); }

    void Answer(const QString& name, const QStringList& addresses) { FAnswers.insert(name.toLower(), addresses); }
    // Exchangers as (preference, host) in answer order; the host "." is the null MX.
    void AnswerMX(const QString& name, const QList<QPair<int, QString>>& exchangers)
    {
        FMx.insert(name.toLower(), exchangers);
    }
    void Silence(const QString& name) { FSilent.append(name.toLower()); }
    // Every name below the zone goes unanswered.
    void SilenceZone(const QString& zone) { FSilentZones.append(QLatin1Char('.') + zone.toLower()); }

    QStringList queries;

private:
    void OnReadyRead();

    QUdpSocket FSocket;
    QHash<QString, QStringList> FAnswers;
    QHash<QString, QList<QPair<int, QString>>> FMx;
    QStringList FSilent;
    QStringList FSilentZones;
};

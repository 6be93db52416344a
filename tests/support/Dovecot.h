// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <sys/types.h>

// A private dovecot for one test process: 127.0.0.1, free high ports, plain POP3 (STLS offered) on one port
// and implicit TLS on the other, a CA and a server certificate for "localhost" made at start, USER/PASS,
// APOP and SASL PLAIN, LOGIN, CRAM-MD5. Every user name logs in with Password(). Stopped by PID at exit.
class TDovecot
{
public:
    // Starts the process's instance on first use; nullptr with the reason when dovecot cannot run here
    // (not installed, not root).
    static TDovecot* Shared(QString* reason);
    ~TDovecot();

    static QString Password() { return QStringLiteral("Geheim-42!"); }
    // Replaces the user's mailbox by these messages (LF or CRLF lines), in this order. Their UIDLs are
    // MessageUidl(1), MessageUidl(2), ...
    bool FillMailbox(const QString& user, const QList<QByteArray>& messages, QString* error) const;
    // Maildir names sort by their leading time, so the numbers keep the order.
    static QString MessageUidl(int number)
    {
        return QStringLiteral("%1.M%2P1.pravon").arg(1000000000 + number).arg(number);
    }

    quint16 PlainPort() const { return FPlainPort; }
    quint16 TlsPort() const { return FTlsPort; }
    QString CaFile() const { return FDir.filePath(QStringLiteral("ca.pem")); }
    QString LogFile() const { return FDir.filePath(QStringLiteral("dovecot.log")); }

private:
    TDovecot() = default;
    bool Start(QString* error);
    bool MakeCertificates(QString* error);
    bool WaitReady(const QByteArray& token, QString* error);
    void Stop();

    QTemporaryDir FDir{QStringLiteral("/tmp/pravon-dovecot-XXXXXX")};
    quint16 FPlainPort = 0;
    quint16 FTlsPort = 0;
    pid_t FPid = -1;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMutex>
#include <QStringList>
#include <QThread>

class QObject;
class QTcpSocket;

// A scripted SMTP server on a loopback address for tests: answers EHLO, MAIL, RCPT, DATA and QUIT, or
// fails in one chosen way. Records every command line and the message as it arrived (still dot-stuffed).
// It runs on a thread of its own: libcurl waits for the answer to the final "." without returning to
// its caller, so a server on the caller's event loop could not answer.
class TSmtpStub
{
public:
    enum class TFault
    {
        None,
        Greeting421,   // "421" instead of the greeting, then the connection closes
        RejectRcpt,    // "550" to RCPT TO
        DropAfterData, // the message is read, then the connection drops without an answer
        Silent         // the connection is taken, nothing is ever said
    };

    // port 0 picks a free one.
    explicit TSmtpStub(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    ~TSmtpStub();
    TSmtpStub(const TSmtpStub&) = delete;
    TSmtpStub& operator=(const TSmtpStub&) = delete;

    quint16 Port() const { return FPort; }
    bool Listening() const { return FPort != 0; }

    void SetFault(TFault fault);
    int Connections() const;
    // Command lines in order, over all connections.
    QStringList Commands() const;
    // The last message between DATA and the final ".", dot-stuffed as sent.
    QByteArray Data() const;

private:
    void OnConnection(QTcpSocket* socket);
    void OnReadyRead(QTcpSocket* socket);

    QThread FThread;
    QObject* FContext = nullptr; // lives on FThread; owns the server and the connections
    quint16 FPort = 0;
    mutable QMutex FMutex;
    TFault FFault = TFault::None;
    int FConnections = 0;
    QStringList FCommands;
    QByteArray FData;
};

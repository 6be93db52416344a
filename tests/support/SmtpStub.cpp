// SPDX-License-Identifier: GPL-3.0-or-later
#include "SmtpStub.h"

#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>

TSmtpStub::TSmtpStub(const QHostAddress& address, quint16 port)
{
    // The thread must be running before the blocking invoke below, or nothing would run the lambda
    // and the constructor would wait forever; FContext moves to it so the server made as its child
    // lives there too.
    FThread.start();
    FContext = new QObject;
    FContext->moveToThread(&FThread);
    // The blocking call makes the constructor wait until listen has run, so FPort is set, or still
    // 0 after a failure, when it returns.
    QMetaObject::invokeMethod(
        FContext,
        [this, address, port] {
            auto* server = new QTcpServer(FContext);
            if (!server->listen(address, port))
                return;
            FPort = server->serverPort();
            QObject::connect(server, &QTcpServer::newConnection, FContext, [this, server] {
                // One newConnection signal can stand for several waiting sockets, so all pending
                // ones are taken.
                while (QTcpSocket* socket = server->nextPendingConnection())
                    OnConnection(socket);
            });
        },
        Qt::BlockingQueuedConnection);
}

TSmtpStub::~TSmtpStub()
{
    // FContext and its children live on FThread, so they are deleted there; the thread is quit
    // only afterwards, because the blocking call needs its event loop.
    QMetaObject::invokeMethod(
        FContext, [this] { delete FContext; }, Qt::BlockingQueuedConnection);
    FThread.quit();
    FThread.wait();
}

void TSmtpStub::SetFault(TFault fault)
{
    // The lock is needed because the test thread writes the fault while the stub thread reads it.
    const QMutexLocker lock(&FMutex);
    FFault = fault;
}

int TSmtpStub::Connections() const
{
    const QMutexLocker lock(&FMutex);
    return FConnections;
}

QStringList TSmtpStub::Commands() const
{
    const QMutexLocker lock(&FMutex);
    return FCommands;
}

QByteArray TSmtpStub::Data() const
{
    const QMutexLocker lock(&FMutex);
    return FData;
}

void TSmtpStub::OnConnection(QTcpSocket* socket)
{
    TFault fault;
    {
        const QMutexLocker lock(&FMutex);
        ++FConnections;
        // The greeting fault is read once per connection, while OnReadyRead reads FFault again for
        // RejectRcpt and DropAfterData.
        fault = FFault;
    }
    // The socket deletes itself on disconnect; a Silent connection stays open and gets no
    // readyRead handler.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (fault == TFault::Silent)
        return;
    if (fault == TFault::Greeting421) {
        socket->write("421 stub busy\r\n");
        socket->disconnectFromHost();
        return;
    }
    // A property on each socket marks whether its next lines belong to a message body.
    socket->setProperty("inData", false);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { OnReadyRead(socket); });
    socket->write("220 stub ESMTP\r\n");
}

void TSmtpStub::OnReadyRead(QTcpSocket* socket)
{
    // The whole handler holds the lock, so the getters never see commands or data half updated.
    const QMutexLocker lock(&FMutex);
    // Only complete lines are handled; a partial line stays buffered until the next readyRead.
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine();
        if (socket->property("inData").toBool()) {
            // Body lines, dot-stuffed ones such as "..\r\n" included, are kept raw; only an exact
            // ".\r\n" ends the body.
            if (line != ".\r\n") {
                FData += line;
                continue;
            }
            socket->setProperty("inData", false);
            // With DropAfterData the body stays in FData, but the connection is cut without the
            // "250".
            if (FFault == TFault::DropAfterData) {
                socket->abort();
                return;
            }
            socket->write("250 queued\r\n");
            continue;
        }
        const QString command = QString::fromLatin1(line).trimmed();
        FCommands.append(command);
        // The verb is the first word cut at any colon and upper-cased, so "rcpt TO:<a@b>" gives
        // "RCPT".
        const QString verb =
            command.section(QLatin1Char(' '), 0, 0).section(QLatin1Char(':'), 0, 0).toUpper();
        if (verb == QStringLiteral("EHLO")) {
            socket->write("250-stub\r\n250 8BITMIME\r\n");
        } else if (verb == QStringLiteral("HELO") || verb == QStringLiteral("MAIL") ||
                   verb == QStringLiteral("RSET") || verb == QStringLiteral("NOOP")) {
            socket->write("250 ok\r\n");
        } else if (verb == QStringLiteral("RCPT")) {
            socket->write(FFault == TFault::RejectRcpt ? "550 no such user\r\n" : "250 ok\r\n");
        } else if (verb == QStringLiteral("DATA")) {
            // Each DATA clears FData, so Data() holds only the last message.
            FData.clear();
            socket->setProperty("inData", true);
            socket->write("354 go ahead\r\n");
        } else if (verb == QStringLiteral("QUIT")) {
            socket->write("221 bye\r\n");
            // Returning stops the handling of any lines that came after QUIT.
            socket->disconnectFromHost();
            return;
        } else {
            socket->write("502 not here\r\n");
        }
    }
}

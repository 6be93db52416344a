// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstance.h"

#include "platform/StandardPaths.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringList>

#include <unistd.h>

namespace SlotMessage {

QString WakeUpPayload()
{
    return QStringLiteral("TF###NNN###") + QStringLiteral("NN") + QStringLiteral("###") + QStringLiteral("NN") +
           QStringLiteral("\r\n");
}

QByteArray Build(const TSlotMessage& message)
{
    const QString text = QStringLiteral("Message\r\n") + message.UserName + QStringLiteral("\r\n") +
                         message.ComputerName + QStringLiteral("\r\n") + message.Payload;
    return text.toUtf8();
}

bool Parse(const QByteArray& bytes, TSlotMessage* message)
{
    if (bytes.size() > kMaxMessageSize)
        return false;
    const QString text = QString::fromUtf8(bytes);
    qsizetype pos = 0;
    QStringList head;
    for (int i = 0; i < 3; ++i) {
        const qsizetype end = text.indexOf(QStringLiteral("\r\n"), pos);
        if (end < 0)
            return false;
        head.append(text.mid(pos, end - pos));
        pos = end + 2;
    }
    if (head.at(0) != QStringLiteral("Message"))
        return false;
    message->UserName = head.at(1);
    message->ComputerName = head.at(2);
    message->Payload = text.mid(pos);
    return true;
}

bool IsWakeUp(const QString& payload)
{
    const QStringList parts = payload.left(payload.size() - 2).split(QStringLiteral("###"));
    return parts.size() == 4 && parts.at(0) == QStringLiteral("TF");
}

} // namespace SlotMessage

TSingleInstance::TSingleInstance(const QString& folder, QObject* parent) : QObject(parent), FFolder(folder) {}

TSingleInstance::~TSingleInstance()
{
    if (FServer)
        FServer->close();
}

QString TSingleInstance::LockFileName() const
{
    return QDir(FFolder).filePath(QStringLiteral("HVPV03-%1.lock").arg(getuid()));
}

QString TSingleInstance::ServerName() const
{
    return QDir(FFolder).filePath(QStringLiteral("HVPRAVC-%1").arg(getuid()));
}

bool TSingleInstance::Acquire()
{
    if (FLock.IsHeld())
        return true;
    QDir().mkpath(FFolder);
    return FLock.TryLock(LockFileName());
}

bool TSingleInstance::IsHeld() const
{
    return FLock.IsHeld();
}

bool TSingleInstance::StartReceiver()
{
    if (FServer)
        return FServer->isListening();
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a crashed instance would block listening; we hold the lock, so it is ours.
    QLocalServer::removeServer(ServerName());
    connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::OnNewConnection);
    return FServer->listen(ServerName());
}

void TSingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > SlotMessage::kMaxMessageSize)
                socket->abort();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            socket->deleteLater();
            TSlotMessage message;
            if (!SlotMessage::Parse(*buffer, &message))
                return;
            emit MessageReceived(message);
            if (SlotMessage::IsWakeUp(message.Payload))
                emit WakeUpRequested();
        });
    }
}

bool TSingleInstance::Send(const TSlotMessage& message, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(ServerName(), QIODevice::WriteOnly);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(SlotMessage::Build(message));
    const bool written = socket.waitForBytesWritten(timeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return written;
}

bool TSingleInstance::SendWakeUp(int timeoutMs) const
{
    return Send({StandardPaths::UserName(), StandardPaths::ComputerName(), SlotMessage::WakeUpPayload()},
                timeoutMs);
}

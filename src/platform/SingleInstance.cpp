// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstance.h"

#include "platform/StandardPaths.h"
#include "platform/StreamListener.h"
#include "platform/StreamSocket.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace SlotMessage {

// Gives "TF###NNN###NN###NN\r\n". IsWakeUp drops the last two characters and splits at "###" into
// TF, NNN, NN and NN: the four parts it requires.
QString WakeUpPayload()
{
    return QStringLiteral("TF###NNN###") + QStringLiteral("NN") + QStringLiteral("###") + QStringLiteral("NN") +
           QStringLiteral("\r\n");
}

QByteArray Build(const TSlotMessage& message)
{
    // Three lines ended by CRLF, then the payload with no ending added; the wake-up payload
    // carries its own CRLF.
    const QString text = QStringLiteral("Message\r\n") + message.UserName + QStringLiteral("\r\n") +
                         message.ComputerName + QStringLiteral("\r\n") + message.Payload;
    return text.toUtf8();
}

bool Parse(const QByteArray& bytes, TSlotMessage* message)
{
    // The limit is checked on the raw bytes before decoding, the same limit at which the receiver
    // cuts a peer off.
    if (bytes.size() > kMaxMessageSize)
        return false;
    const QString text = QString::fromUtf8(bytes);
    qsizetype pos = 0;
    QStringList head;
    // Exactly three CRLF-ended header lines are taken. Everything after the third, further line
    // breaks included, is the payload, which may be empty.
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

namespace {

// A descriptor closed on every way out.
class TDescriptor
{
public:
    explicit TDescriptor(int fd) : FFd(fd) {}
    ~TDescriptor()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

// Each round polls with the time left on the deadline, so an interrupted poll is retried without
// extending the wait. A timeout or any other error gives false.
bool WaitWritable(int fd, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd entry{fd, POLLOUT, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(deadline.remainingTime()));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

TSingleInstance::TSingleInstance(const QString& folder, QObject* parent) : QObject(parent), FFolder(folder) {}

TSingleInstance::~TSingleInstance()
{
    // Removes the socket while the lock is still ours, so it cannot be a next instance's socket.
    if (FServer)
        FServer->Close();
}

QString TSingleInstance::LockFileName() const
{
    // The user id in the name keeps apart users who share the folder.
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
    // The folder is created first because TryLock creates the lock file inside it.
    QDir().mkpath(FFolder);
    return FLock.TryLock(LockFileName());
}

bool TSingleInstance::IsHeld() const
{
    return FLock.IsHeld();
}

bool TSingleInstance::StartReceiver()
{
    // A second call reports the state of the existing listener instead of making another one.
    if (FServer)
        return FServer->IsListening();
    FServer = new TStreamListener(this);
    connect(FServer, &TStreamListener::NewConnection, this, &TSingleInstance::OnNewConnection);
    // A socket left by a crashed instance is replaced; we hold the lock, so it is ours.
    QString error;
    return FServer->ListenLocal(ServerName(), &error);
}

void TSingleInstance::OnNewConnection(TStreamSocket* socket)
{
    // Parenting the socket to this object keeps it owned even if neither handler below ever
    // deletes it.
    socket->setParent(this);
    // The socket's mode keeps other users out, root aside; a peer of another user is turned away here.
    if (socket->PeerUserId() != static_cast<int>(::geteuid())) {
        delete socket;
        return;
    }
    // One buffer is shared by both handlers and lives as long as either of them.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &TStreamSocket::ReadyRead, socket, [socket, buffer] {
        buffer->append(socket->ReadAll());
        // A peer that sends more than kMaxMessageSize is cut off. Should Disconnected still
        // follow, Parse rejects the same oversized buffer, so no message is emitted.
        if (buffer->size() > SlotMessage::kMaxMessageSize) {
            socket->Abort();
            socket->deleteLater();
        }
    });
    connect(socket, &TStreamSocket::Disconnected, this, [this, socket, buffer] {
        // Takes what arrived after the last ReadyRead. The end of the stream marks the end of the
        // message, because the sender closes after writing.
        buffer->append(socket->ReadAll());
        socket->deleteLater();
        TSlotMessage message;
        if (!SlotMessage::Parse(*buffer, &message))
            return;
        emit MessageReceived(message);
        // Every parsed message is reported; a wake-up payload also raises WakeUpRequested.
        if (SlotMessage::IsWakeUp(message.Payload))
            emit WakeUpRequested();
    });
}

bool TSingleInstance::Send(const TSlotMessage& message, int timeoutMs) const
{
    const QByteArray path = QFile::encodeName(ServerName());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The >= test keeps one byte of the zeroed sun_path for the terminating NUL. A longer path
    // cannot be addressed, so Send fails.
    if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    // The socket is non-blocking, so neither connect nor send can wait past the deadlines below.
    const TDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.Get() < 0)
        return false;

    // A local connect completes at once or, while the receiver's backlog is full, fails with EAGAIN.
    const QDeadlineTimer connecting(timeoutMs);
    // EAGAIN is retried every 10 ms until the connect deadline. Any other error, such as a missing
    // socket file or no listener, fails at once.
    while (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EAGAIN || connecting.hasExpired())
            return false;
        ::poll(nullptr, 0, 10);
    }
    // Only an instance of this user may hear us: the folder can be a shared temporary one.
    ucred peer{};
    socklen_t size = sizeof peer;
    // Checked before anything is written, so a socket made by another user in a shared folder
    // never receives the message.
    if (::getsockopt(socket.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid())
        return false;

    const QByteArray bytes = SlotMessage::Build(message);
    const QDeadlineTimer writing(timeoutMs);
    qsizetype sent = 0;
    // MSG_NOSIGNAL turns a closed receiver into an error instead of SIGPIPE. A full buffer waits
    // on a second deadline, so the whole call can take up to twice timeoutMs.
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket.Get(), bytes.constData() + sent,
                                 static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else if (!(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitWritable(socket.Get(), writing)))
            return false;
    }
    // Closing ends the stream; the receiver reads everything sent before the end.
    return true;
}

bool TSingleInstance::SendWakeUp(int timeoutMs) const
{
    return Send({StandardPaths::UserName(), StandardPaths::ComputerName(), SlotMessage::WakeUpPayload()},
                timeoutMs);
}

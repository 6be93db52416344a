// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/StreamSocket.h"

#include <QSocketNotifier>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

// Both notifiers are children of the socket; the write notifier starts off because with an empty
// queue it would fire on every event-loop turn.
TStreamSocket::TStreamSocket(int fd, QObject* parent)
    : QObject(parent), FFd(fd), FReadNotifier(new QSocketNotifier(fd, QSocketNotifier::Read, this)),
      FWriteNotifier(new QSocketNotifier(fd, QSocketNotifier::Write, this))
{
    FWriteNotifier->setEnabled(false);
    connect(FReadNotifier, &QSocketNotifier::activated, this, &TStreamSocket::OnReadable);
    connect(FWriteNotifier, &QSocketNotifier::activated, this, &TStreamSocket::OnWritable);
}

TStreamSocket::~TStreamSocket()
{
    Abort();
}

QByteArray TStreamSocket::ReadAll()
{
    // Hands the buffer over and leaves FIn empty, so each byte is returned only once.
    return std::exchange(FIn, QByteArray());
}

void TStreamSocket::Write(const QByteArray& bytes)
{
    // Writes after close, during DisconnectFromHost, or of nothing are ignored.
    if (FFd < 0 || FClosing || bytes.isEmpty())
        return;
    FOut += bytes;
    // Sending happens only in OnWritable, so Write never sends from inside the caller.
    FWriteNotifier->setEnabled(true);
}

void TStreamSocket::DisconnectFromHost()
{
    if (FFd < 0 || FClosing)
        return;
    FClosing = true;
    // Even with nothing queued the close waits for the event loop, so the signal never comes from here.
    FWriteNotifier->setEnabled(true);
}

void TStreamSocket::Abort()
{
    // FClosing is left as it was and no signal is sent.
    if (FFd < 0)
        return;
    FReadNotifier->setEnabled(false);
    FWriteNotifier->setEnabled(false);
    ::close(FFd);
    FFd = -1;
    FIn.clear();
    FOut.clear();
    FOutSent = 0;
}

int TStreamSocket::PeerUserId() const
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // SO_PEERCRED gives the peer process's user only for a local socket; on failure -1 is
    // returned.
    if (FFd < 0 || ::getsockopt(FFd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return -1;
    return static_cast<int>(credentials.uid);
}

void TStreamSocket::OnReadable()
{
    if (FFd < 0)
        return;
    const qsizetype held = FIn.size();
    // FIn is grown by a full chunk so recv can write after the held bytes, then cut back to what
    // arrived: with 100 bytes held and 30 received, FIn ends at 130 bytes.
    FIn.resize(held + kReadChunk);
    const ssize_t got = ::recv(FFd, FIn.data() + held, static_cast<size_t>(kReadChunk), 0);
    // Saved before resize, which may change errno.
    const int error = errno;
    FIn.resize(held + (got > 0 ? got : 0));
    if (got > 0) {
        // While closing, new input is thrown away rather than reported.
        if (FClosing)
            FIn.clear();
        else
            emit ReadyRead();
        return;
    }
    // Nothing to read or an interrupted call: wait for the next notification.
    if (got < 0 && (error == EAGAIN || error == EWOULDBLOCK || error == EINTR))
        return;
    // Reached on end of stream (got 0) or on a hard error.
    FReadNotifier->setEnabled(false);
    // The peer closed its side: what is queued may still reach it before we close ours.
    if (got == 0 && BytesToWrite() > 0) {
        FClosing = true;
        return;
    }
    CloseAndSignal();
}

void TStreamSocket::OnWritable()
{
    if (FFd < 0)
        return;
    // FOutSent is an offset into FOut, so sent bytes are not removed from the front after each
    // send.
    while (FOutSent < FOut.size()) {
        const ssize_t sent = ::send(FFd, FOut.constData() + FOutSent,
                                    static_cast<size_t>(FOut.size() - FOutSent), MSG_NOSIGNAL);
        if (sent > 0) {
            FOutSent += sent;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Sent bytes are dropped only once they are over half the queue: with 1000 queued and
            // 600 sent the front 600 are removed and the offset goes back to 0, with 400 sent
            // nothing moves.
            if (FOutSent > FOut.size() / 2) {
                FOut.remove(0, FOutSent);
                FOutSent = 0;
            }
            return;
        }
        CloseAndSignal(); // the peer is gone; the rest cannot leave
        return;
    }
    // Everything has left; the write notifier is turned off so it stops firing.
    FOut.clear();
    FOutSent = 0;
    FWriteNotifier->setEnabled(false);
    // A DisconnectFromHost waiting on the queue finishes here.
    if (FClosing)
        CloseAndSignal();
}

// FIn is kept, so a receiver of Disconnected can still read what arrived before the close.
void TStreamSocket::CloseAndSignal()
{
    FReadNotifier->setEnabled(false);
    FWriteNotifier->setEnabled(false);
    ::close(FFd);
    FFd = -1;
    FOut.clear();
    FOutSent = 0;
    emit Disconnected();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

// A connected stream socket (TCP or local) on a non-blocking descriptor, driven by the event loop of the
// thread it lives in: what arrives is kept until read, what is written is queued and leaves as the socket
// becomes writable. Signals come only from the event loop, never from inside a call of the owner.
class TStreamSocket : public QObject
{
    Q_OBJECT
public:
    // At most this much is read per event-loop turn; the socket stays readable for the next turn.
    static constexpr qsizetype kReadChunk = 64 * 1024;

    // Takes over fd, which must be non-blocking and close-on-exec.
    explicit TStreamSocket(int fd, QObject* parent = nullptr);
    ~TStreamSocket() override;
    TStreamSocket(const TStreamSocket&) = delete;
    TStreamSocket& operator=(const TStreamSocket&) = delete;

    bool IsOpen() const { return FFd >= 0; }
    // What arrived so far; the socket's copy is handed over.
    QByteArray ReadAll();
    void Write(const QByteArray& bytes);
    qsizetype BytesToWrite() const { return FOut.size() - FOutSent; }
    // Closes once the queued bytes have left (or could not be sent); Disconnected follows. Input that
    // arrives meanwhile is dropped.
    void DisconnectFromHost();
    // Closes at once and drops the queue; no signal follows.
    void Abort();
    // The user id of the process at the other end of a local socket; -1 when unknown.
    int PeerUserId() const;

signals:
    void ReadyRead();
    // The peer closed the connection, it failed, or DisconnectFromHost has finished.
    void Disconnected();

private:
    void OnReadable();
    void OnWritable();
    void CloseAndSignal();

    int FFd;
    QSocketNotifier* FReadNotifier;
    QSocketNotifier* FWriteNotifier;
    QByteArray FIn;
    QByteArray FOut;
    qsizetype FOutSent = 0;
    bool FClosing = false;
};

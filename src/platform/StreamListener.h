// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;
class TStreamSocket;

// A listening stream socket, TCP on 127.0.0.1 or local at a path, driven by the event loop of the thread
// it lives in. Each accepted connection arrives as a TStreamSocket.
class TStreamListener : public QObject
{
    Q_OBJECT
public:
    explicit TStreamListener(QObject* parent = nullptr);
    ~TStreamListener() override;
    TStreamListener(const TStreamListener&) = delete;
    TStreamListener& operator=(const TStreamListener&) = delete;

    // Listens on 127.0.0.1 at port, 0 for a free one; false with the system's error text.
    bool ListenLoopback(quint16 port, QString* error);
    // Listens on a local socket at path that only this user can connect to (mode 0600). It is made in a
    // private folder beside path and then renamed to path, so it is never reachable with wider rights and
    // a socket left at path by an ended process is replaced.
    bool ListenLocal(const QString& path, QString* error);
    bool IsListening() const { return FFd >= 0; }
    // The TCP port listened on, 0 for a local socket.
    quint16 Port() const { return FPort; }
    // Stops listening; a local socket's file is removed.
    void Close();

signals:
    // The socket's parent is the listener until the receiver takes it over with setParent.
    void NewConnection(TStreamSocket* socket);

private:
    void Watch(int fd);
    void OnAcceptable();

    int FFd = -1;
    quint16 FPort = 0;
    QString FLocalPath;
    QSocketNotifier* FNotifier = nullptr;
};

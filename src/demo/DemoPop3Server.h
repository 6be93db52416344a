// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "demo/DemoMaildrop.h"

#include <QThread>
#include <atomic>
#include <memory>

class QSemaphore;

// The demo mailbox's POP3 server on 127.0.0.1 at a free port: USER/PASS for one user, CAPA, STAT, LIST,
// UIDL, TOP, RETR, DELE, RSET, NOOP, QUIT, deletions committed at QUIT. It runs in a thread of its own, so
// the program's blocking POP3 client in the same process is answered at once, whether or not the caller's
// thread runs its event loop while it waits.
class TDemoPop3Server
{
public:
    TDemoPop3Server(const QByteArray& user, const QByteArray& password, const QList<TDemoMessage>& messages);
    ~TDemoPop3Server();
    TDemoPop3Server(const TDemoPop3Server&) = delete;
    TDemoPop3Server& operator=(const TDemoPop3Server&) = delete;

    // Starts listening; false with a German error text when no port could be opened.
    bool Start(QString* error);
    // Closes every connection without committing anything and stops listening.
    void Stop();
    bool IsRunning() const;
    quint16 Port() const { return FPort; }

    // The ids of the messages the mailbox holds now, in order.
    QList<QByteArray> Uidls() const;
    // Connections accepted so far.
    int Connections() const;

    // Tests: from now on this command word (upper case) gets the fault instead of its answer.
    void SetFault(const QByteArray& command, TDemoFault fault);
    void ClearFaults();

private:
    class TThread;

    mutable TDemoMaildrop FMaildrop;
    std::unique_ptr<TThread> FThread;
    std::atomic<quint16> FPort{0};
};

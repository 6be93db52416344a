// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo/DemoPop3Server.h"

#include "crypto/LazyOpenssl.h"
#include "demo/DemoPop3Session.h"
#include "platform/StreamListener.h"
#include "platform/StreamSocket.h"

#include <QSemaphore>

// Listens and owns the open sessions; everything below run() lives in this thread.
class TDemoPop3Server::TThread : public QThread
{
public:
    // The thread keeps only a reference to the maildrop, so the server that owns both must outlive
    // the thread; the server's Stop and destructor reset the thread before the maildrop goes.
    explicit TThread(TDemoMaildrop& maildrop) : FMaildrop(maildrop) {}
    ~TThread() override
    {
        // quit() ends exec() and wait() blocks until run() has returned, so the listener and every
        // session on run()'s stack are gone before the thread object is.
        quit();
        wait();
    }

    // run() releases this once, after the listen attempt; Start blocks on it, so ListenPort and
    // ListenError are set before Start reads them.
    QSemaphore Ready;
    quint16 ListenPort = 0;
    QString ListenError;

protected:
    void run() override
    {
        // Each session is a child of this local object, so leaving run() deletes every session
        // still open.
        QObject sessions; // the sessions end with the thread
        TStreamListener server;
        QObject::connect(
            &server, &TStreamListener::NewConnection, &server,
            [this, &sessions](TStreamSocket* socket) { new TDemoPop3Session(FMaildrop, socket, &sessions); });
        if (server.ListenLoopback(0, &ListenError))
            ListenPort = server.Port();
        Ready.release();
        // When listening failed, run() returns at once and the thread ends; Start then sees port 0
        // and reports ListenError.
        if (ListenPort != 0)
            exec();
    }

private:
    TDemoMaildrop& FMaildrop;
};

TDemoPop3Server::TDemoPop3Server(const QByteArray& user, const QByteArray& password,
                                 const QList<TDemoMessage>& messages)
{
    FMaildrop.User = user;
    // Builds the array from the raw octets, so the wipe in the destructor works on the server's
    // own buffer.
    FMaildrop.Password = QByteArray(password.constData(), password.size());
    FMaildrop.Messages = messages;
}

TDemoPop3Server::~TDemoPop3Server()
{
    Stop();
    if (!FMaildrop.Password.isEmpty())
        OPENSSL_cleanse(FMaildrop.Password.data(), static_cast<size_t>(FMaildrop.Password.size()));
}

bool TDemoPop3Server::Start(QString* error)
{
    // A second Start first tears down any running thread and its sessions.
    Stop();
    FThread = std::make_unique<TThread>(FMaildrop);
    FThread->setObjectName(QStringLiteral("DemoPop3"));
    FThread->start();
    FThread->Ready.acquire();
    if (FThread->ListenPort == 0) {
        *error =
            QStringLiteral("Das Demo-Postfach konnte nicht gestartet werden: %1").arg(FThread->ListenError);
        FThread.reset();
        return false;
    }
    FPort = FThread->ListenPort;
    return true;
}

void TDemoPop3Server::Stop()
{
    // Destroying the thread joins it. Locked is cleared here as well, so the next Start does not
    // refuse a login as in use.
    FThread.reset();
    FPort = 0;
    const QMutexLocker lock(&FMaildrop.Mutex);
    FMaildrop.Locked = false;
}

bool TDemoPop3Server::IsRunning() const
{
    return FThread && FThread->isRunning();
}

QList<QByteArray> TDemoPop3Server::Uidls() const
{
    const QMutexLocker lock(&FMaildrop.Mutex);
    QList<QByteArray> ids;
    for (const TDemoMessage& message : std::as_const(FMaildrop.Messages))
        ids.append(message.Uidl);
    return ids;
}

int TDemoPop3Server::Connections() const
{
    const QMutexLocker lock(&FMaildrop.Mutex);
    return FMaildrop.Connections;
}

void TDemoPop3Server::SetFault(const QByteArray& command, TDemoFault fault)
{
    const QMutexLocker lock(&FMaildrop.Mutex);
    // The key is upper-cased to match Execute, which upper-cases the command word; "retr" and
    // "RETR" set the same fault.
    FMaildrop.Faults.insert(command.toUpper(), fault);
}

void TDemoPop3Server::ClearFaults()
{
    const QMutexLocker lock(&FMaildrop.Mutex);
    FMaildrop.Faults.clear();
}

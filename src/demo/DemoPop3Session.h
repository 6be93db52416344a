// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "demo/DemoMaildrop.h"

#include <QObject>
#include <vector>

class TStreamSocket;

// One connection to the demo server, living in the server's thread: reads command lines, answers them
// from a command table, and commits deletions at QUIT only.
class TDemoPop3Session : public QObject
{
public:
    // Longest command line taken, CR LF included; longer input ends the connection.
    static constexpr int kMaxLineLength = 512;
    static constexpr int kMaxFailedLogins = 3;

    TDemoPop3Session(TDemoMaildrop& maildrop, TStreamSocket* socket, QObject* parent);
    ~TDemoPop3Session() override;

private:
    enum class TState
    {
        Authorization,
        Transaction,
        Closed
    };
    using THandler = void (TDemoPop3Session::*)(const QList<QByteArray>& args);
    struct TCommand
    {
        const char* Word;
        bool InAuthorization;
        bool InTransaction;
        int MinArgs;
        int MaxArgs;
        bool WholeRest; // the rest of the line is one argument (a password may hold spaces)
        THandler Handler;
    };
    static const TCommand kCommands[];

    void OnRead();
    void Execute(QByteArray& line);
    void Send(const QByteArray& bytes);
    void SendMulti(const QByteArray& status, const QList<QByteArray>& lines);
    // Ends the connection; deletions are committed only by QUIT before.
    void Close(bool abort);
    void ReleaseLock();
    // The message of a number argument, -1 after an "-ERR" answer.
    int MessageIndex(const QByteArray& arg);

    void Capa(const QList<QByteArray>& args);
    void User(const QList<QByteArray>& args);
    void Pass(const QList<QByteArray>& args);
    void Stat(const QList<QByteArray>& args);
    void List(const QList<QByteArray>& args);
    void Uidl(const QList<QByteArray>& args);
    void Top(const QList<QByteArray>& args);
    void Retr(const QList<QByteArray>& args);
    void Dele(const QList<QByteArray>& args);
    void Rset(const QList<QByteArray>& args);
    void Noop(const QList<QByteArray>& args);
    void Quit(const QList<QByteArray>& args);

    TDemoMaildrop& FMaildrop;
    TStreamSocket* FSocket;
    QByteArray FBuffer;
    TState FState = TState::Authorization;
    bool FClosing = false;
    QByteArray FUser;
    int FFailedLogins = 0;
    // The mailbox as it was at login, and which of its messages are marked for deletion.
    QList<TDemoMessage> FMessages;
    std::vector<bool> FDeleted;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo/DemoPop3Session.h"

#include "core/TextCodec.h"
#include "crypto/LazyOpenssl.h"
#include "platform/StreamSocket.h"

namespace {

// A decimal number of at most nine digits, no sign; -1 otherwise.
int ParseNumber(const QByteArray& text)
{
    // Nine digits stay below 1,000,000,000 and fit an int, so toInt cannot overflow. "", "+1",
    // "1a" and ten digits all give -1.
    if (text.isEmpty() || text.size() > 9)
        return -1;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
    }
    return text.toInt();
}

// Wipes the octets every copy of an implicitly shared array points to.
void WipeShared(const QByteArray& bytes)
{
    // const_cast writes through the shared data, so every QByteArray sharing this buffer then
    // reads zeros. The callers here use it only on arrays they drop, clear or replace right after.
    if (!bytes.isEmpty())
        OPENSSL_cleanse(const_cast<char*>(bytes.constData()), static_cast<size_t>(bytes.size()));
}

bool SameSecret(const QByteArray& a, const QByteArray& b)
{
    // A size mismatch returns at once; for equal sizes CRYPTO_memcmp's running time does not
    // depend on where the octets differ.
    return a.size() == b.size() &&
           CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

} // namespace

// The columns are: word, allowed before login, allowed after login, fewest and most arguments,
// rest of the line as one argument, handler. CAPA and QUIT work in both states. USER and PASS work
// only before login, so a PASS after login gets "not valid in this state".
const TDemoPop3Session::TCommand TDemoPop3Session::kCommands[] = {
    {"CAPA", true, true, 0, 0, false, &TDemoPop3Session::Capa},
    {"USER", true, false, 1, 1, true, &TDemoPop3Session::User},
    {"PASS", true, false, 1, 1, true, &TDemoPop3Session::Pass},
    {"STAT", false, true, 0, 0, false, &TDemoPop3Session::Stat},
    {"LIST", false, true, 0, 1, false, &TDemoPop3Session::List},
    {"UIDL", false, true, 0, 1, false, &TDemoPop3Session::Uidl},
    {"TOP", false, true, 2, 2, false, &TDemoPop3Session::Top},
    {"RETR", false, true, 1, 1, false, &TDemoPop3Session::Retr},
    {"DELE", false, true, 1, 1, false, &TDemoPop3Session::Dele},
    {"RSET", false, true, 0, 0, false, &TDemoPop3Session::Rset},
    {"NOOP", false, true, 0, 0, false, &TDemoPop3Session::Noop},
    {"QUIT", true, true, 0, 0, false, &TDemoPop3Session::Quit},
};

TDemoPop3Session::TDemoPop3Session(TDemoMaildrop& maildrop, TStreamSocket* socket, QObject* parent)
    : QObject(parent), FMaildrop(maildrop), FSocket(socket)
{
    // Reparenting ties the socket's lifetime to the session.
    FSocket->setParent(this);
    connect(FSocket, &TStreamSocket::ReadyRead, this, [this] { OnRead(); });
    connect(FSocket, &TStreamSocket::Disconnected, this, [this] { Close(false); });
    {
        const QMutexLocker lock(&FMaildrop.Mutex);
        // Counted under the mutex because the server's Connections() reads it from the caller's
        // thread.
        ++FMaildrop.Connections;
    }
    Send("+OK Pravon demo mailbox ready\r\n");
}

TDemoPop3Session::~TDemoPop3Session()
{
    ReleaseLock();
    WipeShared(FUser);
}

void TDemoPop3Session::ReleaseLock()
{
    // Only a session in Transaction holds the maildrop lock. After QUIT the state is Closed, so a
    // later Close or the destructor does not clear a lock another session may have taken since.
    if (FState != TState::Transaction)
        return;
    FState = TState::Authorization;
    const QMutexLocker lock(&FMaildrop.Mutex);
    FMaildrop.Locked = false;
}

void TDemoPop3Session::Close(bool abort)
{
    // A connection that ends without QUIT leaves the mailbox as it was.
    ReleaseLock();
    // FClosing makes repeated calls harmless. After DisconnectFromHost, the Disconnected signal
    // calls Close again, and then only the deletion check below runs.
    if (!FClosing) {
        FClosing = true;
        if (abort)
            FSocket->Abort();
        else
            FSocket->DisconnectFromHost(); // sends what is queued first, then Disconnected comes back here
    }
    // While a graceful disconnect still drains the socket, deletion waits for the second Close
    // that comes with Disconnected.
    if (!FSocket->IsOpen())
        deleteLater();
}

void TDemoPop3Session::Send(const QByteArray& bytes)
{
    FSocket->Write(bytes);
}

void TDemoPop3Session::SendMulti(const QByteArray& status, const QList<QByteArray>& lines)
{
    QByteArray reply = status + "\r\n";
    for (const QByteArray& line : lines) {
        // Dot-stuffing: a line that starts with "." gets one more, so the client cannot take it
        // for the terminator. For example, ".x" goes out as "..x".
        if (line.startsWith('.'))
            reply += '.';
        reply += line + "\r\n";
    }
    Send(reply + ".\r\n");
}

void TDemoPop3Session::OnRead()
{
    const QByteArray incoming = FSocket->ReadAll();
    FBuffer.append(incoming.constData(), incoming.size()); // a copy, so the wipe below leaves FBuffer alone
    WipeShared(incoming);
    for (;;) {
        // A handler may close the session while lines are still buffered (QUIT, a Drop fault, the
        // last failed PASS). Pipelined lines after that are wiped and never run.
        if (FClosing) {
            WipeShared(FBuffer);
            FBuffer.clear();
            return;
        }
        const qsizetype end = FBuffer.indexOf('\n');
        // Without a newline, a buffer of 512 octets can no longer hold a valid line. With one, the
        // line and its LF may take at most 512 octets. For example, 511 octets and LF give end + 1
        // = 512 and pass; 512 octets and LF give 513 and end the connection.
        if (end < 0 ? FBuffer.size() >= kMaxLineLength : end + 1 > kMaxLineLength) {
            Send("-ERR line too long\r\n");
            WipeShared(FBuffer);
            FBuffer.clear();
            Close(false);
            return;
        }
        if (end < 0)
            return;
        QByteArray line = FBuffer.left(end);
        // The consumed octets may hold a password, so they are zeroed before remove() shifts them
        // out of the buffer.
        OPENSSL_cleanse(FBuffer.data(), static_cast<size_t>(end + 1));
        FBuffer.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        Execute(line);
        // Execute gets the line by reference and it is zeroed after every command, since a PASS
        // line carries the password.
        OPENSSL_cleanse(line.data(), static_cast<size_t>(line.size()));
    }
}

void TDemoPop3Session::Execute(QByteArray& line)
{
    const qsizetype space = line.indexOf(' ');
    // Only the command word is upper-cased; the arguments keep their case, which USER and PASS
    // compare exactly.
    const QByteArray word = (space < 0 ? line : line.left(space)).toUpper();
    const QByteArray rest = space < 0 ? QByteArray() : line.mid(space + 1);

    TDemoFault fault = TDemoFault::None;
    {
        const QMutexLocker lock(&FMaildrop.Mutex);
        // The fault is looked up before the command table, so a fault also applies to words the
        // table does not know.
        fault = FMaildrop.Faults.value(word, TDemoFault::None);
    }
    if (fault == TDemoFault::Drop) {
        WipeShared(rest);
        Close(true);
        return;
    }
    if (fault == TDemoFault::Error) {
        WipeShared(rest);
        Send("-ERR injected fault\r\n");
        return;
    }

    const TCommand* command = nullptr;
    for (const TCommand& candidate : kCommands) {
        if (word == candidate.Word)
            command = &candidate;
    }
    if (!command) {
        WipeShared(rest);
        Send("-ERR unknown command\r\n");
        return;
    }
    // A session in Closed uses the transaction column, though Close follows QUIT at once.
    const bool allowed = FState == TState::Authorization ? command->InAuthorization : command->InTransaction;
    if (!allowed) {
        WipeShared(rest);
        Send("-ERR command not valid in this state\r\n");
        return;
    }
    QList<QByteArray> args;
    // For PASS, everything after the first space is one argument: "PASS a b" passes "a b". Other
    // commands split on single spaces and drop empty pieces, so "LIST  2" passes just "2".
    if (command->WholeRest) {
        if (!rest.isEmpty())
            args.append(rest);
    } else {
        args = rest.split(' ');
        args.removeAll(QByteArray());
    }
    // The count is checked against the table here, so handlers index args[0] and args[1] without
    // checking.
    if (args.size() < command->MinArgs || args.size() > command->MaxArgs) {
        WipeShared(rest);
        Send("-ERR wrong number of arguments\r\n");
        return;
    }
    (this->*command->Handler)(args);
    WipeShared(rest);
}

int TDemoPop3Session::MessageIndex(const QByteArray& arg)
{
    const int number = ParseNumber(arg);
    // Numbers are 1-based over the snapshot taken at login. Deleted messages keep their numbers,
    // so the numbering never shifts within a session.
    if (number < 1 || number > FMessages.size()) {
        Send("-ERR no such message\r\n");
        return -1;
    }
    if (FDeleted[static_cast<size_t>(number - 1)]) {
        Send("-ERR message " + QByteArray::number(number) + " already deleted\r\n");
        return -1;
    }
    return number - 1;
}

void TDemoPop3Session::Capa(const QList<QByteArray>&)
{
    SendMulti("+OK Capability list follows",
              {"USER", "TOP", "UIDL", "RESP-CODES", "PIPELINING", "IMPLEMENTATION Pravon-Demo"});
}

void TDemoPop3Session::User(const QList<QByteArray>& args)
{
    WipeShared(FUser);
    // A fresh array, so a later wipe of FUser touches no buffer shared with args.
    FUser = QByteArray(args[0].constData(), args[0].size());
    Send("+OK\r\n");
}

void TDemoPop3Session::Pass(const QList<QByteArray>& args)
{
    if (FUser.isEmpty()) {
        Send("-ERR USER first\r\n");
        return;
    }
    bool right = false;
    bool locked = false;
    {
        const QMutexLocker lock(&FMaildrop.Mutex);
        // The check and the taking of the lock happen under one mutex, so two sessions cannot both
        // take the maildrop.
        right = SameSecret(FUser, FMaildrop.User) && SameSecret(args[0], FMaildrop.Password);
        if (right && !FMaildrop.Locked) {
            FMaildrop.Locked = true;
            // The snapshot keeps this session's numbers stable even if another session changes the
            // shared list.
            FMessages = FMaildrop.Messages;
        } else {
            // locked becomes true only for right credentials that found the maildrop taken. Wrong
            // credentials get the AUTH error instead.
            locked = right;
        }
    }
    WipeShared(FUser);
    FUser.clear();
    if (locked) {
        Send("-ERR [IN-USE] maildrop already locked\r\n");
        return;
    }
    if (!right) {
        Send("-ERR [AUTH] invalid user name or password\r\n");
        // The counter is per connection and is never reset. With kMaxFailedLogins at 3, the third
        // wrong password ends the connection after its error reply.
        if (++FFailedLogins >= kMaxFailedLogins)
            Close(false);
        return;
    }
    FState = TState::Transaction;
    // One flag per snapshot message, all unmarked at login.
    FDeleted.assign(static_cast<size_t>(FMessages.size()), false);
    Send("+OK maildrop locked and ready\r\n");
}

void TDemoPop3Session::Stat(const QList<QByteArray>&)
{
    qint64 count = 0;
    qint64 size = 0;
    for (qsizetype i = 0; i < FMessages.size(); ++i) {
        if (!FDeleted[static_cast<size_t>(i)]) {
            ++count;
            // Sizes are those of the stored content with CR LF, before any dot-stuffing.
            size += FMessages[i].Content.size();
        }
    }
    Send("+OK " + QByteArray::number(count) + ' ' + QByteArray::number(size) + "\r\n");
}

void TDemoPop3Session::List(const QList<QByteArray>& args)
{
    if (!args.isEmpty()) {
        const int index = MessageIndex(args[0]);
        if (index >= 0)
            Send("+OK " + QByteArray::number(index + 1) + ' ' +
                 QByteArray::number(FMessages[index].Content.size()) + "\r\n");
        return;
    }
    QList<QByteArray> lines;
    for (qsizetype i = 0; i < FMessages.size(); ++i) {
        if (!FDeleted[static_cast<size_t>(i)])
            lines.append(QByteArray::number(i + 1) + ' ' + QByteArray::number(FMessages[i].Content.size()));
    }
    SendMulti("+OK scan listing follows", lines);
}

void TDemoPop3Session::Uidl(const QList<QByteArray>& args)
{
    if (!args.isEmpty()) {
        const int index = MessageIndex(args[0]);
        if (index >= 0)
            Send("+OK " + QByteArray::number(index + 1) + ' ' + FMessages[index].Uidl + "\r\n");
        return;
    }
    QList<QByteArray> lines;
    for (qsizetype i = 0; i < FMessages.size(); ++i) {
        if (!FDeleted[static_cast<size_t>(i)])
            lines.append(QByteArray::number(i + 1) + ' ' + FMessages[i].Uidl);
    }
    SendMulti("+OK unique-id listing follows", lines);
}

void TDemoPop3Session::Top(const QList<QByteArray>& args)
{
    // The line count is checked before the message number, so "TOP x y" answers "invalid line
    // count" even for an unknown message.
    const int bodyLines = ParseNumber(args[1]);
    if (bodyLines < 0) {
        Send("-ERR invalid line count\r\n");
        return;
    }
    const int index = MessageIndex(args[0]);
    if (index < 0)
        return;
    const QList<QByteArray> lines = TextCodec::SplitFileLines(FMessages[index].Content);
    // Header lines, the blank line, then at most bodyLines lines of the body.
    QList<QByteArray> result;
    qsizetype body = -1;
    // Header lines up to and including the first empty line are always sent, then up to bodyLines
    // body lines. For example, TOP 1 0 gives the header and the blank line. A message with no
    // empty line is sent whole.
    for (qsizetype n = 0; n < lines.size(); ++n) {
        if (body < 0) {
            result.append(lines[n]);
            if (lines[n].isEmpty())
                body = 0;
        } else if (body < bodyLines) {
            result.append(lines[n]);
            ++body;
        } else {
            break;
        }
    }
    SendMulti("+OK top of message follows", result);
}

void TDemoPop3Session::Retr(const QList<QByteArray>& args)
{
    const int index = MessageIndex(args[0]);
    if (index < 0)
        return;
    // The announced octet count is the stored size, not the size of the dot-stuffed lines on the
    // wire.
    SendMulti("+OK " + QByteArray::number(FMessages[index].Content.size()) + " octets",
              TextCodec::SplitFileLines(FMessages[index].Content));
}

void TDemoPop3Session::Dele(const QList<QByteArray>& args)
{
    const int index = MessageIndex(args[0]);
    if (index < 0)
        return;
    // This only marks the message; the shared list changes at QUIT alone. A second DELE of the
    // same number is refused by MessageIndex.
    FDeleted[static_cast<size_t>(index)] = true;
    Send("+OK message " + QByteArray::number(index + 1) + " deleted\r\n");
}

void TDemoPop3Session::Rset(const QList<QByteArray>&)
{
    // Clears every mark and keeps the snapshot's size, so the numbering stays the same.
    FDeleted.assign(FDeleted.size(), false);
    Send("+OK\r\n");
}

void TDemoPop3Session::Noop(const QList<QByteArray>&)
{
    Send("+OK\r\n");
}

void TDemoPop3Session::Quit(const QList<QByteArray>&)
{
    if (FState == TState::Transaction) {
        const QMutexLocker lock(&FMaildrop.Mutex);
        QList<TDemoMessage> kept;
        // Marked messages are matched by Uidl, not by position, since the shared list may differ
        // from this session's snapshot. Every shared message whose Uidl equals a marked one is
        // dropped.
        for (const TDemoMessage& message : std::as_const(FMaildrop.Messages)) {
            bool deleted = false;
            for (qsizetype i = 0; i < FMessages.size() && !deleted; ++i)
                deleted = FDeleted[static_cast<size_t>(i)] && FMessages[i].Uidl == message.Uidl;
            if (!deleted)
                kept.append(message);
        }
        FMaildrop.Messages = kept;
        FMaildrop.Locked = false;
        // Closed means ReleaseLock will not touch the flag again.
        FState = TState::Closed;
        Send("+OK bye, " + QByteArray::number(kept.size()) + " messages left\r\n");
    } else {
        Send("+OK bye\r\n");
    }
    // The reply is queued before Close(false), and DisconnectFromHost writes queued data before
    // disconnecting.
    Close(false);
}

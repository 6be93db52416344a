// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakePop3Server.h"

#include "core/TextCodec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// One client connection, living in the server thread.
class TFakePop3Session : public QObject
{
public:
    // The session takes ownership of the socket and deletes itself on disconnect. Its single-shot
    // hold timer flushes held replies, and the greeting goes out at once unless the script
    // suppresses it.
    TFakePop3Session(TFakePop3Server& server, QTcpSocket* socket, QObject* parent)
        : QObject(parent), FServer(server), FSocket(socket)
    {
        FSocket->setParent(this);
        connect(FSocket, &QTcpSocket::readyRead, this, [this] { OnRead(); });
        // Each finished write tops up an endless reply, if one is running.
        connect(FSocket, &QTcpSocket::bytesWritten, this, [this] { FeedEndless(); });
        connect(FSocket, &QTcpSocket::disconnected, this, [this] { deleteLater(); });
        FHoldTimer.setSingleShot(true);
        connect(&FHoldTimer, &QTimer::timeout, this, [this] { Release(); });
        if (!Script().NoGreeting)
            Send(Script().Greeting + "\r\n");
    }

private:
    const TFakePop3Script& Script() const { return FServer.FScript; }

    // In ByteByByte mode each byte is written, flushed and waited for up to 100 ms, so the client
    // receives the reply in pieces.
    void Send(const QByteArray& bytes)
    {
        if (!Script().ByteByByte) {
            FSocket->write(bytes);
            FSocket->flush();
            return;
        }
        for (char c : bytes) {
            FSocket->write(&c, 1);
            FSocket->flush();
            FSocket->waitForBytesWritten(100);
        }
    }

    // Records the largest number of replies held at once in the server's FMaxHeld, then sends all
    // held replies together.
    void Release()
    {
        if (FHeldCount > FServer.FMaxHeld)
            FServer.FMaxHeld = FHeldCount;
        FHeldCount = 0;
        Send(FHeld);
        FHeld.clear();
    }

    void FeedEndless()
    {
        // Keeps the line going while the client reads, up to a bound so a broken client cannot hang the test.
        if (FEndless > 0 && FEndless < 64 * 1024 * 1024 && FSocket->bytesToWrite() < 65536) {
            FSocket->write(QByteArray(65536, 'A'));
            FEndless += 65536;
        }
    }

    // Dot-stuffs the lines and ends the reply with a lone dot: lines {".x", "y"} give
    // "+OK\r\n..x\r\ny\r\n.\r\n".
    static QByteArray Multi(const QByteArray& first, const QList<QByteArray>& lines)
    {
        QByteArray reply = first + "\r\n";
        for (QByteArray line : lines) {
            if (line.startsWith('.'))
                line.prepend('.');
            reply += line + "\r\n";
        }
        return reply + ".\r\n";
    }

    QByteArray Answer(const QByteArray& word, const QList<QByteArray>& args)
    {
        const auto& messages = Script().Messages;
        // A missing or non-numeric argument converts to 0, which fails the range check.
        const int number = args.value(0).toInt();
        const bool valid = number >= 1 && number <= messages.size();
        if (word == "CAPA")
            return Multi("+OK", TextCodec::SplitFileLines(Script().Capabilities));
        if (word == "USER" || word == "PASS" || word == "APOP" || word == "NOOP")
            return "+OK\r\n";
        if (word == "STLS")
            return "-ERR TLS not available\r\n";
        // The empty continuation makes OnRead take the next line as the SASL response.
        if (word == "AUTH")
            return "+ \r\n";
        if (word == "STAT") {
            qint64 size = 0;
            for (const QByteArray& message : messages)
                size += message.size();
            return "+OK " + QByteArray::number(messages.size()) + ' ' + QByteArray::number(size) + "\r\n";
        }
        // UIDL names message N "uid-N".
        if (word == "LIST" || word == "UIDL") {
            QList<QByteArray> lines;
            for (int i = 0; i < messages.size(); ++i)
                lines.append(QByteArray::number(i + 1) + ' ' +
                             (word == "LIST" ? QByteArray::number(messages[i].size())
                                             : "uid-" + QByteArray::number(i + 1)));
            return Multi("+OK", lines);
        }
        // RETR and TOP both send the whole message, ignoring TOP's line count. Out-of-range or
        // refused numbers fall through to -ERR.
        if ((word == "RETR" || word == "TOP") && valid && !Script().RefusedMessages.contains(number))
            return Multi("+OK", TextCodec::SplitFileLines(messages[number - 1]));
        if (word == "DELE" && valid)
            return "+OK\r\n";
        if (word == "QUIT")
            return "+OK bye\r\n";
        return "-ERR unknown command or message\r\n";
    }

    // Each line is handled in this order: record it, treat it as a SASL answer, silent, endless,
    // build the reply, drop, hold, stall, send.
    void OnRead()
    {
        while (FSocket->canReadLine()) {
            QByteArray line = FSocket->readLine();
            // Strips a CRLF or a lone LF.
            line.chop(line.endsWith("\r\n") ? 2 : 1);
            FServer.Record(line);
            if (FInAuth) { // a SASL response: accept it
                FInAuth = false;
                Send("+OK\r\n");
                continue;
            }
            const QList<QByteArray> words = line.split(' ');
            const QByteArray word = words.first().toUpper();
            // A silent command is recorded but gets no reply.
            if (word == Script().SilentCommand)
                continue;
            if (word == Script().EndlessCommand) {
                FSocket->write("+OK ");
                FEndless = 1;
                FeedEndless();
                continue;
            }
            QByteArray reply =
                Script().Replies.contains(word) ? Script().Replies.value(word) : Answer(word, words.mid(1));
            if (word == "AUTH" && reply.startsWith("+ "))
                FInAuth = true;
            // The drop count is kept on the server, so it counts across connections. On the
            // DropOccurrence-th match only DropAfterBytes of the reply are sent before
            // disconnecting.
            if (word == Script().DropCommand && ++FServer.FDropCount >= Script().DropOccurrence) {
                Send(reply.left(Script().DropAfterBytes));
                FSocket->disconnectFromHost();
                return;
            }
            // With holding on, every reply except QUIT's is queued and the timer restarted. Queued
            // replies go out together HoldMs after the last command.
            if (Script().HoldMs > 0 && word != "QUIT") {
                FHeld += reply;
                ++FHeldCount;
                FHoldTimer.start(Script().HoldMs);
                continue;
            }
            // The shared flag makes the stall happen once per server. Half the reply is sent, the
            // server thread sleeps StallMs, then the rest follows.
            if (word == Script().StallCommand && !FServer.FStalled.exchange(true)) {
                Send(reply.left(reply.size() / 2));
                QThread::msleep(Script().StallMs);
                reply = reply.mid(reply.size() / 2);
            }
            // QUIT first flushes any held replies so they arrive before the goodbye.
            if (word == "QUIT" && FHeldCount > 0)
                Release();
            Send(reply);
            if (word == "QUIT") {
                FSocket->disconnectFromHost();
                return;
            }
        }
    }

    TFakePop3Server& FServer;
    QTcpSocket* FSocket;
    qint64 FEndless = 0;
    bool FInAuth = false;
    QTimer FHoldTimer;
    QByteArray FHeld;
    int FHeldCount = 0;
};

TFakePop3Server::~TFakePop3Server()
{
    // Ends the thread's event loop and waits, so the sessions and listener on run()'s stack are
    // gone before the object is.
    quit();
    wait();
}

quint16 TFakePop3Server::Start()
{
    // Waits up to 10 s for run() to set FReady, then returns FPort as it stands at that point.
    start();
    QElapsedTimer timer;
    timer.start();
    while (!FReady && timer.elapsed() < 10000)
        QThread::msleep(1);
    return FPort;
}

QStringList TFakePop3Server::Received() const
{
    const QMutexLocker lock(&FMutex);
    return FReceived;
}

void TFakePop3Server::Record(const QByteArray& line)
{
    // Called from the server thread; the mutex guards FReceived against Received() on the test
    // thread.
    const QMutexLocker lock(&FMutex);
    FReceived.append(QString::fromUtf8(line));
}

void TFakePop3Server::run()
{
    // Sessions and the listener live on this thread's stack; when exec() returns after quit() they
    // are destroyed with it.
    QObject sessions; // owns the open sessions, so they end with the thread
    QTcpServer server;
    // Takes every pending connection in turn, counting each one.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server, &sessions] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            ++FConnections;
            new TFakePop3Session(*this, socket, &sessions);
        }
    });
    if (server.listen(QHostAddress::LocalHost, 0))
        FPort = server.serverPort();
    // FReady is set even when listen fails, so Start does not wait the full 10 s.
    FReady = true;
    exec();
}

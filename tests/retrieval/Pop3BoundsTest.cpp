// SPDX-License-Identifier: GPL-3.0-or-later
// What a server can make the client spend: a reply dripped one octet at a time ends within its deadline,
// and a message or listing costs memory in proportion to what is kept of it (peak RSS of a forked child).
#include "CheckFixture.h"
#include "PrintTo.h"
#include "mime/MailParser.h"
#include "retrieval/MessageFiles.h"
#include "retrieval/Pop3Client.h"
#include "retrieval/Transport.h"

#include <QElapsedTimer>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A one-connection server: greets, accepts the login, answers CAPA with -ERR, and answers each command
// word given by calling its answer with a writer; every other command gets "+OK".
class TLoopServer
{
public:
    using TWrite = std::function<bool(const QByteArray&)>;
    using TAnswer = std::function<void(const TWrite&, const std::atomic<bool>&)>;
    TLoopServer(QByteArray word, TAnswer answer) : TLoopServer({{std::move(word), std::move(answer)}}) {}
    explicit TLoopServer(QList<std::pair<QByteArray, TAnswer>> answers) : FAnswers(std::move(answers))
    {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(FListen, 1);
        socklen_t length = sizeof address;
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length);
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this] { Serve(); });
    }
    ~TLoopServer()
    {
        FStop = true;
        ::shutdown(FListen, SHUT_RDWR);
        if (FClient >= 0)
            ::shutdown(FClient, SHUT_RDWR);
        FThread.join();
        ::close(FListen);
        if (FClient >= 0)
            ::close(FClient);
    }
    quint16 Port() const { return FPort; }

private:
    void Serve()
    {
        FClient = ::accept(FListen, nullptr, nullptr);
        if (FClient < 0)
            return;
        const TWrite write = [this](const QByteArray& data) {
            return !FStop && ::send(FClient, data.constData(), data.size(), MSG_NOSIGNAL) == data.size();
        };
        write("+OK ready\r\n");
        QByteArray pending;
        char chunk[4096];
        while (!FStop) {
            const ssize_t n = ::recv(FClient, chunk, sizeof chunk, 0);
            if (n <= 0)
                return;
            pending.append(chunk, n);
            qsizetype end;
            while ((end = pending.indexOf("\r\n")) >= 0) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 2);
                const auto answer =
                    std::find_if(FAnswers.cbegin(), FAnswers.cend(),
                                 [&line](const auto& entry) { return line.startsWith(entry.first); });
                if (answer != FAnswers.cend())
                    answer->second(write, FStop);
                else if (line == "CAPA")
                    write("-ERR\r\n");
                else
                    write("+OK\r\n");
            }
        }
    }

    QList<std::pair<QByteArray, TAnswer>> FAnswers;
    int FListen = -1;
    int FClient = -1;
    quint16 FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

void Configure(TPop3Client& client, quint16 port, int readTimeoutMs)
{
    client.Settings.Host = QStringLiteral("127.0.0.1");
    client.Settings.Port = port;
    client.Settings.Login = QStringLiteral("tim");
    client.Settings.Password = QStringLiteral("Geheim");
    client.Settings.ConnectTimeoutMs = 5000;
    client.Settings.ReadTimeoutMs = readTimeoutMs;
    client.statusLog = [](const QString&) {};
}

// Writes the text, then one more octet every stepMs until the server stops (never ending by itself
// within the test's patience of 8 s).
auto Drip(QByteArray head, QByteArray unit, int stepMs)
{
    return [head, unit, stepMs](const TLoopServer::TWrite& write, const std::atomic<bool>& stop) {
        write(head);
        for (int i = 0; i < 8000 / stepMs && !stop; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
            if (!write(unit.mid(i % unit.size(), 1)))
                return;
        }
    };
}

struct TDripCase
{
    const char* name;
    QByteArray word;
    std::function<void(const TLoopServer::TWrite&, const std::atomic<bool>&)> answer;
    std::function<bool(TPop3Client&, QString*)> command;
    bool ok;
};

TEST(Pop3Deadline, ReplyIsBoundedAsAWholeNotPerOctet)
{
    const auto stat = [](TPop3Client& client, QString* error) {
        int count = 0;
        qint64 size = 0;
        return client.Stat(&count, &size, error);
    };
    const auto retr = [](TPop3Client& client, QString* error) {
        QStringList lines;
        return client.Retrieve(1, &lines, error);
    };
    // A large reply at a fair rate (8 KB/s, the reply lasting 1.5 s beside a 300 ms timeout) goes through.
    const auto steady = [](const TLoopServer::TWrite& write, const std::atomic<bool>& stop) {
        write("+OK\r\n");
        for (int i = 0; i < 15 && !stop; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            write(QByteArray(799, 'x') + "\r\n");
        }
        write(".\r\n");
    };
    const TDripCase cases[] = {
        {"StatusLineDripped", "STAT", Drip("+OK ", "1", 100), stat, false},
        {"MultiLineReplyDripped", "RETR", Drip("+OK\r\n", "a\r\n", 50), retr, false},
        {"SteadyLargeReply", "RETR", steady, retr, true},
    };
    for (const TDripCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLoopServer server(c.word, c.answer);
        TPop3Client client;
        Configure(client, server.Port(), 300);
        QString error;
        ASSERT_TRUE(client.Connect(&error)) << error.toStdString();
        QElapsedTimer timer;
        timer.start();
        const bool ok = c.command(client, &error);
        EXPECT_EQ(ok, c.ok) << error.toStdString();
        if (!c.ok) {
            EXPECT_EQ(error, TransportText::Timeout());
            EXPECT_LT(timer.elapsed(), 2500);
        }
        client.Abort();
    }
}

// Runs work in a forked child and returns how far its peak resident size rose, in bytes; -1 when the
// child did not report within two minutes, -2 when work returned false (having printed why). The fork
// happens while this process runs no other thread (a lock held by another thread at the fork would never
// be released in the child): work starts its own.
qint64 PeakRise(const std::function<bool()>& work)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        const bool done = work();
        ::getrusage(RUSAGE_SELF, &after);
        const qint64 rise = done ? (qint64(after.ru_maxrss) - before.ru_maxrss) * 1024 : -2;
        [[maybe_unused]] const auto written = ::write(pipeFds[1], &rise, sizeof rise);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    qint64 rise = -1;
    pollfd ready{pipeFds[0], POLLIN, 0};
    if (::poll(&ready, 1, 120000) != 1 || ::read(pipeFds[0], &rise, sizeof rise) != sizeof rise) {
        rise = -1;
        ::kill(child, SIGKILL);
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return rise;
}

// Messages of 6 MB made of 1.5 million tiny lines ("A:"), in the header or in the body.
constexpr int kTinyLines = 1500000;
const qint64 kTinyBytes = qint64(kTinyLines) * 4;

enum class TShape
{
    Header,
    Body
};

const char* ShapeName(TShape shape)
{
    return shape == TShape::Header ? "header" : "body";
}

// The message in pieces of about 40 KB (without dot-stuffing: no line starts with ".").
void ForEachTinyPiece(TShape shape, const std::function<void(const QByteArray&)>& piece)
{
    const QByteArray block = QByteArray("A:\r\n").repeated(10000);
    if (shape == TShape::Body)
        piece("Subject: Ende\r\n\r\n");
    for (int i = 0; i < kTinyLines / 10000; ++i)
        piece(block);
    if (shape == TShape::Header)
        piece("Subject: Ende\r\n\r\nText\r\n");
}

qint64 TinyMessageSize(TShape shape)
{
    qint64 size = 0;
    ForEachTinyPiece(shape, [&size](const QByteArray& piece) { size += piece.size(); });
    return size;
}

auto ServeTinyMessage(TShape shape)
{
    return [shape](const TLoopServer::TWrite& write, const std::atomic<bool>&) {
        write("+OK\r\n");
        ForEachTinyPiece(shape, [&write](const QByteArray& piece) { write(piece); });
        write(".\r\n");
    };
}

void PrintRise(const char* what, TShape shape, const char* bound, qint64 rise)
{
    std::printf("[ RSS      ] %s of %lld octets in tiny %s lines, %s: peak rise %lld bytes (%.1fx)\n", what,
                static_cast<long long>(kTinyBytes), ShapeName(shape), bound, static_cast<long long>(rise),
                double(rise) / double(kTinyBytes));
}

// Unbounded, the rise is what the lines cost before they had a bound (only printed, for comparison).
TEST(Pop3Memory, MessageOfTinyLinesKeepsItsBoundedHeaderAndBody)
{
    for (const TShape shape : {TShape::Header, TShape::Body}) {
        for (const bool bounded : {true, false}) {
            SCOPED_TRACE(std::string(ShapeName(shape)) + (bounded ? " bounded" : " unbounded"));
            const qint64 rise = PeakRise([&] {
                TLoopServer server("RETR", ServeTinyMessage(shape));
                TPop3Client client;
                Configure(client, server.Port(), 20000);
                if (!bounded) {
                    client.Settings.Limits.MaxHeaderLines = std::numeric_limits<int>::max();
                    client.Settings.Limits.MaxBodyLines = std::numeric_limits<int>::max();
                }
                QString error;
                QStringList lines;
                qsizetype kept = -1;
                if (client.Connect(&error) && client.Retrieve(1, &lines, &error))
                    kept = lines.size();
                const TPop3Limits limits;
                // Beside the tiny lines: "Subject: Ende" (beyond the header bound), the empty line, "Text".
                const qsizetype expected = !bounded ? kTinyLines + (shape == TShape::Header ? 3 : 2)
                                           : shape == TShape::Header ? limits.MaxHeaderLines + 2
                                                                     : limits.MaxBodyLines + 2;
                if (kept == expected)
                    return true;
                fprintf(stderr, "kept %lld lines, not %lld: %s\n", static_cast<long long>(kept),
                        static_cast<long long>(expected), qPrintable(error));
                return false;
            });
            PrintRise("RETR", shape, bounded ? "bounded" : "unbounded", rise);
            ASSERT_GE(rise, 0);
            if (bounded) {
                EXPECT_LE(rise, 10 * kTinyBytes);
            }
        }
    }
}

// The local copy before a deletion takes the message whole, as one byte array, and reads its fields.
TEST(Pop3Memory, LocalCopyOfTinyLinesCostsAboutItsSize)
{
    for (const TShape shape : {TShape::Header, TShape::Body}) {
        SCOPED_TRACE(ShapeName(shape));
        const qint64 rise = PeakRise([&] {
            TLoopServer server("RETR", ServeTinyMessage(shape));
            TPop3Client client;
            Configure(client, server.Port(), 20000);
            QString error;
            QByteArray content;
            TStoredMail parsed;
            if (!client.Connect(&error) || !client.RetrieveRaw(1, &content, &error) ||
                content.size() != TinyMessageSize(shape) || !ParseStoredMail(content, &parsed) ||
                // beyond the header lines read, the Subject is dropped
                parsed.Subject != (shape == TShape::Body ? QStringLiteral("Ende") : QString())) {
                fprintf(stderr, "copy of %lld octets: %s\n", static_cast<long long>(content.size()),
                        qPrintable(error));
                return false;
            }
            return true;
        });
        PrintRise("RETR of the whole copy", shape, "with its fields read", rise);
        ASSERT_GE(rise, 0);
        EXPECT_LE(rise, 10 * kTinyBytes);
    }
}

TEST(Pop3Memory, MessageFileOfTinyLinesKeepsItsBoundedHeaderAndBody)
{
    for (const TShape shape : {TShape::Header, TShape::Body}) {
        for (const bool bounded : {true, false}) {
            SCOPED_TRACE(std::string(ShapeName(shape)) + (bounded ? " bounded" : " unbounded"));
            TMessageFileLimits limits;
            if (!bounded) {
                limits.MaxHeaderLines = std::numeric_limits<int>::max();
                limits.MaxBodyLines = std::numeric_limits<int>::max();
            }
            const qint64 rise = PeakRise([&] {
                qsizetype kept = 0;
                TMessageStreamSplitter splitter(
                    false,
                    [&kept](TFileMessage&& message) {
                        kept = message.Lines.size();
                        return true;
                    },
                    limits);
                ForEachTinyPiece(shape, [&splitter](const QByteArray& piece) { splitter.Feed(piece); });
                splitter.Finish();
                // Beside the tiny lines: "Subject: Ende" (beyond the header bound), the empty line, "Text".
                const qsizetype expected = !bounded ? kTinyLines + (shape == TShape::Header ? 3 : 2)
                                           : shape == TShape::Header ? limits.MaxHeaderLines + 2
                                                                     : limits.MaxBodyLines + 2;
                if (kept == expected)
                    return true;
                fprintf(stderr, "kept %lld lines, not %lld\n", static_cast<long long>(kept),
                        static_cast<long long>(expected));
                return false;
            });
            PrintRise("message file", shape, bounded ? "bounded" : "unbounded", rise);
            ASSERT_GE(rise, 0);
            if (bounded) {
                EXPECT_LE(rise, 10 * kTinyBytes);
            }
        }
    }
}

TEST(Pop3Memory, ListingOfHalfAMillionMessagesCostsLittlePerEntry)
{
    constexpr int kEntries = 500000;
    // Made before the fork, so that only the client's share of the listing counts as a rise (ASan keeps
    // freed blocks for a while: building it in the child would count its temporaries).
    QByteArray listing = "+OK\r\n";
    for (int i = 1; i <= kEntries; ++i)
        listing += QByteArray::number(i) + ' ' + QByteArray::number(1000 + i % 50000) + "\r\n";
    listing += ".\r\n";
    const qint64 rise = PeakRise([&] {
        TLoopServer server("LIST", [&listing](const TLoopServer::TWrite& write, const std::atomic<bool>&) {
            for (qsizetype at = 0; at < listing.size(); at += 60000)
                write(QByteArray::fromRawData(listing.constData() + at,
                                              std::min<qsizetype>(60000, listing.size() - at)));
        });
        TPop3Client client;
        Configure(client, server.Port(), 20000);
        QString error;
        QStringList lines;
        if (client.Connect(&error) && client.List(&lines, &error) && lines.size() == kEntries)
            return true;
        fprintf(stderr, "listing: %s\n", qPrintable(error));
        return false;
    });
    std::printf("[ RSS      ] LIST of %d entries: peak rise %lld bytes (%lld per entry)\n", kEntries,
                static_cast<long long>(rise), static_cast<long long>(rise / kEntries));
    ASSERT_GE(rise, 0);
    EXPECT_LE(rise / kEntries, 200);
}

// What a check keeps of a listing: LIST and UIDL of half a million messages, all but a few known already.
TEST(Pop3Memory, CheckOfHalfAMillionListedMessagesCostsLittlePerEntry)
{
    constexpr int kEntries = 500000;
    constexpr int kFresh = 10;
    // Made before the fork, as in the listing test; the known lines are the account's from an earlier check.
    QByteArray list = "+OK\r\n";
    QByteArray uidl = "+OK\r\n";
    QStringList known;
    known.reserve(kEntries);
    for (int i = 1; i <= kEntries; ++i) {
        const QByteArray number = QByteArray::number(i);
        const QByteArray line =
            number + " 0000a1b2" + number.rightJustified(12, '0'); // 20 octets, as dovecot's
        list += number + ' ' + QByteArray::number(1000 + i % 50000) + "\r\n";
        uidl += line + "\r\n";
        if (i <= kEntries - kFresh)
            known.append(QString::fromLatin1(line));
    }
    list += ".\r\n";
    uidl += ".\r\n";
    const auto send = [](const QByteArray& reply) {
        return [&reply](const TLoopServer::TWrite& write, const std::atomic<bool>&) {
            for (qsizetype at = 0; at < reply.size(); at += 60000)
                write(QByteArray::fromRawData(reply.constData() + at,
                                              std::min<qsizetype>(60000, reply.size() - at)));
        };
    };
    const QByteArray stat = "+OK " + QByteArray::number(kEntries) + " 525000000\r\n";
    const QByteArray top = "+OK\r\n" + MakeMessage(1, QStringLiteral("neu")) + ".\r\n";
    const qint64 rise = PeakRise([&] {
        TLoopServer server(
            {{"STAT", send(stat)}, {"LIST", send(list)}, {"UIDL", send(uidl)}, {"TOP", send(top)}});
        TCheckFixture fixture;
        Pop3ClientOf(fixture.core).trace = nullptr;
        TAccount& account =
            fixture.AddAccount(server.Port(), QStringLiteral("bob"), QStringLiteral("secret"));
        account.UIDLs = known;
        const int result = CheckAccount(fixture.core, 1, true);
        if (result == kFresh && account.Mails.Count() == kFresh && account.UIDLs.size() == kEntries)
            return true;
        fprintf(stderr, "check: %d, %d captured, %lld known\n", result, account.Mails.Count(),
                static_cast<long long>(account.UIDLs.size()));
        return false;
    });
    std::printf("[ RSS      ] check of %d listed messages (%d new): peak rise %lld bytes (%lld per entry)\n",
                kEntries, kFresh, static_cast<long long>(rise), static_cast<long long>(rise / kEntries));
    ASSERT_GE(rise, 0);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer gives every block a header and red zones and keeps freed blocks for a while; the
    // listing's UIDL lines are a block each.
    EXPECT_LE(rise / kEntries, 400);
#else
    EXPECT_LE(rise / kEntries, 200);
#endif
}

} // namespace

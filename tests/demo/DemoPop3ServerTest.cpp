// SPDX-License-Identifier: GPL-3.0-or-later
// The demo server against the program's own POP3 client and against raw command lines: listings and
// contents, byte-stuffing, deletions committed at QUIT only, refusals, the line bound and fault injection.
#include "demo/DemoPop3Server.h"

#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "demo/DemoPop3Session.h"
#include "retrieval/Pop3Client.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QByteArray kUser = "demo";
// The password contains spaces, so the server must take the whole rest of the PASS line; the
// "wrong password" case drops only the final " 7".
const QByteArray kPassword = "Kenn wort 7";

// Each call builds fresh copies. The first message has a body line starting with "." that must be
// byte-stuffed; the second has bare LF line ends, lines ".." and ".", and no final line end.
QList<TDemoMessage> Messages()
{
    return {
        DemoMessages::Make("uid-eins",
                           "From: a@example.org\r\nSubject: eins\r\n\r\n.hidden dot\r\nzwei\r\ndrei\r\n"),
        // Bare LF line ends and a last line without one: the server sends CR LF lines.
        DemoMessages::Make("uid-zwei", "Subject: zwei\n\n..\n.\nend"),
        DemoMessages::Make("uid-drei", "Subject: drei\r\n\r\nkurz\r\n"),
    };
}

class DemoPop3ServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a new, started server; a fatal failure in SetUp skips the test body.
        FServer = std::make_unique<TDemoPop3Server>(kUser, kPassword, Messages());
        QString error;
        ASSERT_TRUE(FServer->Start(&error)) << error.toStdString();
    }

    // The 20 s timeouts are meant to keep slow machines from failing a test on timing alone.
    void Configure(TPop3Client& client, const QByteArray& password = kPassword) const
    {
        client.Settings.Host = QStringLiteral("127.0.0.1");
        client.Settings.Port = FServer->Port();
        client.Settings.AuthType = TAuthType::UserPass;
        client.Settings.Login = QString::fromUtf8(kUser);
        client.Settings.Password = QString::fromUtf8(password);
        client.Settings.ConnectTimeoutMs = 20000;
        client.Settings.ReadTimeoutMs = 20000;
    }

    // Connects, retrying while a dropped connection still holds the mailbox.
    bool ConnectEventually(TPop3Client& client, QString* error)
    {
        QElapsedTimer timer;
        timer.start();
        // A refused login is retried every 20 ms only while the reply mentions IN-USE, which a
        // dropped session may still cause; any other error, or 20 s spent waiting, ends with
        // false.
        while (!client.Connect(error)) {
            if (!client.LastReplyText().contains(QStringLiteral("IN-USE")) || timer.elapsed() > 20000)
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    // The number of messages a new session finds once a dropped one has let go of the mailbox.
    int CountWhenFree()
    {
        // Returns -1 after recording a gtest failure if no session could connect or STAT failed.
        TPop3Client client(FPort);
        Configure(client);
        QString error;
        int count = -1;
        qint64 size = 0;
        if (!ConnectEventually(client, &error) || !client.Stat(&count, &size, &error))
            ADD_FAILURE() << error.toStdString();
        client.Disconnect();
        return count;
    }

    // Passed to the clients that use it; ClientWithoutEventLoopIsServed builds its client without
    // it.
    TRecordingUiPort FPort;
    std::unique_ptr<TDemoPop3Server> FServer;
};

// A line-level client for what the program's client never sends.
class TRawClient
{
public:
    explicit TRawClient(quint16 port)
    {
        // Connects synchronously and reads the greeting line; the constructor does not check
        // either result, and the tests inspect FGreeting themselves.
        FSocket.connectToHost(QHostAddress::LocalHost, port);
        FSocket.waitForConnected(20000);
        FGreeting = ReadLine();
    }
    QByteArray ReadLine()
    {
        QElapsedTimer timer;
        timer.start();
        // Waits in 200 ms slices for a whole line, for at most 20 s and only while connected; the
        // returned bytes may be empty if no line came.
        while (!FSocket.canReadLine() && timer.elapsed() < 20000 &&
               FSocket.state() == QAbstractSocket::ConnectedState)
            FSocket.waitForReadyRead(200);
        return FSocket.readLine();
    }
    QByteArray Command(const QByteArray& line)
    {
        FSocket.write(line + "\r\n");
        FSocket.flush();
        return ReadLine();
    }
    // The lines of a multi-line reply after its status line, up to the terminating ".", as sent.
    QList<QByteArray> Body()
    {
        QList<QByteArray> lines;
        // Also stops on an empty read, so a closed connection or a timeout cannot loop forever.
        for (QByteArray line = ReadLine(); !line.isEmpty() && line != ".\r\n"; line = ReadLine())
            lines.append(line);
        return lines;
    }
    bool Closed()
    {
        QElapsedTimer timer;
        timer.start();
        // Reports whether the peer closed the socket within 20 s.
        while (FSocket.state() != QAbstractSocket::UnconnectedState && timer.elapsed() < 20000)
            FSocket.waitForDisconnected(200);
        return FSocket.state() == QAbstractSocket::UnconnectedState;
    }
    QByteArray FGreeting;
    QTcpSocket FSocket;
};

TEST_F(DemoPop3ServerTest, LoginAcceptsOnlyTheConfiguredUserAndPassword)
{
    struct TCase
    {
        const char* name;
        QByteArray user;
        QByteArray password;
        bool accepted;
    } cases[] = {
        {"right", kUser, kPassword, true},
        {"wrong password", kUser, "Kenn wort", false},
        {"wrong user", "demo2", kPassword, false},
        {"user differs in case", "DEMO", kPassword, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPop3Client client(FPort);
        Configure(client, c.password);
        client.Settings.Login = QString::fromUtf8(c.user);
        QString error;
        EXPECT_EQ(client.Connect(&error), c.accepted) << error.toStdString();
        EXPECT_EQ(client.LastReplyCode(), c.accepted ? QStringLiteral("+OK") : QStringLiteral("-ERR"));
        client.Disconnect();
    }
}

TEST_F(DemoPop3ServerTest, ListingsAndContentsArriveAsStored)
{
    TPop3Client client(FPort);
    Configure(client);
    QString error;
    ASSERT_TRUE(client.Connect(&error)) << error.toStdString();

    const QList<TDemoMessage> messages = Messages();
    int count = 0;
    qint64 size = 0;
    ASSERT_TRUE(client.Stat(&count, &size, &error)) << error.toStdString();
    EXPECT_EQ(count, 3);
    // STAT's total equals the sum of the stored Content sizes, and LIST reports the same
    // per-message sizes.
    EXPECT_EQ(size, messages[0].Content.size() + messages[1].Content.size() + messages[2].Content.size());

    QStringList lines;
    ASSERT_TRUE(client.List(&lines, &error)) << error.toStdString();
    EXPECT_EQ(lines, QStringList({QStringLiteral("1 %1").arg(messages[0].Content.size()),
                                  QStringLiteral("2 %1").arg(messages[1].Content.size()),
                                  QStringLiteral("3 %1").arg(messages[2].Content.size())}));
    ASSERT_TRUE(client.Uidl(&lines, &error)) << error.toStdString();
    EXPECT_EQ(lines, QStringList({QStringLiteral("1 uid-eins"), QStringLiteral("2 uid-zwei"),
                                  QStringLiteral("3 uid-drei")}));

    // Lines starting with "." are stuffed on the wire and arrive unchanged.
    ASSERT_TRUE(client.Retrieve(1, &lines, &error)) << error.toStdString();
    EXPECT_EQ(lines,
              QStringList({QStringLiteral("From: a@example.org"), QStringLiteral("Subject: eins"), QString(),
                           QStringLiteral(".hidden dot"), QStringLiteral("zwei"), QStringLiteral("drei")}));
    QByteArray raw;
    ASSERT_TRUE(client.RetrieveRaw(2, &raw, &error)) << error.toStdString();
    // RetrieveRaw returns the unstuffed lines with CR LF ends, including a CR LF after the last
    // line, which had none in storage.
    EXPECT_EQ(raw, QByteArray("Subject: zwei\r\n\r\n..\r\n.\r\nend\r\n"));

    // TOP n k returns the headers, the blank separator line and k body lines; asking for 100 lines
    // from a one-line body yields just the 3 lines that exist.
    ASSERT_TRUE(client.Top(1, 1, &lines, &error)) << error.toStdString();
    EXPECT_EQ(lines, QStringList({QStringLiteral("From: a@example.org"), QStringLiteral("Subject: eins"),
                                  QString(), QStringLiteral(".hidden dot")}));
    ASSERT_TRUE(client.Top(3, 0, &lines, &error)) << error.toStdString();
    EXPECT_EQ(lines, QStringList({QStringLiteral("Subject: drei"), QString()}));
    ASSERT_TRUE(client.Top(3, 100, &lines, &error)) << error.toStdString();
    EXPECT_EQ(lines.size(), 3);
    client.Disconnect();
}

// The server answers from its own thread, so even a client that never lets the event loop run is served.
TEST_F(DemoPop3ServerTest, ClientWithoutEventLoopIsServed)
{
    // This client has no UI port, so nothing here runs the event loop while it waits.
    TPop3Client client;
    Configure(client);
    QString error;
    ASSERT_TRUE(client.Connect(&error)) << error.toStdString();
    int count = 0;
    qint64 size = 0;
    EXPECT_TRUE(client.Stat(&count, &size, &error)) << error.toStdString();
    EXPECT_EQ(count, 3);
    client.Disconnect();
}

TEST_F(DemoPop3ServerTest, RepliesAreStuffedCrLfLinesOnTheWire)
{
    TRawClient raw(FServer->Port());
    EXPECT_TRUE(raw.FGreeting.startsWith("+OK")) << raw.FGreeting.constData();
    EXPECT_TRUE(raw.Command("USER demo").startsWith("+OK"));
    EXPECT_TRUE(raw.Command("PASS " + kPassword).startsWith("+OK"));
    EXPECT_EQ(raw.Command("RETR 2"),
              QByteArray("+OK ") + QByteArray::number(Messages()[1].Content.size()) + " octets\r\n");
    // On the wire, ".." became "...", "." became "..", and every line ends in CR LF, ahead of the
    // terminating "." that Body() drops.
    EXPECT_EQ(raw.Body(), QList<QByteArray>({"Subject: zwei\r\n", "\r\n", "...\r\n", "..\r\n", "end\r\n"}));
}

TEST_F(DemoPop3ServerTest, DeletionsAreCommittedAtQuitOnly)
{
    QString error;
    {
        TPop3Client client(FPort);
        Configure(client);
        ASSERT_TRUE(client.Connect(&error)) << error.toStdString();
        ASSERT_TRUE(client.Delete(2, &error)) << error.toStdString();
        // Disconnect sends QUIT, which commits the deletion to the server's stored list.
        client.Disconnect(); // QUIT
    }
    EXPECT_EQ(FServer->Uidls(), QList<QByteArray>({"uid-eins", "uid-drei"}));

    {
        TPop3Client client(FPort);
        Configure(client);
        ASSERT_TRUE(ConnectEventually(client, &error)) << error.toStdString();
        QStringList lines;
        ASSERT_TRUE(client.Uidl(&lines, &error)) << error.toStdString();
        // The remaining messages are renumbered 1 and 2 in the new session.
        EXPECT_EQ(lines, QStringList({QStringLiteral("1 uid-eins"), QStringLiteral("2 uid-drei")}));
        ASSERT_TRUE(client.Delete(1, &error)) << error.toStdString();
        // Aborting drops the session without QUIT, so the deletion of message 1 must not be
        // applied; CountWhenFree waits until the dropped session releases the lock.
        client.Abort(); // dropped without QUIT
    }
    EXPECT_EQ(CountWhenFree(), 2);
    EXPECT_EQ(FServer->Uidls(), QList<QByteArray>({"uid-eins", "uid-drei"}));
}

TEST_F(DemoPop3ServerTest, CommandErrorsAndReset)
{
    TRawClient raw(FServer->Port());
    struct TStep
    {
        QByteArray command;
        QByteArray replyStart;
    } steps[] = {
        {"STAT", "-ERR"},   // not before login
        {"PASS x", "-ERR"}, // PASS needs USER first
        {"FOO", "-ERR"},    // unknown
        {"USER demo", "+OK"},
        {"PASS " + kPassword, "+OK"},
        {"USER demo", "-ERR"}, // not after login
        {"RETR 0", "-ERR"},
        {"RETR 4", "-ERR"},
        {"RETR -1", "-ERR"},
        {"RETR 1x", "-ERR"},
        {"RETR 99999999999", "-ERR"},
        {"TOP 1", "-ERR"},
        {"TOP 1 x", "-ERR"},
        {"LIST 1 2", "-ERR"},
        {"LIST 1", "+OK 1 "},
        {"noop", "+OK"}, // command words in any case
        {"DELE 1", "+OK"},
        {"DELE 1", "-ERR"}, // already deleted
        {"RETR 1", "-ERR"},
        {"LIST 1", "-ERR"},
        {"UIDL 1", "-ERR"},
        {"STAT", "+OK 2 "},
        {"RSET", "+OK"},
        {"STAT", "+OK 3 "},
        {"UIDL 3", "+OK 3 uid-drei\r\n"},
    };
    // The steps share one connection, so each one depends on the state left by those before it:
    // after DELE 1, message 1 is invisible to RETR, LIST and UIDL, STAT counts 2, and RSET brings
    // it back.
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.command.constData());
        const QByteArray reply = raw.Command(step.command);
        EXPECT_TRUE(reply.startsWith(step.replyStart)) << reply.constData();
        EXPECT_TRUE(reply.endsWith("\r\n"));
    }
    // The RSET undid the only deletion, so QUIT leaves all 3 messages and the server then closes
    // the connection.
    EXPECT_EQ(raw.Command("QUIT"), QByteArray("+OK bye, 3 messages left\r\n"));
    EXPECT_TRUE(raw.Closed());
    EXPECT_EQ(FServer->Uidls().size(), 3);
}

TEST_F(DemoPop3ServerTest, CommandsSplitOrPipelinedAreAnsweredInOrder)
{
    TRawClient raw(FServer->Port());
    // "USER de" is flushed on its own first, so the server must join a command split across reads,
    // then answer the pipelined PASS, STAT and UIDL in order.
    raw.FSocket.write("USER de");
    raw.FSocket.flush();
    raw.FSocket.waitForBytesWritten(1000);
    raw.FSocket.write("mo\r\nPASS " + kPassword + "\r\nSTAT\r\nUIDL 2\r\n");
    EXPECT_EQ(raw.ReadLine(), QByteArray("+OK\r\n"));
    EXPECT_TRUE(raw.ReadLine().startsWith("+OK maildrop"));
    EXPECT_TRUE(raw.ReadLine().startsWith("+OK 3 "));
    EXPECT_EQ(raw.ReadLine(), QByteArray("+OK 2 uid-zwei\r\n"));
}

TEST_F(DemoPop3ServerTest, OverlongLineEndsTheConnection)
{
    TRawClient raw(FServer->Port());
    // 600 characters exceed what the server accepts on one line; it answers once and closes.
    EXPECT_EQ(raw.Command("USER " + QByteArray(600, 'a')), QByteArray("-ERR line too long\r\n"));
    EXPECT_TRUE(raw.Closed());

    // Without any line end the bound holds as well.
    TRawClient endless(FServer->Port());
    // 4096 bytes with no line end at all trigger the same refusal, so the server cannot be made to
    // buffer without limit.
    endless.FSocket.write(QByteArray(4096, 'b'));
    EXPECT_EQ(endless.ReadLine(), QByteArray("-ERR line too long\r\n"));
    EXPECT_TRUE(endless.Closed());
}

TEST_F(DemoPop3ServerTest, MailboxIsLockedWhileAConnectionHoldsIt)
{
    TRawClient first(FServer->Port());
    first.Command("USER demo");
    ASSERT_TRUE(first.Command("PASS " + kPassword).startsWith("+OK"));
    TRawClient second(FServer->Port());
    second.Command("USER demo");
    // The second login is refused while the first session holds the mailbox; once the first has
    // quit and closed, the same second connection can log in.
    EXPECT_TRUE(second.Command("PASS " + kPassword).startsWith("-ERR [IN-USE]"));
    first.Command("QUIT");
    EXPECT_TRUE(first.Closed());
    second.Command("USER demo");
    EXPECT_TRUE(second.Command("PASS " + kPassword).startsWith("+OK"));
}

TEST_F(DemoPop3ServerTest, RepeatedWrongPasswordsEndTheConnection)
{
    TRawClient raw(FServer->Port());
    // Each failed PASS is answered with "-ERR [AUTH]"; after kMaxFailedLogins such failures the
    // server closes the connection.
    for (int i = 0; i < TDemoPop3Session::kMaxFailedLogins; ++i) {
        raw.Command("USER demo");
        EXPECT_TRUE(raw.Command("PASS falsch").startsWith("-ERR [AUTH]"));
    }
    EXPECT_TRUE(raw.Closed());
}

// A reply far larger than the socket buffers leaves in pieces as the client reads it. A client that drops
// the connection in the middle of a command line or of that reply leaves the mailbox unlocked and as it was.
TEST_F(DemoPop3ServerTest, LargeReplyAndConnectionsDroppedHalfway)
{
    // About 2 MiB built from 78-byte lines, far more than one socket write can carry.
    QByteArray big = "Subject: gross\r\n\r\n";
    while (big.size() < 2 * 1024 * 1024)
        big += QByteArray(76, 'x') + "\r\n";
    // Replacing the unique_ptr destroys the fixture's first server; the new one has the large
    // message as number 1 and the first sample message as number 2.
    FServer = std::make_unique<TDemoPop3Server>(
        kUser, kPassword, QList<TDemoMessage>({DemoMessages::Make("uid-gross", big), Messages()[0]}));
    QString error;
    ASSERT_TRUE(FServer->Start(&error)) << error.toStdString();
    {
        TPop3Client client(FPort);
        Configure(client);
        ASSERT_TRUE(client.Connect(&error)) << error.toStdString();
        QByteArray raw;
        ASSERT_TRUE(client.RetrieveRaw(1, &raw, &error)) << error.toStdString();
        EXPECT_TRUE(raw == big) << raw.size();
        client.Disconnect();
    }

    struct TCase
    {
        const char* name;
        QByteArray sent;
        int repliesRead;
    } cases[] = {
        {"in a command line", "DELE 2\r\nRE", 1},
        {"in a reply", "DELE 2\r\nRETR 1\r\n", 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            TRawClient raw(FServer->Port());
            raw.Command("USER demo");
            ASSERT_TRUE(raw.Command("PASS " + kPassword).startsWith("+OK"));
            raw.FSocket.write(c.sent);
            raw.FSocket.flush();
            for (int i = 0; i < c.repliesRead; ++i)
                EXPECT_TRUE(raw.ReadLine().startsWith("+OK"));
            // abort() drops the connection without QUIT, so the deletion stays uncommitted and the
            // next session still counts 2.
            raw.FSocket.abort();
        }
        EXPECT_EQ(CountWhenFree(), 2);
    }
    EXPECT_EQ(FServer->Uidls(), QList<QByteArray>({"uid-gross", "uid-eins"}));
}

TEST_F(DemoPop3ServerTest, InjectedFaultsReachTheClient)
{
    QString error;
    TPop3Client client(FPort);
    Configure(client);
    ASSERT_TRUE(client.Connect(&error)) << error.toStdString();

    // An Error fault turns the reply into "-ERR" but keeps the connection open, while a Drop fault
    // closes it.
    FServer->SetFault("RETR", TDemoFault::Error);
    QStringList lines;
    EXPECT_FALSE(client.Retrieve(1, &lines, &error));
    EXPECT_EQ(client.LastReplyCode(), QStringLiteral("-ERR"));
    EXPECT_TRUE(client.Connected());

    FServer->SetFault("UIDL", TDemoFault::Drop);
    EXPECT_FALSE(client.Uidl(&lines, &error));
    EXPECT_FALSE(client.Connected());

    FServer->ClearFaults();
    // The same client object reconnects; ConnectEventually is used because the dropped session may
    // still hold the mailbox for a moment.
    ASSERT_TRUE(ConnectEventually(client, &error)) << error.toStdString();
    EXPECT_TRUE(client.Retrieve(1, &lines, &error)) << error.toStdString();
    client.Disconnect();
}

} // namespace

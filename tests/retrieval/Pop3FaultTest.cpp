// SPDX-License-Identifier: GPL-3.0-or-later
// The client against the scripted loopback server: every fault ends with its text or a connection error
// within the timeouts, and "STOP" ends a waiting command at once.
#include "FakePop3Server.h"
#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "retrieval/Pop3Client.h"
#include "retrieval/Transport.h"

#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// One row of the fault table: script shapes the fake server, settings adjusts the client after
// ConfigureForServer, error is the exact text expected in the error out-parameter (empty means the
// call must succeed), and connectedAfterwards is the Connected() state expected once the fault has
// played out.
struct TFaultCase
{
    const char* name;
    std::function<void(TFakePop3Script&)> script;
    std::function<void(TPop3ClientSettings&)> settings;
    // The command run after a successful connect; nullptr: the connect itself is expected to fail.
    std::function<bool(TPop3Client&, QString*)> command;
    QString error;
    bool connectedAfterwards;
};

// Stat, Retr and ListAll give client calls the common bool(TPop3Client&, QString*) shape the table
// stores; their out values are thrown away because only success and error text are checked, and
// Retr always asks for message 1.
bool Stat(TPop3Client& client, QString* error)
{
    int count = 0;
    qint64 size = 0;
    return client.Stat(&count, &size, error);
}

bool Retr(TPop3Client& client, QString* error)
{
    QStringList lines;
    return client.Retrieve(1, &lines, error);
}

bool ListAll(TPop3Client& client, QString* error)
{
    QStringList lines;
    return client.List(&lines, error);
}

// Takes auto& so the same no-op fills both the script slot and the settings slot of a case.
const auto kNoChange = [](auto&) {};

// Both timeouts are 5000 ms so the 4000 ms bound in EndsWithItsErrorInTime shows no fault waits
// out a timeout; timeout cases lower ReadTimeoutMs to 300. The password set here is the one the
// final loop of that test must never find in the log or the error.
void ConfigureForServer(TPop3Client& client, quint16 port)
{
    client.Settings.Host = QStringLiteral("127.0.0.1");
    client.Settings.Port = port;
    client.Settings.Login = QStringLiteral("tim");
    client.Settings.Password = QStringLiteral("Geheim");
    client.Settings.ConnectTimeoutMs = 5000;
    client.Settings.ReadTimeoutMs = 5000;
}

std::vector<TFaultCase> FaultCases()
{
    // Returns a script mutator that makes the server answer the given word with "-ERR nein
    // <word>"; the error the client reports is the reply without "-ERR ", e.g. errAt("STAT")
    // expects "nein STAT".
    const auto errAt = [](const char* word) {
        return [word](TFakePop3Script& s) { s.Replies[word] = QByteArray("-ERR nein ") + word + "\r\n"; };
    };
    const auto top = [](TPop3Client& c, QString* e) {
        QStringList lines;
        return c.Top(1, 100, &lines, e);
    };
    const auto uidl = [](TPop3Client& c, QString* e) {
        QStringList lines;
        return c.Uidl(&lines, e);
    };
    const auto dele = [](TPop3Client& c, QString* e) { return c.Delete(1, e); };
    // Cases with a nullptr command must fail inside Connect and expect connectedAfterwards false;
    // an -ERR to a command after login keeps the session (true), while cuts, timeouts and limit
    // breaches expect the connection gone. ErrAtCapaIsTolerated expects an empty error, so its
    // Stat has to succeed.
    return {
        {"ErrAtGreeting", [](TFakePop3Script& s) { s.Greeting = "-ERR busy"; }, kNoChange, nullptr,
         QStringLiteral("busy"), false},
        {"ErrAtUser", errAt("USER"), kNoChange, nullptr, QStringLiteral("nein USER"), false},
        {"ErrAtPass", errAt("PASS"), kNoChange, nullptr, QStringLiteral("nein PASS"), false},
        {"ErrAtCapaIsTolerated", errAt("CAPA"), kNoChange, Stat, QString(), true},
        {"ErrAtStat", errAt("STAT"), kNoChange, Stat, QStringLiteral("nein STAT"), true},
        {"ErrAtList", errAt("LIST"), kNoChange, ListAll, QStringLiteral("nein LIST"), true},
        {"ErrAtUidl", errAt("UIDL"), kNoChange, uidl, QStringLiteral("nein UIDL"), true},
        {"ErrAtTop", errAt("TOP"), kNoChange, top, QStringLiteral("nein TOP"), true},
        {"ErrAtRetr", errAt("RETR"), kNoChange, Retr, QStringLiteral("nein RETR"), true},
        {"ErrAtDele", errAt("DELE"), kNoChange, dele, QStringLiteral("nein DELE"), true},
        {"DroppedInMidReply",
         [](TFakePop3Script& s) {
             // The connection is cut after 20 bytes of the RETR reply, so the client must report
             // the transport's closed text instead of returning a partial message.
             s.DropCommand = "RETR";
             s.DropAfterBytes = 20;
         },
         kNoChange, Retr, TransportText::Closed(), false},
        {"DroppedBeforeStatusLineEnds",
         [](TFakePop3Script& s) {
             // Only 3 bytes of the STAT reply go out, so the cut falls before the status line is
             // complete.
             s.DropCommand = "STAT";
             s.DropAfterBytes = 3;
         },
         kNoChange, Stat, TransportText::Closed(), false},
        {"NoStlsInCapa", kNoChange, [](TPop3ClientSettings& s) { s.TlsMode = TSslType::StartTls; }, nullptr,
         QStringLiteral("Start SSL negotiation command failed."), false},
        {"StlsRefused", [](TFakePop3Script& s) { s.Capabilities = "STLS\r\nUSER\r\n"; },
         [](TPop3ClientSettings& s) { s.TlsMode = TSslType::StartTls; }, nullptr,
         QStringLiteral("SSL is not available on this server."), false},
        {"GreetingWithoutTimestamp", [](TFakePop3Script& s) { s.Greeting = "+OK ready"; },
         [](TPop3ClientSettings& s) { s.AuthType = TAuthType::Apop; }, nullptr,
         QStringLiteral("Server do not support APOP (no timestamp)"), false},
        {"NoSaslInCommon", [](TFakePop3Script& s) { s.Capabilities = "SASL GSSAPI\r\n"; },
         [](TPop3ClientSettings& s) { s.AuthType = TAuthType::Sasl; }, nullptr,
         QStringLiteral("Doesn't support AUTH or the specified SASL handlers!!"), false},
        {"GreetingNeverComes", [](TFakePop3Script& s) { s.NoGreeting = true; },
         [](TPop3ClientSettings& s) { s.ReadTimeoutMs = 300; }, nullptr, TransportText::Timeout(), false},
        {"SilentServer", [](TFakePop3Script& s) { s.SilentCommand = "STAT"; },
         [](TPop3ClientSettings& s) { s.ReadTimeoutMs = 300; }, Stat, TransportText::Timeout(), false},
        {"EndlessLine", [](TFakePop3Script& s) { s.EndlessCommand = "RETR"; },
         [](TPop3ClientSettings& s) { s.Limits.MaxLineLength = 200000; }, Retr,
         QStringLiteral("Die Antwort des Servers enthält eine zu lange Zeile."), false},
        {"TooManyListingLines", [](TFakePop3Script& s) { s.Capabilities = "USER\r\n"; },
         [](TPop3ClientSettings& s) { s.Limits.MaxListingLines = 1; }, ListAll,
         QStringLiteral("Die Liste des Servers hat zu viele Zeilen."), false},
        {"MessageTooBig", [](TFakePop3Script& s) { s.Capabilities = "USER\r\n"; },
         [](TPop3ClientSettings& s) { s.Limits.MaxReplySize = 30; }, Retr,
         QStringLiteral("Die Antwort des Servers ist zu groß."), false},
        {"PasswordInRefusalIsMasked",
         [](TFakePop3Script& s) { s.Replies["PASS"] = "-ERR Geheim is wrong\r\n"; }, kNoChange, nullptr,
         QStringLiteral("**** is wrong"), false},
    };
}

// gtest uses this overload when printing a parameter, so a failing case shows its name rather than
// raw struct bytes.
void PrintTo(const TFaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class Pop3Fault : public ::testing::TestWithParam<TFaultCase>
{
};

TEST_P(Pop3Fault, EndsWithItsErrorInTime)
{
    const TFaultCase& c = GetParam();
    TFakePop3Script script;
    // The case mutates the script before the server is built from it.
    c.script(script);
    TFakePop3Server server(script);
    const quint16 port = server.Start();
    // A port of 0 is taken as a failed start; ASSERT ends the case instead of connecting nowhere.
    ASSERT_NE(port, 0);

    TRecordingUiPort ui;
    TPop3Client client(ui);
    ConfigureForServer(client, port);
    // Applied after ConfigureForServer so a case's timeout, limit, TLS or auth choice overrides
    // the defaults.
    c.settings(client.Settings);
    QElapsedTimer timer;
    // The timer starts before Connect so the 4000 ms bound covers the connect and the command
    // together.
    timer.start();
    QString error;
    const bool connected = client.Connect(&error);
    if (!c.command) {
        EXPECT_FALSE(connected);
        EXPECT_EQ(error, c.error);
    } else {
        // ASSERT keeps the command from running on a client that never connected and prints the
        // connect error.
        ASSERT_TRUE(connected) << error.toStdString();
        const bool ok = c.command(client, &error);
        // Success is expected exactly when the case names no error text.
        EXPECT_EQ(ok, c.error.isEmpty());
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(client.Connected(), c.connectedAfterwards);
    EXPECT_LT(timer.elapsed(), 4000) << "no fault may wait for the read timeout of 5 s";
    // Disconnect runs before the scan so lines logged while disconnecting are checked too.
    client.Disconnect();
    // The password may appear neither in any UI log line nor in the final error;
    // PasswordInRefusalIsMasked has the server echo it and expects "****" in its place.
    for (const QString& line : ui.log + QStringList{error})
        EXPECT_FALSE(line.contains(QStringLiteral("Geheim"))) << line.toStdString();
}

// Each case's name becomes the test name suffix, e.g.
// Scripted/Pop3Fault.EndsWithItsErrorInTime/ErrAtStat.
INSTANTIATE_TEST_SUITE_P(Scripted, Pop3Fault, ::testing::ValuesIn(FaultCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pop3FakeServer, RepliesInSingleOctetsAreReadCorrectly)
{
    TFakePop3Script script;
    // The server sends its replies one octet at a time, so every line has to be assembled across
    // many reads.
    script.ByteByByte = true;
    TFakePop3Server server(script);
    TRecordingUiPort ui;
    TPop3Client client(ui);
    ConfigureForServer(client, server.Start());
    QString error;
    ASSERT_TRUE(client.Connect(&error)) << error.toStdString();
    QStringList lines;
    ASSERT_TRUE(client.Retrieve(2, &lines, &error)) << error.toStdString();
    // The ".." and "." entries are body content of message 2, so neither may be mistaken for the
    // end of the reply.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Subject: zwei"), QString(), QStringLiteral(".."),
                                  QStringLiteral("."), QStringLiteral("end")}));
    ASSERT_TRUE(client.Uidl(&lines, &error));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("1 uid-1"), QStringLiteral("2 uid-2")}));
    client.Disconnect();
    // Disconnect ends the session with QUIT, so it is the last command the server saw.
    EXPECT_EQ(server.Received().last(), QStringLiteral("QUIT"));
}

TEST(Pop3FakeServer, AbortEndsAWaitingCommandAtOnce)
{
    TFakePop3Script script;
    script.SilentCommand = "RETR";
    TFakePop3Server server(script);
    TRecordingUiPort ui;
    TPop3Client client(ui);
    ConfigureForServer(client, server.Start());
    // With 60 s of read timeout only Abort can end the silent RETR within the 100 ms checked
    // below.
    client.Settings.ReadTimeoutMs = 60000;
    QString error;
    ASSERT_TRUE(client.Connect(&error)) << error.toStdString();

    // "STOP" is pressed while RETR waits: the pump runs the click.
    QElapsedTimer sinceAbort;
    int pumps = 0;
    // onPump runs while the client waits; on the third pump the timer starts right before Abort,
    // so elapsed measures Abort to return.
    ui.onPump = [&] {
        if (++pumps == 3) {
            sinceAbort.start();
            client.Abort();
        }
    };
    QStringList lines;
    EXPECT_FALSE(client.Retrieve(1, &lines, &error));
    // Taken before any further work so only the return from the aborted Retrieve is timed.
    const qint64 elapsed = sinceAbort.elapsed();
    ui.onPump = nullptr;
    EXPECT_EQ(error, TransportText::Aborted());
    EXPECT_LT(elapsed, 100);
    EXPECT_FALSE(client.Connected());
    EXPECT_TRUE(ui.Saw(QStringLiteral("Verbindung getrennt 127.0.0.1:")));

    // The client connects again afterwards.
    ASSERT_TRUE(client.Connect(&error)) << error.toStdString();
    client.Disconnect();
}

TEST(Pop3FakeServer, WaitingPumpsTheEventLoopInShortSlices)
{
    TFakePop3Script script;
    script.SilentCommand = "STAT";
    TFakePop3Server server(script);
    TRecordingUiPort ui;
    TPop3Client client(ui);
    ConfigureForServer(client, server.Start());
    client.Settings.ReadTimeoutMs = 500;
    QString error;
    ASSERT_TRUE(client.Connect(&error));
    // The count after Connect is the baseline, so only pumps during the 500 ms wait are counted;
    // the silent STAT lets that wait run to its timeout.
    const int before = ui.pumpCount;
    EXPECT_FALSE(Stat(client, &error));
    // 500 ms in slices of at most 50 ms.
    EXPECT_GE(ui.pumpCount - before, 9);
}

TEST(Pop3FakeServer, ConnectionRefusedIsAConnectError)
{
    quint16 port = 0;
    {
        // The server lives only in this scope, so connecting to its port afterwards must be
        // refused.
        TFakePop3Server server{TFakePop3Script{}};
        port = server.Start();
    } // the port is free again
    TRecordingUiPort ui;
    TPop3Client client(ui);
    ConfigureForServer(client, port);
    QString error;
    EXPECT_FALSE(client.Connect(&error));
    EXPECT_EQ(error, QStringLiteral("Der Server hat die Verbindung abgelehnt."));
    // The connect attempt is logged before the refusal is reported.
    EXPECT_TRUE(ui.Saw(QStringLiteral("Verbinde 127.0.0.1:")));
}

} // namespace

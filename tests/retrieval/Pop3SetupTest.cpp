// SPDX-License-Identifier: GPL-3.0-or-later
#include "retrieval/Pop3Setup.h"

#include "FakePop3Server.h"
#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "core/PravonCore.h"
#include "retrieval/OnlineCheck.h"
#include "retrieval/Pop3Client.h"
#include "retrieval/TransportFake.h"

#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// "Auto", empty, non-numeric and out-of-range text ("0", "70000", "-1") fall back to 995 for
// ImplicitTls and 110 otherwise, StartTls included; a valid number, trimmed like " 2110 ", wins
// over the mode, so "995" with None gives 995.
TEST(Pop3Setup, PortMatrix)
{
    struct
    {
        const char* text;
        TSslType mode;
        quint16 port;
    } const cases[] = {
        {"Auto", TSslType::None, 110},        {"Auto", TSslType::ImplicitTls, 995},
        {"auto", TSslType::StartTls, 110},    {"", TSslType::ImplicitTls, 995},
        {"pop", TSslType::None, 110},         {"995", TSslType::None, 995},
        {" 2110 ", TSslType::StartTls, 2110}, {"0", TSslType::ImplicitTls, 995},
        {"70000", TSslType::None, 110},       {"-1", TSslType::None, 110},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolvePop3Port(QLatin1String(c.text), c.mode), c.port) << c.text;
}

TEST(Pop3Setup, ConnectTimeoutFromTheOption)
{
    // Seconds are trimmed and multiplied by 1000; unreadable or empty text gives 30000, and
    // "99999999" is capped at 86400000 ms, one day.
    EXPECT_EQ(Pop3ConnectTimeoutMs(QStringLiteral("60")), 60000);
    EXPECT_EQ(Pop3ConnectTimeoutMs(QStringLiteral(" 5 ")), 5000);
    EXPECT_EQ(Pop3ConnectTimeoutMs(QStringLiteral("zehn")), 30000);
    EXPECT_EQ(Pop3ConnectTimeoutMs(QString()), 30000);
    EXPECT_EQ(Pop3ConnectTimeoutMs(QStringLiteral("99999999")), 86400000);
}

TEST(Pop3Setup, NewUidlLines)
{
    const QStringList known = {QStringLiteral("1 aaa"), QStringLiteral("2 BBB"), QStringLiteral("3 ccc")};
    const QStringList listing = {QStringLiteral("1 aaa"), QStringLiteral("2 new-1"), QStringLiteral("3 bbb"),
                                 QStringLiteral("4 ccc"), QStringLiteral("5 new-2")};
    // A listing line is new when its UIDL matches no known UIDL regardless of case and message
    // number, so "3 bbb" matches the known "2 BBB" and only the two "new" lines stay.
    EXPECT_EQ(NewUidlLines(listing, known),
              (QStringList{QStringLiteral("2 new-1"), QStringLiteral("5 new-2")}));
    EXPECT_EQ(NewUidlLines(listing, {}), listing);
    EXPECT_TRUE(NewUidlLines({}, known).isEmpty());
    // Without regard to case also beyond ASCII; a line without blank has an empty UIDL.
    EXPECT_EQ(NewUidlLines({QStringLiteral("1 ÜID-ä"), QStringLiteral("2"), QStringLiteral("3 üid-ö")},
                           {QStringLiteral("7 üid-Ä"), QStringLiteral("8")}),
              QStringList{QStringLiteral("3 üid-ö")});
}

TEST(Pop3Setup, ForAccountAppliesTheAccountAndTheMatrix)
{
    TRecordingUiPort ui;
    TPravonCore core(ui);
    // The first account is a filler so the configured one is number 2.
    core.AddAccount();
    TAccount& account = core.AddAccount();
    account.Pop3Server = QStringLiteral(" pop.example.org ");
    account.Pop3Port = QStringLiteral("Auto");
    account.SSLType = TSslType::ImplicitTls;
    account.AuthType = TAuthType::Apop;
    account.Login = QStringLiteral("anna");
    account.Password = QStringLiteral("pw");
    // Set to a nonzero value so the reset to 0 after setup is visible.
    core.FErrorMark = 2;
    TPop3Options options;
    // "abc" is not a number, so the connect timeout falls back to 30000 ms as checked below.
    options.ConnectTimeoutText = QStringLiteral("abc");
    options.CaFile = QStringLiteral("/etc/extra-ca.pem");

    // Host comes back trimmed and "Auto" with ImplicitTls resolves to 995.
    ASSERT_TRUE(SetupPop3ForAccount(core, 2, true, options));
    const TPop3Client& client = *core.FPop3;
    EXPECT_EQ(core.FErrorMark, 0);
    EXPECT_EQ(client.AccountNumber, 2);
    EXPECT_EQ(client.Settings.Host, QStringLiteral("pop.example.org"));
    EXPECT_EQ(client.Settings.Port, 995);
    EXPECT_EQ(client.Settings.TlsMode, TSslType::ImplicitTls);
    EXPECT_EQ(client.Settings.AuthType, TAuthType::Apop);
    EXPECT_EQ(client.Settings.Login, QStringLiteral("anna"));
    EXPECT_EQ(client.Settings.Password, QStringLiteral("pw"));
    EXPECT_EQ(client.Settings.ConnectTimeoutMs, 30000);
    EXPECT_EQ(client.Settings.CaFile, QStringLiteral("/etc/extra-ca.pem"));
    // There is no account 3, so setup must fail.
    EXPECT_FALSE(SetupPop3ForAccount(core, 3, true, options));

    TPop3EditorFields fields;
    fields.Server = QStringLiteral("mail.example.net");
    fields.PortText = QStringLiteral("Auto");
    fields.SSLType = TSslType::StartTls;
    // Editor setup is tied to no account (AccountNumber 0), resolves "Auto" with StartTls to 110
    // and leaves the password empty since the fields set none.
    SetupPop3FromEditor(core, fields, options);
    EXPECT_EQ(client.AccountNumber, 0);
    EXPECT_EQ(client.Settings.Port, 110);
    EXPECT_EQ(client.Settings.TlsMode, TSslType::StartTls);
    EXPECT_TRUE(client.Settings.Password.isEmpty());
}

TEST(Pop3Setup, DisconnectFirstEndsTheOpenSession)
{
    TRecordingUiPort ui;
    TPravonCore core(ui);
    TAccount& account = core.AddAccount();
    account.Pop3Server = QStringLiteral("pop.example.org");
    auto transport = std::make_unique<TFakeTransport>();
    TFakeTransport& wire = *transport;
    core.FPop3 = std::make_unique<TPop3Client>(ui, std::move(transport));
    // The fake wire is scripted up to QUIT, so ScriptDone at the end is true only if a QUIT was
    // sent.
    wire.Send("+OK ready\r\n");
    wire.Expect("CAPA", "-ERR\r\n");
    wire.Expect("USER ", "+OK\r\n");
    wire.Expect("PASS ", "+OK\r\n");
    wire.Expect("QUIT", "+OK\r\n");
    QString error;
    ASSERT_TRUE(core.FPop3->Connect(&error)) << error.toStdString();

    // Setting up with false leaves the open session alone; with true it first ends the session,
    // which uses up the scripted QUIT.
    ASSERT_TRUE(SetupPop3ForAccount(core, 1, false, {}));
    EXPECT_TRUE(core.FPop3->Connected()) << "without the flag the session stays";
    ASSERT_TRUE(SetupPop3ForAccount(core, 1, true, {}));
    EXPECT_FALSE(core.FPop3->Connected());
    EXPECT_TRUE(wire.ScriptDone());
}

TEST(OnlineCheck, AlternatesBetweenTheTwoHosts)
{
    // One port is listening, the other belonged to a server closed at the end of its scope, so
    // only host 1 answers.
    QTcpServer open;
    ASSERT_TRUE(open.listen(QHostAddress::LocalHost, 0));
    quint16 closedPort = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        closedPort = closed.serverPort();
    }
    TOnlineCheckSettings settings;
    settings.Standard = true;
    settings.TestHost1 = QStringLiteral("127.0.0.1:%1").arg(open.serverPort());
    settings.TestHost2 = QStringLiteral("127.0.0.1:%1").arg(closedPort);
    settings.TimeoutMs = 5000;
    TOnlineCheck check;
    // Checks alternate starting with host 1: open, closed, open again, after which host 2 is next.
    EXPECT_EQ(check.NextHost(), 1);
    EXPECT_TRUE(check.IsOnline(settings, {}));
    EXPECT_FALSE(check.IsOnline(settings, {}));
    EXPECT_TRUE(check.IsOnline(settings, {}));
    EXPECT_EQ(check.NextHost(), 2);
}

TEST(OnlineCheck, ExtendedCheckWantsAnHttpAnswer)
{
    TFakePop3Script web;
    // The extended check expects an HTTP answer: the first host greets with an HTTP status line
    // and counts as online, while the scripted POP server on the second host is expected to count
    // as offline.
    web.Greeting = "HTTP/1.0 200 OK";
    TFakePop3Server webServer(web);
    TFakePop3Server popServer{TFakePop3Script{}};
    TOnlineCheckSettings settings;
    settings.Standard = false;
    settings.TestHost1 = QStringLiteral("127.0.0.1:%1").arg(webServer.Start());
    settings.TestHost2 = QStringLiteral("localhost:%1").arg(popServer.Start());
    settings.TimeoutMs = 5000;
    TOnlineCheck check;
    EXPECT_TRUE(check.IsOnline(settings, {}));
    EXPECT_FALSE(check.IsOnline(settings, {}));
}

} // namespace

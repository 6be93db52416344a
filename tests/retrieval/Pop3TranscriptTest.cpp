// SPDX-License-Identifier: GPL-3.0-or-later
// The client as transcripts on a fake transport: what goes on the wire for each login and command, and
// what never reaches a log.
#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "retrieval/Pop3Client.h"
#include "retrieval/TransportFake.h"

#include <gtest/gtest.h>

namespace {

// Fixture: a client that owns a fake transport, with raw access to that transport kept in `FWire`.
// Its defaults are host pop.example.org, port 110, login "tim" and a 16-character password that
// contains "tanstaaf" twice. Every line the client traces lands in `FTrace`.
class Pop3Transcript : public ::testing::Test
{
protected:
    Pop3Transcript()
    {
        auto transport = std::make_unique<TFakeTransport>();
        // The raw pointer must be taken before the move, because the `unique_ptr` is empty
        // afterwards. It stays valid for as long as `FClient` owns the transport.
        FWire = transport.get();
        FClient = std::make_unique<TPop3Client>(FPort, std::move(transport));
        FClient->Settings.Host = QStringLiteral("pop.example.org");
        FClient->Settings.Port = 110;
        FClient->Settings.Login = QStringLiteral("tim");
        FClient->Settings.Password = QStringLiteral("tanstaaftanstaaf");
        // The callback captures the fixture, so `FTrace` sees every traced line, including those
        // from copies of this callback handed to other clients.
        FClient->trace = [this](const QString& line) { FTrace.append(line); };
    }

    // Checks two separate things: that no written line differed from the script (mismatches are
    // joined with '|' in the failure message), and that every scripted step was consumed.
    void ExpectScriptDone()
    {
        EXPECT_TRUE(FWire->Mismatches.isEmpty()) << FWire->Mismatches.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(FWire->ScriptDone());
    }

    // Scans both the UI port log and the protocol trace, so a secret leaking through either path
    // fails the test.
    void ExpectNoSecret(const QString& secret)
    {
        for (const QString& line : FPort.log + FTrace)
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }

    TRecordingUiPort FPort;
    TFakeTransport* FWire = nullptr;
    std::unique_ptr<TPop3Client> FClient;
    QStringList FTrace;
};

// RFC 1939, section 7: the APOP example.
TEST_F(Pop3Transcript, ApopSendsTheLowerCaseMd5OfTimestampAndPassword)
{
    FClient->Settings.AuthType = TAuthType::Apop;
    FClient->Settings.Login = QStringLiteral("mrose");
    FClient->Settings.Password = QStringLiteral("tanstaaf");
    // The greeting carries the angle-bracketed timestamp that APOP hashes together with the
    // password.
    FWire->Send("+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>\r\n");
    // A negative CAPA reply does not stop the login; the client goes on to APOP.
    FWire->Expect("CAPA", "-ERR no CAPA\r\n");
    // The digest must be lowercase hex. An uppercase digest would not match this scripted line and
    // would be recorded as a mismatch.
    FWire->Expect("APOP mrose c4cc0c11394864a8b263fe276efa78ac", "+OK maildrop has 1 message\r\n");
    QString error;
    ASSERT_TRUE(FClient->Connect(&error)) << error.toStdString();
    ExpectScriptDone();
    // The stored timestamp keeps its angle brackets, because they are part of the hashed input.
    EXPECT_EQ(FClient->ApopTimestamp(), QByteArray("<1896.697170952@dbc.mtview.ca.us>"));
    // The trace shows the command with the digest replaced by "****".
    EXPECT_TRUE(FTrace.contains(QStringLiteral("C: APOP mrose ****")));
    ExpectNoSecret(QStringLiteral("c4cc0c11394864a8b263fe276efa78ac"));
}

// Without a timestamp in the greeting, APOP is never sent. The only lines on the wire are CAPA and
// the closing QUIT.
TEST_F(Pop3Transcript, ApopWithoutTimestampFailsBeforeSendingAnything)
{
    FClient->Settings.AuthType = TAuthType::Apop;
    FWire->Send("+OK POP3 server ready\r\n");
    FWire->Expect("CAPA", "+OK\r\nUSER\r\n.\r\n");
    FWire->Expect("QUIT", "+OK\r\n");
    QString error;
    EXPECT_FALSE(FClient->Connect(&error));
    EXPECT_EQ(error, QStringLiteral("Server do not support APOP (no timestamp)"));
    ExpectScriptDone();
}

// One SASL run. `clientMechanisms` limits what the client may choose, and `exchange` lists, in
// order, each line the client must write and the reply it gets.
struct TSaslCase
{
    const char* name;
    QList<QByteArray> clientMechanisms;
    QList<std::pair<QByteArray, QByteArray>> exchange; // client line, server reply
};

// RFC 2195 gives the CRAM-MD5 example; the CRAM-SHA1 digest is HMAC-SHA1 of the same challenge.
const TSaslCase kSaslCases[] = {
    {"PLAIN", {"PLAIN"}, {{"AUTH PLAIN", "+ \r\n"}, {"AHRpbQB0YW5zdGFhZnRhbnN0YWFm", "+OK\r\n"}}},
    {"LOGIN",
     {"LOGIN"},
     {{"AUTH LOGIN", "+ VXNlcm5hbWU6\r\n"},
      {"dGlt", "+ UGFzc3dvcmQ6\r\n"},
      {"dGFuc3RhYWZ0YW5zdGFhZg==", "+OK\r\n"}}},
    {"CRAM-MD5",
     {"CRAM-MD5"},
     {{"AUTH CRAM-MD5", "+ PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+\r\n"},
      {"dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw", "+OK\r\n"}}},
    {"CRAM-SHA1",
     {"CRAM-SHA1"},
     {{"AUTH CRAM-SHA1", "+ PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+\r\n"},
      {QByteArray("tim 8cb10ed0a8b764ab0e05125dd6eaa295f19b5943").toBase64(), "+OK\r\n"}}},
    {"ANONYMOUS", {"ANONYMOUS"}, {{"AUTH ANONYMOUS", "+ \r\n"}, {"dGlt", "+OK\r\n"}}},
    {"EXTERNAL", {"EXTERNAL"}, {{"AUTH EXTERNAL", "+ \r\n"}, {"", "+OK\r\n"}}},
};

// Each case gets its own client and fake wire, and `FWire` is pointed at that wire so
// `ExpectScriptDone` checks this case. The copied trace callback still feeds the fixture's
// `FTrace`, so the checks after the loop cover all six runs.
TEST_F(Pop3Transcript, SaslMechanisms)
{
    for (const TSaslCase& c : kSaslCases) {
        auto transport = std::make_unique<TFakeTransport>();
        FWire = transport.get();
        TPop3Client client(FPort, std::move(transport));
        // The settings are copied from the fixture client, so login and password match the
        // expected base64 lines.
        client.Settings = FClient->Settings;
        client.Settings.AuthType = TAuthType::Sasl;
        // The server below offers all six mechanisms, and each case allows the client just one.
        // That forces the named mechanism to be used.
        client.Settings.SaslMechanisms = c.clientMechanisms;
        client.trace = FClient->trace;
        FWire->Send("+OK ready\r\n");
        FWire->Expect("CAPA", "+OK\r\nSASL PLAIN LOGIN CRAM-MD5 CRAM-SHA1 ANONYMOUS EXTERNAL\r\n.\r\n");
        for (const auto& [line, reply] : c.exchange)
            FWire->Expect(line, reply);
        QString error;
        EXPECT_TRUE(client.Connect(&error)) << c.name << ": " << error.toStdString();
        ExpectScriptDone();
    }
    // No response of the exchange is traced, nor the password anywhere.
    EXPECT_TRUE(FTrace.filter(QStringLiteral("dGlt")).isEmpty());
    // Matches a substring of the 16-character password, so a leak of either half is caught.
    ExpectNoSecret(QStringLiteral("tanstaaf"));
}

// First run: the server offers only mechanisms the client cannot use. `Connect` fails with a fixed
// message and still sends QUIT.
TEST_F(Pop3Transcript, SaslFailures)
{
    FClient->Settings.AuthType = TAuthType::Sasl;
    FWire->Send("+OK ready\r\n");
    FWire->Expect("CAPA", "+OK\r\nSASL GSSAPI DIGEST-MD5\r\n.\r\n");
    FWire->Expect("QUIT", "+OK\r\n");
    QString error;
    EXPECT_FALSE(FClient->Connect(&error));
    EXPECT_EQ(error, QStringLiteral("Doesn't support AUTH or the specified SASL handlers!!"));
    ExpectScriptDone();

    // A challenge that is no base64 is cancelled with "*"; the server's refusal is the error.
    FWire->Send("+OK ready\r\n");
    // The same client and wire are reused. A fresh greeting is queued, so the second `Connect`
    // starts a new session on the same transport.
    FWire->Expect("CAPA", "+OK\r\nSASL CRAM-MD5\r\n.\r\n");
    // "!!!" is not valid base64, so the client cannot answer this challenge.
    FWire->Expect("AUTH CRAM-MD5", "+ !!!\r\n");
    FWire->Expect("*", "-ERR [AUTH] cancelled\r\n");
    FWire->Expect("QUIT", "+OK\r\n");
    EXPECT_FALSE(FClient->Connect(&error));
    // The error is the server's reply text without the "-ERR" status.
    EXPECT_EQ(error, QStringLiteral("[AUTH] cancelled"));
    ExpectScriptDone();
}

// `Choose(server list, client list)` returns the server mechanism the client ranks highest, or an
// empty array when none match.
TEST(Pop3Sasl, PreferenceOrder)
{
    const QList<QByteArray> all = Pop3Sasl::ClientMechanisms();
    // PLAIN wins over CRAM-MD5 and LOGIN.
    EXPECT_EQ(Pop3Sasl::Choose({"CRAM-MD5", "LOGIN", "PLAIN"}, all), QByteArray("PLAIN"));
    // CRAM-MD5 is chosen over the lowercase "cram-sha1" entry, even though CRAM-SHA1 is a
    // supported mechanism (see the OTP/SKEY case below).
    EXPECT_EQ(Pop3Sasl::Choose({"cram-sha1", "CRAM-MD5"}, all), QByteArray("CRAM-MD5"));
    // EXTERNAL is preferred over ANONYMOUS.
    EXPECT_EQ(Pop3Sasl::Choose({"ANONYMOUS", "EXTERNAL"}, all), QByteArray("EXTERNAL"));
    EXPECT_EQ(Pop3Sasl::Choose({"OTP", "SKEY", "CRAM-SHA1"}, all), QByteArray("CRAM-SHA1"));
    // PLAIN ranks higher in general, but it is missing from the client list passed here, so LOGIN
    // is returned.
    EXPECT_EQ(Pop3Sasl::Choose({"PLAIN", "LOGIN"}, {"LOGIN"}), QByteArray("LOGIN"));
    // No shared mechanism, or an empty server list, gives an empty result. `Connect` reports that
    // as the SaslFailures error above.
    EXPECT_EQ(Pop3Sasl::Choose({"GSSAPI"}, all), QByteArray());
    EXPECT_EQ(Pop3Sasl::Choose({}, all), QByteArray());
}

TEST_F(Pop3Transcript, StartTlsAsksForCapabilitiesAgainAndShowsTheIndicator)
{
    FClient->Settings.TlsMode = TSslType::StartTls;
    FWire->Send("+OK ready\r\n");
    // Only the first CAPA advertises STLS.
    FWire->Expect("CAPA", "+OK\r\nSTLS\r\nUSER\r\n.\r\n");
    FWire->Expect("STLS", "+OK begin\r\n");
    // After the handshake, CAPA is asked again. The second list has no STLS, so the client goes
    // straight to USER/PASS.
    FWire->Expect("CAPA", "+OK\r\nUSER\r\n.\r\n");
    FWire->Expect("USER tim", "+OK\r\n");
    FWire->Expect("PASS tanstaaftanstaaf", "+OK\r\n");
    FWire->Expect("QUIT", "+OK\r\n");
    QString error;
    ASSERT_TRUE(FClient->Connect(&error)) << error.toStdString();
    // The fake counts TLS handshakes; exactly one must happen, started by STLS.
    EXPECT_EQ(FWire->TlsHandshakes, 1);
    EXPECT_TRUE(FTrace.contains(QStringLiteral("C: PASS ****")));
    FClient->Disconnect();
    ExpectScriptDone();
    // The port logs "encrypted: 1" when TLS starts and "encrypted: 0" when the connection is
    // closed, in that order.
    EXPECT_EQ(FPort.log.filter(QStringLiteral("encrypted:")),
              (QStringList{QStringLiteral("encrypted: 1"), QStringLiteral("encrypted: 0")}));
    EXPECT_TRUE(
        FPort.Saw(QStringLiteral("logbook: 0 SSL negotiation finished successfully pop.example.org:110")));
    // The disconnect logbook entry ends with the server's reply to QUIT.
    EXPECT_TRUE(FPort.Saw(QStringLiteral("logbook: 0 Trenne Verbindung pop.example.org:110 +OK")));
    ExpectNoSecret(QStringLiteral("tanstaaf"));
}

TEST_F(Pop3Transcript, ImplicitTlsHandshakesBeforeTheGreetingAndNeverSendsStls)
{
    FClient->Settings.TlsMode = TSslType::ImplicitTls;
    FClient->Settings.Port = 995;
    FWire->Send("+OK ready\r\n");
    // STLS is advertised, but the script has no STLS step, so sending it would be recorded as a
    // mismatch.
    FWire->Expect("CAPA", "+OK\r\nSTLS\r\n.\r\n");
    FWire->Expect("USER tim", "+OK\r\n");
    FWire->Expect("PASS tanstaaftanstaaf", "+OK\r\n");
    QString error;
    ASSERT_TRUE(FClient->Connect(&error)) << error.toStdString();
    EXPECT_EQ(FWire->TlsHandshakes, 1);
    // The fake records the port that was dialed, which comes from `Settings.Port`.
    EXPECT_EQ(FWire->Port, 995);
    ExpectScriptDone();

    // A failed handshake is a connect failure that never reaches the greeting.
    FWire->TlsError = QStringLiteral("Das Zertifikat des Servers wurde abgelehnt: Hostname mismatch");
    FWire->Send("+OK ready\r\n");
    EXPECT_FALSE(FClient->Connect(&error));
    EXPECT_EQ(error, FWire->TlsError);
    EXPECT_FALSE(FClient->Connected());
}

TEST_F(Pop3Transcript, CommandsAndTheirResults)
{
    FWire->Send("+OK ready\r\n");
    // A negative CAPA means no capabilities, so the login uses USER and PASS.
    FWire->Expect("CAPA", "-ERR\r\n");
    FWire->Expect("USER tim", "+OK\r\n");
    FWire->Expect("PASS tanstaaftanstaaf", "+OK\r\n");
    // Count and size are taken from the first two numbers; the trailing words are ignored.
    FWire->Expect("STAT", "+OK 2 320 extra words\r\n");
    // A multi-line reply ends at the lone "." line. Neither the status line nor the terminator is
    // returned.
    FWire->Expect("LIST", "+OK\r\n1 120\r\n2 200\r\n.\r\n");
    FWire->Expect("UIDL", "+OK\r\n1 AbC\r\n2 xyz\r\n.\r\n");
    // The leading dot of "..dot" is removed, and the blank line is kept as an empty entry.
    FWire->Expect("TOP 2 100", "+OK\r\nSubject: s\r\n\r\n..dot\r\n.\r\n");
    // The first header is "ä" in UTF-8 and the second is "ä" as a single Windows-1252 byte.
    // Decoding per line makes both come out as "ä".
    FWire->Expect("RETR 1", "+OK\r\nA: \xc3\xa4\r\nB: \xe4\r\n.\r\n");
    FWire->Expect("DELE 1", "-ERR message 1 already deleted\r\n");
    FWire->Expect("QUIT", "+OK\r\n");
    FWire->ChunkSize = 3;
    QString error;
    ASSERT_TRUE(FClient->Connect(&error)) << error.toStdString();
    int count = 0;
    qint64 size = 0;
    ASSERT_TRUE(FClient->Stat(&count, &size, &error));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(size, 320);
    QStringList lines;
    ASSERT_TRUE(FClient->List(&lines, &error));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("1 120"), QStringLiteral("2 200")}));
    ASSERT_TRUE(FClient->Uidl(&lines, &error));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("1 AbC"), QStringLiteral("2 xyz")}));
    ASSERT_TRUE(FClient->Top(2, 100, &lines, &error));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Subject: s"), QString(), QStringLiteral(".dot")}));
    // UTF-8 lines stay UTF-8; other octets are read as Windows-1252.
    ASSERT_TRUE(FClient->Retrieve(1, &lines, &error));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("A: ä"), QStringLiteral("B: ä")}));
    // A negative reply makes the command fail with the reply text as the error. `LastReplyCode`
    // keeps the status, and the connection stays open.
    EXPECT_FALSE(FClient->Delete(1, &error));
    EXPECT_EQ(error, QStringLiteral("message 1 already deleted"));
    EXPECT_EQ(FClient->LastReplyCode(), QStringLiteral("-ERR"));
    EXPECT_TRUE(FClient->Connected());
    FClient->Disconnect();
    ExpectScriptDone();
}

TEST_F(Pop3Transcript, StatReplyWithoutNumbersIsAnError)
{
    FWire->Send("+OK ready\r\n");
    FWire->Expect("CAPA", "-ERR\r\n");
    FWire->Expect("USER tim", "+OK\r\n");
    FWire->Expect("PASS tanstaaftanstaaf", "+OK\r\n");
    // The reply is positive, but it carries no numbers to parse.
    FWire->Expect("STAT", "+OK lots\r\n");
    QString error;
    ASSERT_TRUE(FClient->Connect(&error));
    int count = 0;
    qint64 size = 0;
    EXPECT_FALSE(FClient->Stat(&count, &size, &error));
    // The error quotes the unparsable reply text.
    EXPECT_EQ(error, QStringLiteral("Ungültige Antwort des Servers auf STAT: lots"));
}

TEST_F(Pop3Transcript, PasswordEchoedByTheServerIsMasked)
{
    FWire->Send("+OK ready\r\n");
    FWire->Expect("CAPA", "-ERR\r\n");
    FWire->Expect("USER tim", "+OK\r\n");
    // The server echoes the password inside its refusal.
    FWire->Expect("PASS tanstaaftanstaaf", "-ERR bad password tanstaaftanstaaf for tim\r\n");
    FWire->Expect("QUIT", "+OK\r\n");
    QString error;
    EXPECT_FALSE(FClient->Connect(&error));
    // The echoed password is replaced by "****" both in the returned error and in `LastReplyText`.
    EXPECT_EQ(error, QStringLiteral("bad password **** for tim"));
    EXPECT_EQ(FClient->LastReplyText(), QStringLiteral("bad password **** for tim"));
    ExpectNoSecret(QStringLiteral("tanstaaf"));
}

TEST_F(Pop3Transcript, GreetingMustBePositive)
{
    // A negative greeting ends `Connect` at once with the greeting's text as the error.
    FWire->Send("-ERR too many connections\r\n");
    QString error;
    EXPECT_FALSE(FClient->Connect(&error));
    EXPECT_EQ(error, QStringLiteral("too many connections"));
    // Nothing at all is written, not even QUIT.
    EXPECT_TRUE(FWire->Written.isEmpty());
}

} // namespace

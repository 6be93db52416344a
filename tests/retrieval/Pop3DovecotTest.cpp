// SPDX-License-Identifier: GPL-3.0-or-later
// The client against a real dovecot on loopback: every TLS mode with every login, the commands the check
// cycle uses, certificate checks and deletion.
#include "Dovecot.h"
#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "retrieval/Pop3Client.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// Reads a fixture from the pop3 test data directory; a file that cannot be opened yields an empty
// array, so the failure shows up later as a mismatch and not here.
QByteArray Fixture(const char* name)
{
    QFile file(QStringLiteral(PRAVON_TEST_DATA_DIR "/pop3/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Splits on LF only, so any CR stays on its line; the empty piece after a final newline is
// dropped, e.g. "a\nb\n" gives {"a", "b"}, the form the client's Retrieve and Top output is
// compared with.
QStringList Lines(const QByteArray& message)
{
    QStringList lines = QString::fromUtf8(message).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Order is mailbox order: message number n is entry n-1, which the Top, Retrieve and Delete checks
// below rely on.
const char* const kMessages[] = {"dot-stuffed-lines.eml", "150-body-lines.eml", "short.eml"};

class DovecotTest : public ::testing::Test
{
protected:
    // The mailbox is filled before each test with the three fixtures in kMessages order; the clock
    // starts last, so trace timestamps count from the test's own start.
    void SetUp() override
    {
        QString reason;
        FServer = TDovecot::Shared(&reason);
        if (!FServer)
            GTEST_SKIP() << reason.toStdString();
        for (const char* name : kMessages)
            FMessages.append(Fixture(name));
        QString error;
        ASSERT_TRUE(FServer->FillMailbox(QStringLiteral("bob"), FMessages, &error)) << error.toStdString();
        FClock.start();
    }

    // ImplicitTls alone goes to the TLS port; None and StartTls share the plain port. Each trace
    // line is prefixed with the elapsed milliseconds, right-aligned in six columns.
    void Configure(TPop3Client& client, TSslType mode, TAuthType auth)
    {
        client.Settings.Host = QStringLiteral("localhost");
        client.Settings.Port = mode == TSslType::ImplicitTls ? FServer->TlsPort() : FServer->PlainPort();
        client.Settings.TlsMode = mode;
        client.Settings.AuthType = auth;
        client.Settings.Login = QStringLiteral("bob");
        client.Settings.Password = TDovecot::Password();
        client.Settings.CaFile = FServer->CaFile();
        client.Settings.ConnectTimeoutMs = 20000;
        client.Settings.ReadTimeoutMs = 20000;
        client.trace = [this](const QString& line) {
            FTrace.append(QStringLiteral("%1 ").arg(FClock.elapsed(), 6) + line);
        };
    }

    // The trace is printed only on failure or when PRAVON_POP3_TRACE is set, keeping passing runs
    // quiet.
    void TearDown() override
    {
        if (HasFailure() || qEnvironmentVariableIsSet("PRAVON_POP3_TRACE"))
            std::cout << FTrace.join(QLatin1Char('\n')).toStdString() << std::endl;
    }

    // Matches by suffix, so a traced line such as "  1234 C: USER bob" counts as Sent("USER bob");
    // lines without the "C: " marker never match.
    bool Sent(const QString& line) const
    {
        for (const QString& traced : FTrace) {
            if (traced.endsWith(QStringLiteral("C: ") + line))
                return true;
        }
        return false;
    }

    // Checks both the UI port's log and the protocol trace for the configured password.
    void ExpectNoPassword()
    {
        for (const QString& line : FPort.log + FTrace)
            EXPECT_FALSE(line.contains(TDovecot::Password())) << line.toStdString();
    }

    TDovecot* FServer = nullptr;
    QList<QByteArray> FMessages;
    TRecordingUiPort FPort;
    QStringList FTrace;
    QElapsedTimer FClock;
};

struct TLogin
{
    const char* name;
    TAuthType auth;
    const char* sasl; // the one mechanism the client offers, for SASL; nullptr: all
};

// Covers each auth type; SaslAnyMechanism leaves the client's mechanism list as configured, so it
// shows which mechanism the client picks on its own.
const TLogin kLogins[] = {
    {"UserPass", TAuthType::UserPass, nullptr},   {"Apop", TAuthType::Apop, nullptr},
    {"SaslPlain", TAuthType::Sasl, "PLAIN"},      {"SaslLogin", TAuthType::Sasl, "LOGIN"},
    {"SaslCramMd5", TAuthType::Sasl, "CRAM-MD5"}, {"SaslAnyMechanism", TAuthType::Sasl, nullptr},
};

struct TModeCase
{
    const char* name;
    TSslType mode;
};

void PrintTo(const TModeCase& c, std::ostream* os)
{
    *os << c.name;
}

// One TLS mode per test (each test is a process with its own dovecot), every login in it.
class DovecotLogin : public DovecotTest, public ::testing::WithParamInterface<TModeCase>
{
protected:
    // Log and trace are cleared per login, so Sent, Saw and the last "encrypted:" entry below
    // describe this login only; a fresh client per login also means a fresh connection.
    void ReadMailbox(TSslType mode, const TLogin& login)
    {
        FPort.log.clear();
        FTrace.clear();
        TPop3Client client(FPort);
        Configure(client, mode, login.auth);
        if (login.sasl)
            client.Settings.SaslMechanisms = {login.sasl};
        QString error;
        ASSERT_TRUE(client.Connect(&error)) << error.toStdString() << "\n"
                                            << FTrace.join(QLatin1Char('\n')).toStdString();
        if (login.auth == TAuthType::Sasl) {
            // Offered everything, the client takes PLAIN, the first of its order that dovecot knows.
            EXPECT_TRUE(Sent(QStringLiteral("AUTH ") + QLatin1String(login.sasl ? login.sasl : "PLAIN")));
        }
        EXPECT_EQ(FPort.Saw(QStringLiteral("encrypted: 1")), mode != TSslType::None);

        int count = 0;
        qint64 size = 0;
        ASSERT_TRUE(client.Stat(&count, &size, &error)) << error.toStdString();
        EXPECT_EQ(count, 3);

        QStringList list;
        ASSERT_TRUE(client.List(&list, &error)) << error.toStdString();
        ASSERT_EQ(list.size(), 3);
        qint64 listed = 0;
        // With CR LF counted, a fixture of 100 octets in 5 lines is listed as 105; the loop also
        // checks that entries come back numbered 1 to 3 in order.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(list[i].startsWith(QString::number(i + 1) + QLatin1Char(' ')))
                << list[i].toStdString();
            // The server counts CR LF line ends.
            EXPECT_EQ(list[i].section(QLatin1Char(' '), 1).toLongLong(),
                      FMessages[i].size() + FMessages[i].count('\n'));
            listed += list[i].section(QLatin1Char(' '), 1).toLongLong();
        }
        // STAT's total must equal the sum of the LIST sizes.
        EXPECT_EQ(size, listed);

        QStringList uidl;
        ASSERT_TRUE(client.Uidl(&uidl, &error)) << error.toStdString();
        EXPECT_EQ(uidl, (QStringList{QStringLiteral("1 ") + TDovecot::MessageUidl(1),
                                     QStringLiteral("2 ") + TDovecot::MessageUidl(2),
                                     QStringLiteral("3 ") + TDovecot::MessageUidl(3)}));

        QStringList top;
        ASSERT_TRUE(client.Top(2, 100, &top, &error)) << error.toStdString();
        // TOP returns the header, the empty line and then 100 body lines, so the fixture's header
        // plus its empty line take the first five lines of the expected list.
        EXPECT_EQ(top, Lines(FMessages[1]).mid(0, 5 + 100));

        QStringList dotted;
        // The dot-stuffed fixture must come back exactly as in the file, i.e. with the stuffing
        // removed by the client.
        ASSERT_TRUE(client.Retrieve(1, &dotted, &error)) << error.toStdString();
        EXPECT_EQ(dotted, Lines(FMessages[0]));
        QStringList umlauts;
        ASSERT_TRUE(client.Retrieve(3, &umlauts, &error)) << error.toStdString();
        EXPECT_EQ(umlauts, Lines(FMessages[2]));

        client.Disconnect();
        EXPECT_FALSE(client.Connected());
        // After Disconnect the last encryption report must be 0, which only a TLS session can have
        // reported.
        if (mode != TSslType::None) {
            EXPECT_EQ(FPort.log.filter(QStringLiteral("encrypted:")).last(), QStringLiteral("encrypted: 0"));
        }
        const QString endpoint = QStringLiteral(" localhost:%1").arg(client.Settings.Port);
        EXPECT_TRUE(FPort.Saw(QStringLiteral("Verbunden") + endpoint));
        EXPECT_TRUE(FPort.Saw(QStringLiteral("Angemeldet") + endpoint + QStringLiteral(" +OK")));
        EXPECT_EQ(FPort.Saw(QStringLiteral("SSL negotiation finished successfully")), mode != TSslType::None);
        ExpectNoPassword();
    }
};

TEST_P(DovecotLogin, EveryLoginReadsTheMailboxLikeTheCheckDoes)
{
    for (const TLogin& login : kLogins) {
        SCOPED_TRACE(login.name);
        ReadMailbox(GetParam().mode, login);
    }
}

// The lambda names each instance after its mode, e.g.
// Matrix/DovecotLogin.EveryLoginReadsTheMailboxLikeTheCheckDoes/Tls.
INSTANTIATE_TEST_SUITE_P(Matrix, DovecotLogin,
                         ::testing::Values(TModeCase{"Plain", TSslType::None},
                                           TModeCase{"Tls", TSslType::ImplicitTls},
                                           TModeCase{"StartTls", TSslType::StartTls}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DovecotTest, WrongPasswordFailsWithTheServersTextAndNeverShowsThePassword)
{
    // A fresh client per auth type, each against the plain port; the failure must carry dovecot's
    // own text and leave the last reply code at -ERR.
    for (const TAuthType auth : {TAuthType::UserPass, TAuthType::Apop, TAuthType::Sasl}) {
        TPop3Client client(FPort);
        Configure(client, TSslType::None, auth);
        client.Settings.Password = QStringLiteral("falsch-Geheim-42!");
        QString error;
        EXPECT_FALSE(client.Connect(&error));
        EXPECT_TRUE(error.contains(QStringLiteral("Authentication failed"))) << error.toStdString();
        EXPECT_FALSE(client.Connected());
        EXPECT_EQ(client.LastReplyCode(), QStringLiteral("-ERR"));
        // The substring "falsch" stands for the wrong password; it must not appear in the log, the
        // trace or the error text itself.
        for (const QString& line : FPort.log + FTrace + QStringList{error})
            EXPECT_FALSE(line.contains(QStringLiteral("falsch"))) << line.toStdString();
    }
}

TEST_F(DovecotTest, CertificateForAnotherHostIsRefused)
{
    // The server certificate names "localhost" only; 127.0.0.1 is checked as an address.
    for (const TSslType mode : {TSslType::ImplicitTls, TSslType::StartTls}) {
        TPop3Client client(FPort);
        Configure(client, mode, TAuthType::UserPass);
        client.Settings.Host = QStringLiteral("127.0.0.1");
        QString error;
        EXPECT_FALSE(client.Connect(&error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Das Zertifikat des Servers wurde abgelehnt: ")))
            << error.toStdString();
        EXPECT_FALSE(client.Connected());
        // No USER in the trace means the refusal came before any login attempt, for StartTls as
        // well.
        EXPECT_FALSE(Sent(QStringLiteral("USER bob"))) << "logged in over an untrusted channel";
    }
    // Checked over both modes at once: no session ever reported encryption as established.
    EXPECT_FALSE(FPort.Saw(QStringLiteral("encrypted: 1")));
}

// One client through three steps: no CA fails, the CA given only via PRAVON_CA_FILE succeeds, and
// an unreadable CA file gives its own error instead of a certificate refusal.
TEST_F(DovecotTest, UnknownCaIsRefusedUnlessTrustedByFileOrEnvironment)
{
    TPop3Client client(FPort);
    Configure(client, TSslType::ImplicitTls, TAuthType::UserPass);
    client.Settings.CaFile.clear();
    QString error;
    EXPECT_FALSE(client.Connect(&error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Das Zertifikat des Servers wurde abgelehnt: ")))
        << error.toStdString();

    qputenv("PRAVON_CA_FILE", QFile::encodeName(FServer->CaFile()));
    const bool viaEnvironment = client.Connect(&error);
    // Unset right away so later connections in this and following tests do not pick up the
    // variable.
    qunsetenv("PRAVON_CA_FILE");
    EXPECT_TRUE(viaEnvironment) << error.toStdString();
    client.Disconnect();

    client.Settings.CaFile = QStringLiteral("/nonexistent/ca.pem");
    EXPECT_FALSE(client.Connect(&error));
    EXPECT_EQ(error, QStringLiteral("Die Zertifikatsdatei /nonexistent/ca.pem kann nicht gelesen werden."));
}

TEST_F(DovecotTest, DeletionTakesEffectAfterQuit)
{
    TPop3Client client(FPort);
    Configure(client, TSslType::None, TAuthType::UserPass);
    QString error;
    ASSERT_TRUE(client.Connect(&error)) << error.toStdString();
    ASSERT_TRUE(client.Delete(2, &error)) << error.toStdString();
    // The second deletion of the same number is refused by the server, yet the session must stay
    // open.
    EXPECT_FALSE(client.Delete(2, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(client.Connected()) << "a refused command keeps the session";
    client.Disconnect();

    // After the QUIT in Disconnect the deletion is final and numbering is compacted: the former
    // message 3 is now listed as number 2.
    ASSERT_TRUE(client.Connect(&error)) << error.toStdString();
    QStringList uidl;
    ASSERT_TRUE(client.Uidl(&uidl, &error));
    EXPECT_EQ(uidl, (QStringList{QStringLiteral("1 ") + TDovecot::MessageUidl(1),
                                 QStringLiteral("2 ") + TDovecot::MessageUidl(3)}));
    client.Disconnect();
}

TEST_F(DovecotTest, CommandsOnAClosedSessionFailCleanly)
{
    TPop3Client client(FPort);
    Configure(client, TSslType::None, TAuthType::UserPass);
    int count = 0;
    qint64 size = 0;
    QString error;
    // Before any Connect every command fails with the no-connection text.
    EXPECT_FALSE(client.Stat(&count, &size, &error));
    EXPECT_EQ(error, QStringLiteral("Keine Verbindung zum Server."));
    // A connect failure to a closed port must fail with some error text, and Disconnect afterwards
    // must be harmless.
    client.Settings.Port = 1; // nothing listens there
    EXPECT_FALSE(client.Connect(&error));
    EXPECT_FALSE(error.isEmpty());
    client.Disconnect(); // no effect, no crash
}

} // namespace

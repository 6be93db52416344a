// SPDX-License-Identifier: GPL-3.0-or-later
// The bounce: MX lookup at a DNS stub, the report built by GMime, delivery by SMTP to scripted loopback
// servers and to a real one (aiosmtpd), the retry counts, the refusals and the warning before the first use.
#include "mailview/Bounce.h"

#include "DnsStub.h"
#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "SmtpStub.h"
#include "TempDir.h"
#include "core/PravonCore.h"
#include "mailview/BounceReport.h"
#include "mime/MimeDecoder.h"
#include "mime/MimeGlib.h"
#include "platform/DnsResolver.h"
#include "platform/SmtpDelivery.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kDomain = QStringLiteral("example.net");
const QString kSender = QStringLiteral("spammer@example.net");
const QString kHostA = QStringLiteral("mx-a.example.net");
const QString kHostB = QStringLiteral("mx-b.example.net");

// Runs pending events once; it is handed to the resolver and to DeliverSmtp as their event
// callback.
void Pump()
{
    QCoreApplication::processEvents();
}

QStringList Lines(const QString& header)
{
    // The header, a blank line and a one-line body, split at CRLF. For example, "A: b" gives {"A:
    // b", "", "Günstige Uhren!", ""}.
    return (header + QStringLiteral("\r\n\r\nGünstige Uhren!\r\n")).split(QStringLiteral("\r\n"));
}

// Unstuffs what the server received: a line starting with ".." lost its first dot on the way.
QByteArray Unstuffed(const QByteArray& data)
{
    QByteArray out;
    // Splitting at LF leaves the CR on each piece, so the dot test still sees the line start; for
    // example, "...zwei\r" becomes "..zwei\r".
    for (const QByteArray& line : data.split('\n')) {
        if (line.startsWith(".."))
            out += line.mid(1);
        else
            out += line;
        out += '\n';
    }
    // Drops the LF added after the last piece, which split made from the text after the final LF.
    out.chop(1);
    return out;
}

// A core on a recording UI port, with the DNS stub set as its bounce DNS server, and a bouncer
// with short DNS and SMTP timeouts.
class BounceTest : public ::testing::Test
{
protected:
    BounceTest()
    {
        core.Options.BounceDnsServer = dns.ServerText();
        // The warning before a first bounce is off; the tests that check it switch it on
        // themselves.
        core.Options.ShowMessage[kBounceWarningSwitch] = false;
        // A fixed clock, so the report's Date header is the same on every run.
        core.Clock = [] { return QDateTime(QDate(2026, 12, 14), QTime(9, 5, 3), QTimeZone(3600)); };
        core.AddAccount().AccountName = QStringLiteral("Konto");
        bouncer.DnsTimeoutMs = 2000;
        bouncer.Smtp.HeloName = QStringLiteral("pravon.test");
        bouncer.Smtp.ConnectTimeoutMs = 2000;
        bouncer.Smtp.TimeoutMs = 5000;
        // Address records for both exchangers. Which one is tried first comes from the MX
        // preferences set in StartExchangers.
        dns.Answer(kHostA, {QStringLiteral("127.0.0.2")});
        dns.Answer(kHostB, {QStringLiteral("127.0.0.3")});
    }

    // The spam message as the check captured it; returns its 1-based position.
    int AddSpam(const QString& extraHeader = {},
                const QString& from = QStringLiteral("Angebot <spammer@example.net>"))
    {
        // The From can be overridden to test senders that must not be answered; extraHeader goes
        // after Message-ID.
        QString header = QStringLiteral("From: ") + from +
                         QStringLiteral("\r\nTo: Bob Beispiel <bob@example.org>\r\nSubject: Uhren\r\n"
                                        "Message-ID: <spam-1@example.net>");
        if (!extraHeader.isEmpty())
            header += QStringLiteral("\r\n") + extraHeader;
        TAccount& account = *core.AccountByNumber(1);
        // The uid counts up from the list size, so the first message of an empty list is "uid-1",
        // the uid some tests pass to BounceMessage.
        TMailInformation mail(Lines(header), QStringLiteral("uid-%1").arg(account.Mails.Count() + 1), false);
        // Add returns a 0-based index, while the tests pass 1-based positions.
        return account.Mails.Add(mail) + 1;
    }

    // Two exchangers on two loopback addresses with one port: preference 5 on A, 10 on B.
    void StartExchangers()
    {
        // Both stubs share one port on different loopback addresses, because the bouncer has a
        // single SMTP port setting for every exchanger.
        stubA = std::make_unique<TSmtpStub>(QHostAddress(QStringLiteral("127.0.0.2")));
        stubB = std::make_unique<TSmtpStub>(QHostAddress(QStringLiteral("127.0.0.3")), stubA->Port());
        ASSERT_TRUE(stubA->Listening() && stubB->Listening());
        bouncer.Smtp.Port = stubA->Port();
        // B is listed first so the sorting shows: A with preference 5 is tried before B with 10.
        dns.AnswerMX(kDomain, {{10, kHostB}, {5, kHostA}});
    }

    // The texts of the "status: " log lines in order, with the 8-character prefix cut off.
    QStringList Statuses() const
    {
        QStringList out;
        for (const QString& line : port.log) {
            if (line.startsWith(QStringLiteral("status: ")))
                out.append(line.mid(8));
        }
        return out;
    }

    // A failed bounce must end with these two statuses as the last ones and log both logbook
    // entries, 11 and 12.
    void ExpectFailureTexts() const
    {
        const QStringList statuses = Statuses();
        ASSERT_GE(statuses.size(), 2);
        EXPECT_EQ(
            statuses.mid(statuses.size() - 2),
            (QStringList{
                QStringLiteral("Fehlermeldung kann nicht DIREKT zugestellt werden"),
                QStringLiteral("Fehlermeldung kann nicht zugestellt werden, Absender evtl. gefälscht!!!")}));
        EXPECT_TRUE(
            port.Saw(QStringLiteral("logbook: 11 Fehlermeldung kann nicht DIREKT zugestellt werden")));
        EXPECT_TRUE(port.Saw(QStringLiteral("logbook: 12 Fehlermeldung kann nicht gestellt werden")));
    }

    // The order matters: core takes port and bouncer takes core in their initialisers, and members
    // are built top down.
    TRecordingUiPort port;
    TPravonCore core{port};
    TDnsStub dns;
    TBouncer bouncer{core};
    std::unique_ptr<TSmtpStub> stubA, stubB;
};

TEST(MxLookup, ExchangersComeByPreferenceAndAMissingOneIsNoAnswer)
{
    TDnsStub dns;
    dns.AnswerMX(QStringLiteral("two.example"),
                 {{10, QStringLiteral("b.two.example")}, {5, QStringLiteral("a.two.example")}});
    dns.AnswerMX(QStringLiteral("null.example"), {{0, QStringLiteral(".")}});
    dns.Silence(QStringLiteral("silent.example"));
    const TDnsResolver resolver({dns.ServerText(), 300, 1}, Pump);
    const struct
    {
        const char* name;
        const char* domain;
        TMxLookup result;
        QStringList hosts;
    } cases[] = {
        {"two exchangers",
         "two.example",
         TMxLookup::Found,
         {QStringLiteral("a.two.example"), QStringLiteral("b.two.example")}},
        {"null MX", "null.example", TMxLookup::NoAnswer, {}},
        {"NXDOMAIN", "nx.example", TMxLookup::NoAnswer, {}},
        {"no domain", "", TMxLookup::NoAnswer, {}},
        {"no reply", "silent.example", TMxLookup::Failed, {}},
    };
    for (const auto& c : cases) {
        QList<TMxRecord> records;
        // records is filled only for Found; in every other case the expected host list is empty.
        EXPECT_EQ(resolver.ResolveMX(QString::fromLatin1(c.domain), &records), c.result) << c.name;
        QStringList hosts;
        for (const TMxRecord& record : records)
            hosts.append(record.Host);
        EXPECT_EQ(hosts, c.hosts) << c.name;
    }
}

TEST(BounceReport, RecipientDomainIsTheDomainOfTheFirstAddress)
{
    const struct
    {
        const char* to;
        const char* domain;
    } cases[] = {
        {"Bob Beispiel <bob@example.org>", "example.org"},
        {"bob@Example.ORG", "Example.ORG"},
        // The text after the first "@" would be 'b" <c@d.example'.
        {"\"a@b\" <c@d.example>", "d.example"},
        {"Liste: a@g.example, b@h.example;, c@i.example", "g.example"},
        {"x@first.example, y@second.example", "first.example"},
        {"undisclosed-recipients:;", ""},
        {"", ""},
    };
    // The domain keeps its letter case and comes from the first real address, past quoted local
    // parts and group names. A group without members, or an empty field, gives an empty domain.
    for (const auto& c : cases)
        EXPECT_EQ(BounceReport::RecipientDomain(QString::fromUtf8(c.to)), QString::fromLatin1(c.domain))
            << c.to;
}

TEST(BounceReport, OnlyPlainAddressesAndNoReportsAreAnswered)
{
    const struct
    {
        const char* address;
        bool plain;
    } addresses[] = {
        {"spammer@example.net", true}, {"first.last+tag@mx.example-mail.net", true},
        {"kein-absender", false},      {"", false},
        {"a@b@example.net", false},    {"a b@example.net", false},
        {".a@example.net", false},     {"a@-example.net", false},
        {"a@example..net", false},     {"a@example.net>\r\nRCPT TO:<c@d.example", false},
        {"jürgen@example.net", false},
    };
    // Only an ASCII address counts, with one "@", no spaces, no leading dot, no label starting
    // with a hyphen, no empty label and no CR/LF.
    for (const auto& c : addresses)
        EXPECT_EQ(BounceReport::IsBounceAddress(QString::fromUtf8(c.address)), c.plain) << c.address;

    const struct
    {
        const char* header;
        bool report;
    } headers[] = {
        {"From: a@b.example\r\nSubject: x\r\n", false},
        {"Return-Path: <>\r\nFrom: MAILER-DAEMON@b.example\r\n", true},
        {"return-path:  < >\r\n", true},
        {"Return-Path: <a@b.example>\r\n", false},
        {"Content-Type: multipart/report;\r\n\treport-type=delivery-status; boundary=x\r\n", true},
        {"Content-Type: Multipart/Report; report-type=delivery-status\r\n", true},
        {"Content-Type: multipart/mixed; boundary=x\r\nX-Note: multipart/report\r\n", false},
    };
    // A report is an empty reverse path (spaces between the brackets and any case of the field
    // name allowed) or a multipart/report content type in any case, even across a folded line. The
    // same words in another header do not count.
    for (const auto& c : headers)
        EXPECT_EQ(BounceReport::IsDeliveryReport(QString::fromLatin1(c.header)), c.report) << c.header;
}

TEST(BounceReport, ReportCarriesTheTemplateAndEndsEveryLineWithCrLf)
{
    TMailInformation mail(
        Lines(QStringLiteral("From: Angebot <spammer@example.net>\r\nTo: \"a@b\" <bob@example.org>, "
                             "carl@example.com\r\nSubject: Uhren")),
        QStringLiteral("u"), false);
    // The source holds the sender address, the To field and the full header text.
    const TBounceSource source{mail.FromAddress(), mail.MailTo, mail.FullHeader};
    const QByteArray report = BounceReport::Build(
        source, QDateTime(QDate(2026, 12, 14), QTime(9, 5, 3), QTimeZone(3600)), QStringLiteral("pc"));

    // head runs up to and including the CRLF that ends the last header field.
    const QByteArray head = report.left(report.indexOf("\r\n\r\n") + 2);
    // CRLF is put before head so that the first field also matches a pattern starting with CRLF.
    for (const QByteArray& field :
         {QByteArray("\r\nSender: Mailer-Daemon@example.org\r\n"),
          QByteArray("\r\nTo: spammer@example.net\r\n"),
          QByteArray("\r\nSubject: Mail delivery failed: returning message to sender\r\n"),
          QByteArray("\r\nX-Mailer: Pravon\r\n"), QByteArray("\r\nDate: Mon, 14 Dec 2026 09:05:03 +0100\r\n"),
          QByteArray("\r\nContent-Transfer-Encoding: 7bit\r\n")})
        EXPECT_TRUE(("\r\n" + head).contains(field)) << field.toStdString() << "\n" << head.toStdString();
    // The daemon address takes the domain of the first real To address, example.org, not the
    // quoted "a@b".
    EXPECT_TRUE(head.contains("Mailer-Daemon@example.org>\r\n")) << head.toStdString();
    // An address in angle brackets is written without padding before the closing bracket.
    EXPECT_FALSE(head.contains(" >")) << head.toStdString();
    EXPECT_TRUE(head.toLower().contains("\r\nmessage-id: <") && head.contains("@example.org>\r\n"))
        << head.toStdString();
    // Adding 2 skips the second CRLF of the blank line, so the body starts right after it.
    const QByteArray body = report.mid(head.size() + 2);
    EXPECT_EQ(body, "|------------------------- Failed addresses follow: ---------------------|\r\n"
                    " <\"a@b\" <bob@example.org>, carl@example.com> \r\n"
                    "   unknown user / Teilnehmer existiert nicht\r\n"
                    "|------------------------- Header text follows: ------------------------|\r\n"
                    "From: Angebot <spammer@example.net>\r\n"
                    "To: \"a@b\" <bob@example.org>, carl@example.com\r\n"
                    "Subject: Uhren\r\n"
                    "\r\n");
    // Every LF is part of a CRLF: the report has no bare line ends.
    EXPECT_EQ(report.count('\n'), report.count("\r\n"));
}

TEST(BounceReport, EightBitOrLongLinesGoQuotedPrintable)
{
    const QString longValue(1200, QLatin1Char('x'));
    const struct
    {
        const char* name;
        QString header;
    } cases[] = {
        {"umlaut", QStringLiteral("Subject: Grüße")},
        {"line over 998 octets", QStringLiteral("X-Long: ") + longValue},
    };
    for (const auto& c : cases) {
        const TBounceSource source{kSender, QStringLiteral("bob@example.org"),
                                   c.header + QStringLiteral("\r\n")};
        const QByteArray report =
            BounceReport::Build(source, QDateTime::currentDateTime(), QStringLiteral("pc"));
        // An 8-bit character or a line over the 998-octet limit switches the body to
        // quoted-printable.
        EXPECT_TRUE(report.contains("\r\nContent-Transfer-Encoding: quoted-printable\r\n")) << c.name;
        // split('\n') leaves the CR on each piece, so 999 allows 998 octets plus the CR.
        for (const QByteArray& line : report.split('\n'))
            EXPECT_LE(line.size(), 999) << c.name;
        // Decoded, the body still holds the header line whole.
        TMimeDecoder::EnsureInitialised();
        // GMime parses the report back and decodes the body, so the header line must reappear
        // whole.
        GMimeStream* stream =
            g_mime_stream_mem_new_with_buffer(report.constData(), static_cast<size_t>(report.size()));
        GMimeParser* parser = g_mime_parser_new_with_stream(stream);
        GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
        ASSERT_NE(message, nullptr) << c.name;
        char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(g_mime_message_get_body(message)));
        EXPECT_TRUE(QString::fromUtf8(text).contains(c.header)) << c.name;
        // The text is freed with g_free and each GObject unreferenced: message, then parser, then
        // stream.
        g_free(text);
        g_object_unref(message);
        g_object_unref(parser);
        g_object_unref(stream);
    }
}

TEST(SmtpDelivery, LinesStartingWithADotAreStuffedAndNothingUnplainIsSent)
{
    TSmtpStub stub;
    ASSERT_TRUE(stub.Listening());
    TSmtpOptions options;
    options.Port = stub.Port();
    options.HeloName = QStringLiteral("pravon.test");
    options.TimeoutMs = 5000;
    // A lone ".", "..zwei" and ".drei" each gain one dot when sent; a lone dot left unstuffed
    // would end DATA early.
    const QByteArray data = "Subject: Punkte\r\n\r\n.\r\n..zwei\r\n.drei\r\nende\r\n";
    QString error;
    EXPECT_TRUE(
        DeliverSmtp({QStringLiteral("mx.example"), 0x7F000001, kSender, data}, options, Pump, {}, &error))
        << error.toStdString();
    EXPECT_EQ(stub.Data(), "Subject: Punkte\r\n\r\n..\r\n...zwei\r\n..drei\r\nende\r\n");
    EXPECT_EQ(Unstuffed(stub.Data()), data);
    // The envelope sender is empty, MAIL FROM:<>, and the session closes with QUIT.
    EXPECT_EQ(stub.Commands(),
              (QStringList{QStringLiteral("EHLO pravon.test"), QStringLiteral("MAIL FROM:<>"),
                           QStringLiteral("RCPT TO:<spammer@example.net>"), QStringLiteral("DATA"),
                           QStringLiteral("QUIT")}));

    // Names and addresses go into the URL and the envelope as they are: anything else is never sent.
    const TSmtpMessage unplain[] = {
        {QStringLiteral("mx.example/x?y"), 0x7F000001, kSender, data},
        {QStringLiteral("mx.example"), 0x7F000001, kSender + QStringLiteral(">\r\nRSET"), data}};
    for (const TSmtpMessage& message : unplain)
        EXPECT_FALSE(DeliverSmtp(message, options, Pump, {}, nullptr)) << message.Host.toStdString();
    // A host with a path and query, and a sender carrying CRLF and another command, are both
    // refused before connecting: the stub still counts only the one connection from above.
    EXPECT_EQ(stub.Connections(), 1);
}

TEST_F(BounceTest, PreferredExchangerTakesTheReportAndTheOtherIsNotAsked)
{
    StartExchangers();
    const int position = AddSpam();

    // The uid matches the captured message, so the bounce goes ahead.
    EXPECT_TRUE(Bounce::BounceMessage(core, 0, position, QStringLiteral("uid-1"), &bouncer));

    // A accepted the report, so B never sees a connection.
    EXPECT_EQ(stubA->Connections(), 1);
    EXPECT_EQ(stubB->Connections(), 0);
    EXPECT_EQ(stubA->Commands(),
              (QStringList{QStringLiteral("EHLO pravon.test"), QStringLiteral("MAIL FROM:<>"),
                           QStringLiteral("RCPT TO:<spammer@example.net>"), QStringLiteral("DATA"),
                           QStringLiteral("QUIT")}));
    // What A received, unstuffed, is exactly the report the bouncer built.
    EXPECT_EQ(Unstuffed(stubA->Data()), bouncer.Report());
    EXPECT_TRUE(bouncer.Report().contains("Mailer-Daemon@example.org"));
    // The full status path of a direct success: build, DNS, attempt per exchanger, connect, send,
    // disconnect, done.
    EXPECT_EQ(
        Statuses(),
        (QStringList{QStringLiteral("Erstelle Fehlermeldung..."), QStringLiteral("DNS Anfrage"),
                     QStringLiteral("Sende DNS Anfrage"), QStringLiteral("Versuche Fehlermeldung zu senden"),
                     QStringLiteral("Versuche Nachricht über mx-a.example.net zuzustellen"),
                     QStringLiteral("Verbinde mich mit mx-a.example.net ..."),
                     QStringLiteral("Verbindung hergestellt ... sende Nachricht"),
                     QStringLiteral("Kappe Verbindung"), QStringLiteral("Verbindung erfolgreich gekappt"),
                     QStringLiteral("Fehlermeldung erfolgreich DIREKT zugestellt !")}));
    // FBusy is cleared again after the bounce.
    EXPECT_FALSE(core.FBusy);
    EXPECT_TRUE(port.dialogs.empty());
}

TEST_F(BounceTest, AFaultyExchangerPassesTheReportOnToTheNext)
{
    // A short connect timeout keeps the four cases quick.
    bouncer.Smtp.ConnectTimeoutMs = 500;
    const struct
    {
        const char* name;
        TSmtpStub::TFault fault;
    } cases[] = {
        {"421 greeting", TSmtpStub::TFault::Greeting421},
        {"550 at RCPT", TSmtpStub::TFault::RejectRcpt},
        {"drop after DATA", TSmtpStub::TFault::DropAfterData},
        {"silence", TSmtpStub::TFault::Silent},
    };
    const int position = AddSpam();
    for (const auto& c : cases) {
        // Fresh stubs each round, so the connection counts start at zero.
        StartExchangers();
        stubA->SetFault(c.fault);
        port.log.clear();

        EXPECT_TRUE(bouncer.SendBounce(0, position)) << c.name;

        // One try at A, then B takes the report, however A failed.
        EXPECT_EQ(stubA->Connections(), 1) << c.name;
        EXPECT_EQ(stubB->Connections(), 1) << c.name;
        EXPECT_EQ(Unstuffed(stubB->Data()), bouncer.Report()) << c.name;
        const QStringList statuses = Statuses();
        // The send error for A is logged before the attempt on B.
        EXPECT_LT(statuses.indexOf(QStringLiteral("Fehler beim Senden der Nachricht")),
                  statuses.indexOf(QStringLiteral("Versuche Nachricht über mx-b.example.net zuzustellen")))
            << c.name;
        EXPECT_TRUE(statuses.contains(QStringLiteral("Fehler beim Senden der Nachricht"))) << c.name;
    }
}

TEST_F(BounceTest, WithoutAnExchangerTwoAttemptsOfTwoLookupsThenTheFailureTexts)
{
    // A 300 ms DNS wait makes the silent case run out quickly.
    bouncer.DnsTimeoutMs = 300;
    const struct
    {
        const char* name;
        std::function<void(TDnsStub&)> setup;
        const char* status;
    } cases[] = {
        {"NXDOMAIN", [](TDnsStub&) {}, "Keine Antwort durch DNS Server"},
        {"null MX",
         [](TDnsStub& stub) {
             stub.AnswerMX(kDomain, {{0, QStringLiteral(".")}});
         },
         "Keine Antwort durch DNS Server"},
        {"no reply", [](TDnsStub& stub) { stub.Silence(kDomain); }, "Fehler bei der Namensauflösung"},
    };
    for (const auto& c : cases) {
        // Each case gets its own stub, set as the bounce DNS server, so the fixture's answers play
        // no part.
        TDnsStub stub;
        c.setup(stub);
        core.Options.BounceDnsServer = stub.ServerText();
        core.AccountByNumber(1)->Mails.Clear();
        const int position = AddSpam();
        port.log.clear();

        EXPECT_FALSE(Bounce::BounceMessage(core, 0, position, {}, &bouncer)) << c.name;

        // Four queries, two attempts of two lookups each, and the case's status is logged once per
        // lookup.
        EXPECT_EQ(stub.queries.count(kDomain), 4) << c.name;
        EXPECT_EQ(port.Matching(QStringLiteral("status: ") + QString::fromUtf8(c.status)).size(), 4)
            << c.name;
        ExpectFailureTexts();
    }
}

TEST_F(BounceTest, EveryExchangerRefusingMeansOnePassPerAttempt)
{
    StartExchangers();
    stubA->SetFault(TSmtpStub::TFault::RejectRcpt);
    stubB->SetFault(TSmtpStub::TFault::RejectRcpt);
    const int position = AddSpam();

    EXPECT_FALSE(Bounce::BounceMessage(core, 0, position, {}, &bouncer));

    // An MX answer came, so one lookup per attempt, and each of the two attempts tried A and then
    // B.
    EXPECT_EQ(dns.queries.count(kDomain), 2);
    EXPECT_EQ(stubA->Connections(), 2);
    EXPECT_EQ(stubB->Connections(), 2);
    ExpectFailureTexts();
    EXPECT_FALSE(core.FBusy);
}

TEST_F(BounceTest, MessagesThatMustNotBeAnsweredAreRefusedWithoutALookup)
{
    const struct
    {
        const char* name;
        const char* header;
        const char* from;
        bool busy;
    } cases[] = {
        {"sender without address", "", "Kein Absender", false},
        {"empty reverse path", "Return-Path: <>", "Mailer-Daemon@example.net", false},
        {"delivery report", "Content-Type: multipart/report; report-type=delivery-status; boundary=x",
         "spammer@example.net", false},
        {"busy main form", "", "spammer@example.net", true},
    };
    // The warning is on and answered Yes, so the dialog count shows which cases reached the
    // question.
    core.Options.ShowMessage[kBounceWarningSwitch] = true;
    port.defaultAnswer = {TDialogResult::Yes, false};
    for (const auto& c : cases) {
        core.AccountByNumber(1)->Mails.Clear();
        const int position = AddSpam(QString::fromLatin1(c.header), QString::fromLatin1(c.from));
        port.log.clear();
        // A busy core passes the address checks and the question, then refuses.
        core.FBusy = c.busy;

        EXPECT_FALSE(Bounce::BounceMessage(core, 0, position, {}, &bouncer)) << c.name;

        // No case makes a DNS query: every refusal comes before the lookup.
        EXPECT_TRUE(dns.queries.isEmpty()) << c.name;
        ExpectFailureTexts();
        // The bouncer leaves FBusy as it found it, set or not.
        EXPECT_EQ(core.FBusy, c.busy) << c.name;
        core.FBusy = false;
    }
    // Only the busy form got as far as the question.
    EXPECT_EQ(port.dialogs.size(), 1u);
}

TEST_F(BounceTest, TheFirstBounceWarnsAndYesSilencesTheWarning)
{
    StartExchangers();
    const int position = AddSpam();
    core.Options.ShowMessage[kBounceWarningSwitch] = true;

    port.answers = {{TDialogResult::No, false}};
    // No sends nothing, makes no lookup and leaves the warning on.
    EXPECT_FALSE(Bounce::BounceMessage(core, 0, position, {}, &bouncer));
    ASSERT_EQ(port.dialogs.size(), 1u);
    const TDialogRequest& question = port.dialogs[0];
    EXPECT_EQ(question.Message,
              QStringLiteral("<b>Die Absenderadresse von Spam ist fast immer gefälscht.</b> Die "
                             "Fehlermeldung erreicht dann einen Unbeteiligten. Trotzdem senden?"));
    EXPECT_EQ(question.Icon, TDialogIcon::Warning);
    EXPECT_EQ(question.Buttons, DialogButton::Yes | DialogButton::No);
    // A Yes/No warning whose default is No.
    EXPECT_EQ(question.DefaultResult, TDialogResult::No);
    EXPECT_TRUE(dns.queries.isEmpty());
    EXPECT_TRUE(core.Options.ShowMessage[kBounceWarningSwitch]);

    port.answers = {{TDialogResult::Yes, false}};
    // Yes sends the report and switches the warning off.
    EXPECT_TRUE(Bounce::BounceMessage(core, 0, position, {}, &bouncer));
    EXPECT_FALSE(core.Options.ShowMessage[kBounceWarningSwitch]);

    // The third call asks nothing: still two dialogs, and A has now taken two reports.
    EXPECT_TRUE(Bounce::BounceMessage(core, 0, position, {}, &bouncer));
    EXPECT_EQ(port.dialogs.size(), 2u);
    EXPECT_EQ(stubA->Connections(), 2);
}

TEST_F(BounceTest, AMessageGoneFromTheListIsNotBounced)
{
    StartExchangers();
    const int position = AddSpam();

    // A uid that differs from the message's, and a position past the end, are both refused before
    // any lookup or connection.
    EXPECT_FALSE(Bounce::BounceMessage(core, 0, position, QStringLiteral("another-uid"), &bouncer));
    EXPECT_FALSE(Bounce::BounceMessage(core, 0, position + 1, {}, &bouncer));
    EXPECT_EQ(stubA->Connections(), 0);
    EXPECT_TRUE(dns.queries.isEmpty());
}

// A real SMTP server: python3-aiosmtpd (scripts/deps.sh) stores what it accepts in a maildir.
TEST_F(BounceTest, AReportArrivesAtARealSmtpServer)
{
    TTempDir dir;
    // The system picks a free port for a probe server, which closes at the end of the block; the
    // port is then given to aiosmtpd.
    quint16 smtpPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        smtpPort = probe.serverPort();
    }
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // aiosmtpd with the Mailbox handler, so each accepted message becomes a file under maildir/new
    // in the temp dir.
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-m"), QStringLiteral("aiosmtpd"), QStringLiteral("-n"),
                  QStringLiteral("-l"), QStringLiteral("127.0.0.1:%1").arg(smtpPort), QStringLiteral("-c"),
                  QStringLiteral("aiosmtpd.handlers.Mailbox"), dir.File(QStringLiteral("maildir"))});
    ASSERT_TRUE(server.waitForStarted(5000)) << "python3 is missing";
    bool listening = false;
    // Polls for up to 15 s until the port accepts a connection, stopping early if the process has
    // exited.
    for (QDeadlineTimer deadline(15000);
         !listening && !deadline.hasExpired() && server.state() == QProcess::Running;) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, smtpPort);
        listening = probe.waitForConnected(200);
        if (!listening)
            QThread::msleep(100);
    }
    ASSERT_TRUE(listening) << "aiosmtpd did not start: install python3-aiosmtpd (scripts/deps.sh)";

    dns.AnswerMX(kDomain, {{10, QStringLiteral("mx.example.net")}});
    dns.Answer(QStringLiteral("mx.example.net"), {QStringLiteral("127.0.0.1")});
    bouncer.Smtp.Port = smtpPort;
    const int position = AddSpam();

    EXPECT_TRUE(Bounce::BounceMessage(core, 0, position, {}, &bouncer));

    const QDir inbox(dir.File(QStringLiteral("maildir/new")));
    QStringList files;
    // The maildir is polled for up to 5 s until the message file shows up.
    for (QDeadlineTimer deadline(5000); files.isEmpty() && !deadline.hasExpired(); QThread::msleep(50))
        files = inbox.entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile file(inbox.filePath(files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    // The server writes the envelope as X-MailFrom and X-RcptTo headers, and the stored file has
    // LF line ends.
    EXPECT_TRUE(stored.contains("X-MailFrom: <>\n")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("X-RcptTo: spammer@example.net\n")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("Subject: Mail delivery failed: returning message to sender\n"));
    EXPECT_TRUE(stored.contains("X-Mailer: Pravon\n"));
    EXPECT_TRUE(stored.contains("   unknown user / Teilnehmer existiert nicht\n"));
    // The server is killed, then waited for, so it ends before the temp dir is removed.
    server.kill();
    server.waitForFinished(5000);
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "MimeFixture.h"
#include "PrintTo.h"
#include "ZoneOverride.h"
#include "model/TMailInformation.h"

#include <gtest/gtest.h>

namespace {
// Every parse in this file uses the fixed uid UID1 and passes true as the third argument;
// FillsEveryFieldOfAMultipartMessage checks the uid comes back unchanged.
TMailInformation Parse(const QStringList& lines)
{
    return TMailInformation(lines, QStringLiteral("UID1"), true);
}

// Splits on bare newlines only, so each test header becomes one list entry per physical line, the
// way a fixture's lines arrive.
QStringList Lines(const char* text)
{
    return QString::fromUtf8(text).split(u'\n');
}

// Builds the inclusive range first..last. For example, prefix "body ", 31 and 130 give one hundred
// lines, "body 31" up to "body 130".
QStringList Numbered(const QString& prefix, int first, int last)
{
    QStringList lines;
    for (int i = first; i <= last; ++i)
        lines.append(prefix + QString::number(i));
    return lines;
}
} // namespace

TEST(ParseLines, DecodesFromSubjectAndTo)
{
    // The same object is reused for a second fixture below, so each parse must replace Subject and
    // From entirely rather than add to them.
    TMailInformation mail = Parse(MimeFixtureLines("subject-iso8859-1-q-underscore.eml"));
    EXPECT_EQ(mail.Subject, QStringLiteral("Grüße aus Köln"));
    EXPECT_EQ(mail.From, QStringLiteral("Jürgen Müller <jm@example.de>"));
    EXPECT_EQ(mail.FromAddress(), QStringLiteral("jm@example.de"));
    EXPECT_EQ(mail.FromName(), QStringLiteral("Jürgen Müller"));
    EXPECT_EQ(mail.MailTo, QStringLiteral("bernd@example.net"));

    mail = Parse(MimeFixtureLines("subject-koi8r-and-utf8-b-words.eml"));
    EXPECT_EQ(mail.Subject, QStringLiteral("Привет мир und Grüße"));
    EXPECT_EQ(mail.FromName(), QStringLiteral("Привет"));
}

TEST(ParseLines, FoldedFromToAndSubject)
{
    struct TCase
    {
        const char* Name;
        const char* Header;
        // A pointer to a member, so one loop can check Subject, From or MailTo through
        // mail.*c.Field.
        QString TMailInformation::*Field;
        const char* Expected;
    } cases[] = {
        {"fold with a tab is one blank", "Subject: Unser Angebot\n\tder Woche", &TMailInformation::Subject,
         "Unser Angebot der Woche"},
        {"umlaut split across words folded with a tab",
         "Subject: =?utf-8?Q?best=C3?=\n\t=?utf-8?Q?=A4tigen?=", &TMailInformation::Subject, "bestätigen"},
        {"from folded before the address", "From: Anna Becker\n\t<anna@example.org>", &TMailInformation::From,
         "Anna Becker <anna@example.org>"},
        {"to folded after a comma", "To: a@example.org,\n\tb@example.org", &TMailInformation::MailTo,
         "a@example.org, b@example.org"},
        {"value starting on the next line", "Subject:\n\tLeer davor", &TMailInformation::Subject,
         "Leer davor"},
        {"first of two, any case", "SUBJECT: eins\n zwei\nSubject: drei", &TMailInformation::Subject,
         "eins zwei"},
        {"a subject in the body is not taken", "From: a@example.org\n\nSubject: nein",
         &TMailInformation::Subject, ""},
    };
    for (const TCase& c : cases) {
        // A blank line and a body line are added after each header, so every case has a closed
        // header; the last case relies on that blank line to put its second Subject into the body.
        const TMailInformation mail = Parse(Lines(c.Header) + QStringList{QString(), QStringLiteral("body")});
        EXPECT_EQ(mail.*c.Field, QString::fromUtf8(c.Expected)) << c.Name;
    }
}

TEST(ParseLines, FillsEveryFieldOfAMultipartMessage)
{
    // The POSIX zone XXX-1 is one hour east of UTC, so the expected local date and time do not
    // depend on the machine that runs the test.
    TZoneOverride zone("XXX-1");
    const QStringList lines = MimeFixtureLines("two-attachments-same-name.eml");
    TMailInformation mail = Parse(lines);
    EXPECT_EQ(mail.Attachments, (QStringList{QStringLiteral("Rechnung.pdf"), QStringLiteral("daten.zip")}));
    EXPECT_TRUE(mail.HasAttachment);
    EXPECT_EQ(mail.Date, QStringLiteral("14.12.2026 10:00:00"));
    // MsgID is the local date text followed directly by the lower-cased Message-ID value, with no
    // separator.
    EXPECT_EQ(mail.MsgID, QStringLiteral("14.12.2026 10:00:00<two-same@example.org>"));
    // Size must equal the fixture's byte count on disk, so the fixture is read again as raw bytes
    // rather than as decoded lines.
    EXPECT_EQ(mail.Size, QString::number(MimeFixtureBytes("two-attachments-same-name.eml").size()));
    // FullHeader is the first seven fixture lines, each ended by CRLF, including the last one.
    EXPECT_EQ(mail.FullHeader, lines.mid(0, 7).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    // The preview starts with a blank and the first body line.
    EXPECT_TRUE(mail.Body.startsWith(QStringLiteral(" --sep Content-Type: text/plain; charset=utf-8  Anbei")))
        << mail.Body.toStdString();
    EXPECT_EQ(mail.UID, QStringLiteral("UID1"));
}

TEST(ParseLines, SizeCountsUtf8BytesWithLineEnds)
{
    // In UTF-8, ä takes two bytes, so the ten-character Subject line counts as eleven bytes before
    // its line end.
    const TMailInformation mail = Parse({QStringLiteral("Subject: ä"), QString(), QStringLiteral("x")});
    EXPECT_EQ(mail.Size, QStringLiteral("18")); // 11 + 2, 0 + 2, 1 + 2
}

TEST(ParseLines, MessageIdRules)
{
    // The Date header carries +0200 and the zone is one hour east of UTC, so 10:00 in the header
    // becomes 09:00 in the expected date.
    TZoneOverride zone("XXX-1");
    const QString date = QStringLiteral("15.12.2026 09:00:00");
    const QString head = QStringLiteral("Date: Tue, 15 Dec 2026 10:00:00 +0200\n");
    struct TCase
    {
        const char* Name;
        QString Header;
        QString MsgID;
    } cases[] = {
        {"no message-id gives the date alone", QStringLiteral("Subject: x"), date},
        {"stored in lower case", QStringLiteral("Message-ID: <AbC@Example.ORG>"),
         date + QStringLiteral("<abc@example.org>")},
        {"no blank after the colon loses the first character", QStringLiteral("Message-Id:<abc@x>"),
         date + QStringLiteral("abc@x>")},
        {"cut to 60 characters", QStringLiteral("message-id: <") + QString(80, u'a') + QStringLiteral("@x>"),
         date + QStringLiteral("<") + QString(59, u'a')},
        {"first of two wins", QStringLiteral("Message-ID: <one@x>\nMessage-ID: <two@x>"),
         date + QStringLiteral("<one@x>")},
    };
    for (const TCase& c : cases) {
        // Each case becomes Date, the case header, a blank line and a body line; the header text
        // may itself hold a newline, as in the "first of two wins" case.
        const TMailInformation mail = Parse((head + c.Header + QStringLiteral("\n\nbody")).split(u'\n'));
        EXPECT_EQ(mail.MsgID, c.MsgID) << c.Name;
    }
}

TEST(FindHeaderValue, NoMatchKeepsTheTarget)
{
    QString target = QStringLiteral("alt");
    // X-Message-ID holds message-id only after its first two characters, so the lookup must match
    // from the start of the line; a false result leaves the target untouched.
    EXPECT_FALSE(TMailInformation::FindHeaderValue(QStringLiteral("message-id:"),
                                                   {QStringLiteral("X-Message-ID: <a>")}, &target));
    EXPECT_EQ(target, QStringLiteral("alt"));
    // The name matches regardless of letter case, and a line with nothing after the colon gives
    // true with an empty value.
    EXPECT_TRUE(TMailInformation::FindHeaderValue(QStringLiteral("Message-ID:"),
                                                  {QStringLiteral("MESSAGE-ID:")}, &target));
    EXPECT_EQ(target, QString());
}

TEST(ParseLines, BodyPreviewWindow)
{
    // A TOP capture: a header of 30 lines, the blank line and 100 body lines; the first 60 are taken.
    QStringList top = Numbered(QStringLiteral("X-H: "), 0, 29);
    top.append(QString());
    top += Numbered(QStringLiteral("body "), 31, 130);
    TMailInformation mail = Parse(top);
    QString expected;
    for (int i = 31; i <= 90; ++i)
        expected += QStringLiteral(" body ") + QString::number(i);
    EXPECT_EQ(mail.Body, expected);

    // Folded headers, as every Received of real mail is, stay out of the preview.
    mail = Parse(Lines("Received: from a.example\n\tby b.example\n\twith ESMTP id 4711\n"
                       "Received: from c.example\n by d.example\nSubject: a\n b\n\neins\nzwei"));
    EXPECT_EQ(mail.Body, QStringLiteral(" eins zwei"));

    // Encoded words in body lines are decoded too; a blank line inside the body is kept as a blank.
    mail = Parse(Lines("Subject: a\n\n=?utf-8?Q?=C3=A4?=\n\nb"));
    // The blank body line adds a lone blank as its separator, which is why two blanks stand before
    // b.
    EXPECT_EQ(mail.Body, QStringLiteral(" \u00E4  b"));
    // No header, or a header without its closing blank line, means no preview.
    mail = Parse(Lines("\nnur Text"));
    EXPECT_TRUE(mail.Body.isEmpty());
    EXPECT_TRUE(mail.FullHeader.isEmpty());
    // Here the header never reaches a blank line, so the whole input counts as header and no body
    // follows.
    EXPECT_TRUE(Parse(Lines("Subject: a\nFrom: x@y")).Body.isEmpty());
}

TEST(ParseLines, TopCaptureFindsOnlyAttachmentsWithinTheCapturedLines)
{
    const QStringList whole = MimeFixtureLines("top-capture-cuts-part.eml");
    const QStringList full = {QStringLiteral("vorne.txt"), QStringLiteral("hinten.txt")};
    EXPECT_EQ(Parse(whole).Attachments, full);
    // headerEnd is the index of the first empty line; adding 1 and 100 keeps the header, its blank
    // line and the first hundred body lines.
    const qsizetype headerEnd = whole.indexOf(QString());
    EXPECT_EQ(Parse(whole.mid(0, headerEnd + 1 + 100)).Attachments, QStringList{QStringLiteral("vorne.txt")});

    // One more line per round: every cut parses, and the names found are a prefix of the full list.
    for (qsizetype n = 0; n <= whole.size(); ++n) {
        // Each cut may find fewer names, but never different ones or ones out of order, so found
        // must equal the matching leading slice of full.
        const QStringList found = Parse(whole.mid(0, n)).Attachments;
        EXPECT_EQ(found, full.mid(0, found.size())) << n;
    }
}

TEST(ParseLines, AttachmentNamesFromEveryKindOfPart)
{
    EXPECT_EQ(Parse(MimeFixtureLines("filename-in-content-description.eml")).Attachments,
              QStringList{QStringLiteral("beschreibung.exe")});
    EXPECT_EQ(Parse(MimeFixtureLines("rfc2231-filename.eml")).Attachments,
              (QStringList{QStringLiteral("Übersicht März.pdf"), QStringLiteral("Grüße an alle.txt")}));
    const TMailInformation plain = Parse(MimeFixtureLines("subject-iso8859-1-q-underscore.eml"));
    EXPECT_TRUE(plain.Attachments.isEmpty());
    EXPECT_FALSE(plain.HasAttachment);
}

TEST(ParseLines, ResetsTheVerdictAndClearsOldAttachments)
{
    TMailInformation mail = Parse(MimeFixtureLines("two-attachments-same-name.eml"));
    mail.New = false;
    mail.FriendListed = mail.Ignored = mail.Important = mail.Spam = mail.BlackListed =
        mail.ExternBlackListed = true;
    mail.SetBayesPoints(80);
    mail.IsVirus = true;
    mail.RawMail = MimeFixtureLines("subject-iso8859-1-q-underscore.eml");
    // ParseLines re-reads RawMail and resets the verdict flags and Bayes points that were set
    // above; the stale attachment list from the first fixture must not survive.
    mail.ParseLines();
    EXPECT_TRUE(mail.New);
    EXPECT_FALSE(mail.FriendListed || mail.Ignored || mail.Important || mail.Spam || mail.BlackListed ||
                 mail.ExternBlackListed);
    EXPECT_EQ(mail.BayesPoints(), 0);
    EXPECT_TRUE(mail.IsVirus); // not part of the verdict reset
    EXPECT_TRUE(mail.Attachments.isEmpty());
    EXPECT_FALSE(mail.HasAttachment);
}

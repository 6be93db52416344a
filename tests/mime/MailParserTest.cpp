// SPDX-License-Identifier: GPL-3.0-or-later
#include "mime/MailParser.h"

#include "MimeFixture.h"
#include "PrintTo.h"
#include "ZoneOverride.h"
#include "core/TextCodec.h"
#include "model/TMailInformation.h"

#include <gtest/gtest.h>

// The fixture's Date is read in a zone one hour east of UTC, which is why DateText below shows
// 09:30:00 local time.
TEST(StoredMail, ReadsTheQuarantineFieldsAndTheDictionaryKey)
{
    // TZoneOverride sets the zone for this whole test, so both parses below are read in it.
    TZoneOverride zone("XXX-1");
    QStringList lines = MimeFixtureLines("subject-koi8r-and-utf8-b-words.eml");
    // The line-list form is given a closing "." line, like the list built by hand in the test
    // further down.
    lines.append(QStringLiteral("."));
    TStoredMail mail;
    ASSERT_TRUE(ParseStoredMail(lines, &mail));
    EXPECT_EQ(mail.From, QStringLiteral("Привет <ivan@example.ru>"));
    EXPECT_EQ(mail.To, QStringLiteral("bernd@example.net"));
    EXPECT_EQ(mail.Subject, QStringLiteral("Привет мир und Grüße"));
    EXPECT_EQ(mail.DateText(), QStringLiteral("15.12.2026 09:30:00"));
    // MessageKey takes the date part of DateText, without the time, and appends MessageID; here
    // the key holds only the date.
    EXPECT_EQ(mail.MessageKey(), QStringLiteral("15.12.2026"));

    ASSERT_TRUE(ParseStoredMail(MimeFixtureBytes("two-attachments-same-name.eml"), &mail));
    EXPECT_EQ(mail.MessageID, QStringLiteral("<two-same@example.org>"));
    EXPECT_EQ(mail.MessageKey(), QStringLiteral("14.12.2026<two-same@example.org>"));
}

TEST(StoredMail, MissingAndBrokenDates)
{
    TZoneOverride zone("UTC0");
    TStoredMail mail;
    ASSERT_TRUE(ParseStoredMail(QByteArray("Message-ID: <a@b>\r\n\r\nx\r\n"), &mail));
    // Without a Date header, both the text and the prefix of the key fall back to 30.12.1899.
    EXPECT_EQ(mail.DateText(), QStringLiteral("30.12.1899"));
    EXPECT_EQ(mail.MessageKey(), QStringLiteral("30.12.1899<a@b>"));

    // -0100 moves 23:30 on 31 Dec 9999 to 00:30 UTC the next day, a year past 9999, so DateError
    // is set and the text reads "ungültig".
    ASSERT_TRUE(ParseStoredMail(QByteArray("Date: Fri, 31 Dec 9999 23:30:00 -0100\r\n\r\n"), &mail));
    EXPECT_TRUE(mail.DateError);
    EXPECT_EQ(mail.DateText(), QStringLiteral("ungültig"));
}

TEST(StoredMail, CopyWithoutHeaderFailsButStillFillsWhatItCan)
{
    TStoredMail mail;
    // Empty bytes have no header at all, and a list whose first line is empty has an empty header,
    // so both calls fail.
    EXPECT_FALSE(ParseStoredMail(QByteArray(), &mail));
    EXPECT_FALSE(
        ParseStoredMail(QStringList{QString(), QStringLiteral("nur Text"), QStringLiteral(".")}, &mail));
    // The same object went through both failing calls, yet From stays empty and the date stands at
    // its zero value.
    EXPECT_TRUE(mail.From.isEmpty());
    EXPECT_EQ(mail.DateText(), QStringLiteral("30.12.1899"));
}

// A stored copy's From and Subject read as a captured message's: a fold, whether it starts with a blank or
// a tab, becomes one blank, also between encoded words.
TEST(StoredMail, FoldsReadAsInACapturedMessage)
{
    struct TCase
    {
        const char* name;
        QByteArray header;
        QString from;
        QString subject;
    };
    // In "further blanks stay", only the line break is removed from "\r\n \t ", leaving " \t "
    // between the words; between two encoded words, the fold vanishes like any other blank.
    const TCase cases[] = {
        {"tab", "From: Anna\r\n\t<anna@example.org>\r\nSubject: Unser Angebot\r\n\tder Woche",
         QStringLiteral("Anna <anna@example.org>"), QStringLiteral("Unser Angebot der Woche")},
        {"blank", "From: Anna\r\n <anna@example.org>\r\nSubject: Unser Angebot\r\n der Woche",
         QStringLiteral("Anna <anna@example.org>"), QStringLiteral("Unser Angebot der Woche")},
        {"further blanks stay", "From: a@example.org\r\nSubject: Unser\r\n \t Angebot",
         QStringLiteral("a@example.org"), QStringLiteral("Unser \t Angebot")},
        {"encoded words",
         "From: =?utf-8?Q?J=C3=BCrgen?=\r\n\t<j@example.org>\r\nSubject: "
         "=?utf-8?Q?Gr=C3=BC?=\r\n\t=?utf-8?Q?=C3=9Fe?=",
         QStringLiteral("Jürgen <j@example.org>"), QStringLiteral("Grüße")},
        {"line feeds only", "From: Anna\n\t<anna@example.org>\nSubject: Unser Angebot\n\tder Woche",
         QStringLiteral("Anna <anna@example.org>"), QStringLiteral("Unser Angebot der Woche")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A To line follows the fold, then an empty line, so the folded header ends before the
        // body starts.
        const QByteArray content = c.header + "\r\nTo: b@example.org\r\n\r\nText\r\n";
        TStoredMail stored;
        ASSERT_TRUE(ParseStoredMail(content, &stored));
        EXPECT_EQ(stored.From, c.from);
        EXPECT_EQ(stored.Subject, c.subject);
        EXPECT_EQ(stored.To, QStringLiteral("b@example.org"));
        // The same bytes, decoded to lines, also go through TMailInformation, whose From and
        // Subject must equal the stored copy's.
        const TMailInformation captured(TextCodec::DecodeFileLines(content), {}, true);
        EXPECT_EQ(captured.From, c.from);
        EXPECT_EQ(captured.Subject, c.subject);
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "mime/MailParser.h"

#include "MimeFixture.h"
#include "PrintTo.h"
#include "ZoneOverride.h"

#include <gtest/gtest.h>

TEST(StoredMail, ReadsTheQuarantineFieldsAndTheDictionaryKey)
{
    TZoneOverride zone("XXX-1");
    QStringList lines = MimeFixtureLines("subject-koi8r-and-utf8-b-words.eml");
    lines.append(QStringLiteral("."));
    TStoredMail mail;
    ASSERT_TRUE(ParseStoredMail(lines, &mail));
    EXPECT_EQ(mail.From, QStringLiteral("Привет <ivan@example.ru>"));
    EXPECT_EQ(mail.To, QStringLiteral("bernd@example.net"));
    EXPECT_EQ(mail.Subject, QStringLiteral("Привет мир und Grüße"));
    EXPECT_EQ(mail.DateText(), QStringLiteral("15.12.2026 09:30:00"));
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
    EXPECT_EQ(mail.DateText(), QStringLiteral("30.12.1899"));
    EXPECT_EQ(mail.MessageKey(), QStringLiteral("30.12.1899<a@b>"));

    ASSERT_TRUE(ParseStoredMail(QByteArray("Date: Fri, 31 Dec 9999 23:30:00 -0100\r\n\r\n"), &mail));
    EXPECT_TRUE(mail.DateError);
    EXPECT_EQ(mail.DateText(), QStringLiteral("ungültig"));
}

TEST(StoredMail, CopyWithoutHeaderFailsButStillFillsWhatItCan)
{
    TStoredMail mail;
    EXPECT_FALSE(ParseStoredMail(QByteArray(), &mail));
    EXPECT_FALSE(
        ParseStoredMail(QStringList{QString(), QStringLiteral("nur Text"), QStringLiteral(".")}, &mail));
    EXPECT_TRUE(mail.From.isEmpty());
    EXPECT_EQ(mail.DateText(), QStringLiteral("30.12.1899"));
}

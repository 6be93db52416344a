// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintTo.h"
#include "RecordingVisitor.h"
#include "mime/MimeDecoder.h"
#include "model/TMailInformation.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

// Hostile sizes and shapes: each must decode in bounded time and memory, as far as the limits allow.

TEST(MimeRobustness, TwentyMegabyteAttachment)
{
    QStringList lines =
        QString::fromLatin1(
            "From: a@b.de\nSubject: gross\nContent-Type: multipart/mixed; boundary=z\n\n"
            "--z\nContent-Type: text/plain\n\nText\n--z\nContent-Type: application/octet-stream\n"
            "Content-Disposition: attachment; filename=gross.bin\nContent-Transfer-Encoding: base64\n")
            .split(u'\n');
    // 57 bytes encode to exactly 76 base64 characters, so each body line decodes back to 57 bytes.
    const QString line =
        QString::fromLatin1(QByteArray(57, 'x').toBase64()); // shared, so the list stays small
    // Each line costs 76 characters plus CRLF, that is 78, and 20971520 / 78 gives 268865 lines.
    const int lineCount = 20 * 1024 * 1024 / (line.size() + 2);
    for (int i = 0; i < lineCount; ++i)
        lines.append(line);
    lines.append(QStringLiteral("--z--"));

    const TMailInformation mail(lines, {}, false);
    EXPECT_EQ(mail.Attachments, QStringList{QStringLiteral("gross.bin")});
    EXPECT_EQ(mail.Subject, QStringLiteral("gross"));
    // 268865 lines of 78 bytes alone come to about 20.97 million, above the 20 million bound.
    EXPECT_GT(mail.Size.toLongLong(), 20 * 1000 * 1000);

    // The viewer's path: every decoded byte arrives.
    TRecordingVisitor counting;
    EXPECT_TRUE(TMimeDecoder().Decode(
        (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1(), counting));
    ASSERT_EQ(counting.Parts.size(), 2);
    // The 4 is the bytes of the text part, "Text"; each base64 line adds 57 decoded bytes.
    EXPECT_EQ(counting.DataBytes, 4 + qsizetype(lineCount) * 57);
}

// A header of 100,000 lines is read quickly; lines beyond the bound are dropped as a captured message's
// are: the first Subject counts, and the parts are those the kept header describes.
TEST(MimeRobustness, HundredThousandHeaderLines)
{
    QStringList lines{QStringLiteral("Subject: =?utf-8?Q?zuerst?=")};
    for (int i = 0; i < 100000; ++i)
        lines.append(QStringLiteral("X-Spam-%1: =?utf-8?Q?wert_%1?=").arg(i));
    lines << QStringLiteral("Subject: =?utf-8?Q?zuletzt?=")
          << QStringLiteral("Content-Type: multipart/mixed; boundary=b") << QString() << QStringLiteral("--b")
          << QStringLiteral("Content-Disposition: attachment; filename=rechnung.exe") << QString()
          << QStringLiteral("x") << QStringLiteral("--b--");
    const TMailInformation mail(lines, {}, true);
    // Only the first Subject, inside the kept lines, is decoded; the second one lies beyond the
    // header line bound.
    EXPECT_EQ(mail.Subject, QStringLiteral("zuerst"));
    // Every kept header line ends in CRLF, so counting CRLFs gives the number of kept lines.
    EXPECT_EQ(mail.FullHeader.count(QStringLiteral("\r\n")), TMimeLimits().MaxHeaderLines);
    // The multipart Content-Type line comes after the bound, so the message is not treated as
    // multipart and no attachment is found.
    EXPECT_TRUE(mail.Attachments.isEmpty());
    // The preview is what follows the header's blank line, however long the header.
    EXPECT_EQ(mail.Body, QStringLiteral(" --b Content-Disposition: attachment; filename=rechnung.exe  x --b--"));
}

TEST(MimeRobustness, TenThousandNestedParts)
{
    QByteArray message("From: a@b.de\r\n");
    for (int i = 0; i < 10000; ++i)
        message += "Content-Type: multipart/mixed; boundary=\"n" + QByteArray::number(i) + "\"\r\n\r\n--n" +
                   QByteArray::number(i) + "\r\n";
    message +=
        "Content-Type: text/plain\r\nContent-Disposition: attachment; filename=tief.txt\r\n\r\ninnen\r\n";
    for (int i = 9999; i >= 0; --i)
        message += "--n" + QByteArray::number(i) + "--\r\n";

    TRecordingVisitor visitor;
    // Decode reports false when nesting goes past its limit, yet MessageEnd still fires once, as
    // checked below.
    EXPECT_FALSE(TMimeDecoder().Decode(message, visitor));
    EXPECT_TRUE(visitor.Parts.isEmpty()); // the only leaf lies far below the nesting limit
    EXPECT_EQ(visitor.MessageEndEvents, 1);

    // Splitting the bytes on CRLF gives the line form that the TMailInformation constructor takes.
    const TMailInformation mail(QString::fromLatin1(message).split(QStringLiteral("\r\n")), {}, false);
    EXPECT_TRUE(mail.Attachments.isEmpty());
}

TEST(MimeRobustness, ManySiblingPartsStopAtThePartLimit)
{
    QByteArray message("Content-Type: multipart/mixed; boundary=s\r\n\r\n");
    for (int i = 0; i < 12000; ++i)
        message += "--s\r\nContent-Disposition: attachment; filename=a" + QByteArray::number(i) +
                   ".txt\r\n\r\nx\r\n";
    message += "--s--\r\n";
    TRecordingVisitor visitor;
    visitor.WantData = false;
    EXPECT_FALSE(TMimeDecoder().Decode(message, visitor));
    // The part count stops at MaxParts and the last reported name is a9999.txt. Together these put
    // MaxParts at 10000 and show that parts arrive in message order.
    EXPECT_EQ(visitor.Parts.size(), TMimeLimits().MaxParts);
    EXPECT_EQ(visitor.Parts.last().Info.FileName, QStringLiteral("a9999.txt"));
}

TEST(MimeRobustness, RandomBytesNeverCrash)
{
    // Random bytes, salted with MIME tokens so that the decoder reaches its deeper states.
    static const QByteArray tokens[] = {"\r\n",
                                        "\r\n\r\n",
                                        "Content-Type: multipart/mixed; boundary=b\r\n",
                                        "--b\r\n",
                                        "--b--\r\n",
                                        "=?utf-8?B?",
                                        "?=",
                                        "=?x?Q?=F",
                                        "Content-Transfer-Encoding: base64\r\n",
                                        "filename*0*=utf-8''%FF",
                                        "Content-Disposition: attachment; filename=\"",
                                        "From: \"<@(\\"};
    // A fixed seed makes every round the same on each run, so a failure can be reproduced.
    QRandomGenerator random(20261215);
    for (int round = 0; round < 200; ++round) {
        QByteArray message;
        // bounded(1, 400) gives 1 to 399 pieces; below, roughly one piece in three is a token and
        // the rest are 1 to 39 random bytes.
        const int pieces = random.bounded(1, 400);
        for (int i = 0; i < pieces; ++i) {
            if (random.bounded(3) == 0) {
                message += tokens[random.bounded(int(std::size(tokens)))];
            } else {
                const int n = random.bounded(1, 40);
                for (int k = 0; k < n; ++k)
                    message += char(random.bounded(256));
            }
        }
        TRecordingVisitor visitor;
        // The result is not checked, since random input may be accepted or refused; only the
        // single MessageEnd is required.
        TMimeDecoder().Decode(message, visitor);
        EXPECT_EQ(visitor.MessageEndEvents, 1);
        const TMailInformation mail(QString::fromLatin1(message).split(QStringLiteral("\r\n")), {}, true);
        // Called only for its effect: address extraction must get through hostile From text
        // without crashing.
        mail.FromAddress();
    }
}

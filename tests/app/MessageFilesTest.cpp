// SPDX-License-Identifier: GPL-3.0-or-later
#include "retrieval/MessageFiles.h"

#include "PrintTo.h"
#include "app/headless/MessageCapture.h"
#include "storage/Options.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<TFileMessage> Split(const QByteArray& data, bool mbox, int chunk, TMessageFileLimits limits = {})
{
    std::vector<TFileMessage> messages;
    TMessageStreamSplitter splitter(
        mbox,
        [&messages](TFileMessage&& m) {
            messages.push_back(std::move(m));
            return true;
        },
        limits);
    for (qsizetype pos = 0; pos < data.size(); pos += chunk)
        splitter.Feed(QByteArrayView(data).sliced(pos, std::min<qsizetype>(chunk, data.size() - pos)));
    splitter.Finish();
    return messages;
}

QByteArray Joined(const QList<QByteArray>& lines)
{
    return lines.join('\n');
}

const QByteArray kMbox =
    "From a@example.org Mon Dec 14 10:00:00 2026\r\n"
    "Subject: eins\r\n\r\nZeile\r\n>From the start\r\n>>From deeper\r\nFrom inside\r\n\r\n"
    "From b@example.org Mon Dec 14 10:01:00 2026\n"
    "Subject: zwei\n\nletzte Zeile ohne Ende";

} // namespace

// Every split of the stream gives the same messages.
TEST(MessageStreamSplitter, MboxAtEveryChunkSize)
{
    for (int chunk = 1; chunk <= kMbox.size(); ++chunk) {
        const std::vector<TFileMessage> messages = Split(kMbox, true, chunk);
        ASSERT_EQ(messages.size(), 2u) << chunk;
        // The separator lines and the empty line before the next one belong to the mbox; one ">" goes.
        EXPECT_EQ(Joined(messages[0].Lines),
                  QByteArray("Subject: eins\n\nZeile\nFrom the start\n>From deeper\nFrom inside"))
            << chunk;
        EXPECT_EQ(messages[0].Uid, QStringLiteral("1"));
        EXPECT_EQ(Joined(messages[1].Lines), QByteArray("Subject: zwei\n\nletzte Zeile ohne Ende")) << chunk;
        EXPECT_EQ(messages[1].Uid, QStringLiteral("2"));
        // Sizes count CR LF line ends, as a server's LIST does.
        EXPECT_EQ(messages[1].Size, QByteArray("Subject: zwei\r\n\r\nletzte Zeile ohne Ende\r\n").size());
        EXPECT_FALSE(messages[0].HeadOnly);
    }
}

TEST(MessageStreamSplitter, SingleMessageKeepsFromLinesAndEmptyLines)
{
    const QByteArray eml = "From: a@example.org\r\nSubject: x\r\n\r\nFrom here on\r\n\r\n";
    const std::vector<TFileMessage> messages = Split(eml, false, 7);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(Joined(messages[0].Lines), QByteArray("From: a@example.org\nSubject: x\n\nFrom here on\n"));
    EXPECT_EQ(messages[0].Size, eml.size());
    EXPECT_TRUE(Split(QByteArray(), false, 1).empty());
}

TEST(MessageStreamSplitter, OversizedMessagesKeepTheirHeadAndTheirSize)
{
    TMessageFileLimits limits;
    limits.MaxWholeMessageBytes = 2000;
    limits.MaxLineBytes = 50;
    limits.HeadBodyLines = 3;
    QByteArray eml = "Subject: gross\n" + QByteArray(200, 'h') + "\n\n";
    for (int i = 0; i < 500; ++i)
        eml += "Zeile " + QByteArray::number(i) + "\n";
    const std::vector<TFileMessage> messages = Split(eml, false, 13, limits);
    ASSERT_EQ(messages.size(), 1u);
    const TFileMessage& m = messages[0];
    EXPECT_TRUE(m.HeadOnly);
    EXPECT_EQ(m.Lines.size(), 6);        // two header lines, the empty line, three body lines
    EXPECT_EQ(m.Lines.at(1).size(), 50); // cut to the line limit
    EXPECT_EQ(m.Lines.at(5), QByteArray("Zeile 2"));
    EXPECT_EQ(m.Size, eml.size() + eml.count('\n'));
}

// Header and body lines beyond their bounds are dropped; the size still counts them, also for the rule
// that keeps only the head of a message too large to keep whole.
TEST(MessageStreamSplitter, SurplusHeaderAndBodyLinesAreDroppedButCounted)
{
    TMessageFileLimits limits;
    limits.MaxHeaderLines = 2;
    limits.MaxBodyLines = 3;
    const QByteArray eml = "A: 1\nB: 2\nC: 3\n\none\ntwo\nthree\nfour\nfive\n";
    for (const qint64 whole : {qint64(1000), qint64(40)}) {
        SCOPED_TRACE(whole);
        limits.MaxWholeMessageBytes = whole;
        const std::vector<TFileMessage> messages = Split(eml, false, 5, limits);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(Joined(messages[0].Lines), QByteArray("A: 1\nB: 2\n\none\ntwo\nthree"));
        EXPECT_EQ(messages[0].Size, eml.size() + eml.count('\n'));
        // 31 octets kept, 43 with the dropped body lines.
        EXPECT_EQ(messages[0].HeadOnly, whole == 40);
    }
}

TEST(MessageStreamSplitter, SinkCanStopTheWalk)
{
    int seen = 0;
    TMessageStreamSplitter splitter(true, [&seen](TFileMessage&&) { return ++seen < 1; });
    splitter.Feed(kMbox);
    EXPECT_FALSE(splitter.Finish());
    EXPECT_EQ(seen, 1);
}

TEST(MessageCapture, WholeMessageOnlyWithTheContentFilterBelowTheLimit)
{
    TFileMessage message;
    message.Lines.append("Subject: x");
    message.Lines.append("");
    for (int i = 0; i < 150; ++i)
        message.Lines.append("Zeile " + QByteArray::number(i));
    message.Size = 5000;
    struct Case
    {
        bool filter;
        int maxSize;
        bool headOnly;
        qsizetype lines;
    };
    const Case cases[] = {
        {true, 20480, false, 152}, // small enough: whole
        {true, 5000, false, 102},  // not smaller than the limit: header, empty line, 100 body lines
        {true, 0, false, 152},     // 0: no limit
        {false, 20480, false, 102}, {true, 0, true, 102}, // read only in part
    };
    for (const Case& c : cases) {
        TOptions options;
        options.AIFilter = c.filter;
        options.MaxFilterBodySize = c.maxSize;
        message.HeadOnly = c.headOnly;
        EXPECT_EQ(MessageCapture::CapturedLines(message, options).size(), c.lines)
            << c.filter << " " << c.maxSize << " " << c.headOnly;
    }
    // Lines that are not UTF-8 are read as Windows-1252, as the POP3 client reads them.
    message.Lines = {QByteArray("Subject: Gr\xfc\xdf"
                                "e")};
    EXPECT_EQ(MessageCapture::CapturedLines(message, TOptions()).at(0), QStringLiteral("Subject: Grüße"));
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "retrieval/Pop3ReplyReader.h"

#include "PrintTo.h"

#include <gtest/gtest.h>

namespace {

using TResult = TPop3ReplyReader::TResult;

// Covers dot-stuffing and a bare LF: "..", "...two" and ".one" become ".", "..two" and "one", "lf
// only\n" also ends a line, and only ".\r\n" ends the reply, giving kLines.
const QByteArray kReply = "+OK 42 octets\r\nSubject: x\r\n\r\n..\r\n...two\r\n.one\r\nlf only\nend\r\n.\r\n";
const QList<QByteArray> kLines = {"Subject: x", "", ".", "..two", "one", "lf only", "end"};

// Reads the status line and the multi-line body from whatever has been appended so far.
TResult ReadReply(TPop3ReplyReader& reader, bool* haveStatus, QByteArray* status, QString* error)
{
    // haveStatus carries over between calls, so after NeedMore a later call resumes in the body
    // instead of reading a body line as a status line; false marks the body as not a listing.
    if (!*haveStatus) {
        const TResult result = reader.ReadLine(status, error);
        if (result != TResult::Done)
            return result;
        *haveStatus = true;
        reader.BeginMultiLine(false);
    }
    return reader.ReadMultiLine(error);
}

TEST(Pop3ReplyReader, SameResultWhateverTheSplitPosition)
{
    // Every cut from an empty first part to the whole reply at once; for any cut short of the end
    // the first pass must answer NeedMore.
    for (qsizetype split = 0; split <= kReply.size(); ++split) {
        TPop3ReplyReader reader;
        bool haveStatus = false;
        QByteArray status;
        QString error;
        reader.Append(kReply.left(split));
        TResult result = ReadReply(reader, &haveStatus, &status, &error);
        if (split < kReply.size()) {
            EXPECT_EQ(result, TResult::NeedMore) << split;
            reader.Append(kReply.mid(split));
            result = ReadReply(reader, &haveStatus, &status, &error);
        }
        ASSERT_EQ(result, TResult::Done) << split << " " << error.toStdString();
        EXPECT_EQ(status, QByteArray("+OK 42 octets"));
        EXPECT_EQ(reader.TakeLines(), kLines) << split;
    }
}

TEST(Pop3ReplyReader, OneOctetAtATime)
{
    TPop3ReplyReader reader;
    bool haveStatus = false;
    QByteArray status;
    QString error;
    TResult result = TResult::NeedMore;
    // Asserting NeedMore before each append shows Done comes only with the last octet.
    for (char c : kReply) {
        ASSERT_EQ(result, TResult::NeedMore);
        reader.Append(&c, 1);
        result = ReadReply(reader, &haveStatus, &status, &error);
    }
    ASSERT_EQ(result, TResult::Done);
    EXPECT_EQ(reader.TakeLines(), kLines);
}

TEST(Pop3ReplyReader, NextReplyStaysBuffered)
{
    TPop3ReplyReader reader;
    // Two replies in one buffer: reading the first must leave "+OK next" for the next ReadLine.
    reader.Append("+OK\r\na\r\n.\r\n+OK next\r\n");
    QByteArray line;
    QString error;
    ASSERT_EQ(reader.ReadLine(&line, &error), TResult::Done);
    reader.BeginMultiLine(false);
    ASSERT_EQ(reader.ReadMultiLine(&error), TResult::Done);
    EXPECT_EQ(reader.TakeLines(), QList<QByteArray>{"a"});
    ASSERT_EQ(reader.ReadLine(&line, &error), TResult::Done);
    EXPECT_EQ(line, QByteArray("+OK next"));
}

// multiLine picks ReadMultiLine over ReadLine, listing goes to BeginMultiLine, and error is a key
// mapped to the expected text below, with "" meaning no error text at all.
struct TLimitCase
{
    const char* name;
    QByteArray input;
    bool multiLine;
    bool listing;
    TResult expected;
    const char* error;
};

TEST(Pop3ReplyReader, Limits)
{
    // With a line limit of 8, "12345678\r\n" passes and one more digit fails; without a line end 9
    // octets still answer NeedMore and 10 fail. Four 9-octet lines make 36 octets, past the 30
    // allowed; three listing lines exceed 2, yet the same lines as a message body pass.
    TPop3Limits limits;
    limits.MaxLineLength = 8;
    limits.MaxReplySize = 30;
    limits.MaxListingLines = 2;
    const QString tooLong = QStringLiteral("Die Antwort des Servers enthält eine zu lange Zeile.");
    const TLimitCase cases[] = {
        {"line at the limit", "12345678\r\n", false, false, TResult::Done, ""},
        {"line over the limit", "123456789\r\n", false, false, TResult::Failed, "line"},
        {"endless line without end", QByteArray(10, 'A'), false, false, TResult::Failed, "line"},
        {"endless line not yet over", QByteArray(9, 'A'), false, false, TResult::NeedMore, ""},
        {"reply too big", "1234567\r\n1234567\r\n1234567\r\n1234567\r\n.\r\n", true, false, TResult::Failed,
         "size"},
        {"listing too long", "1 1\r\n2 2\r\n3 3\r\n.\r\n", true, true, TResult::Failed, "lines"},
        {"message lines are not counted", "1 1\r\n2 2\r\n3 3\r\n.\r\n", true, false, TResult::Done, ""},
    };
    for (const TLimitCase& c : cases) {
        TPop3ReplyReader reader(limits);
        reader.Append(c.input);
        QString error;
        QByteArray line;
        TResult result;
        if (c.multiLine) {
            reader.BeginMultiLine(c.listing);
            result = reader.ReadMultiLine(&error);
        } else {
            result = reader.ReadLine(&line, &error);
        }
        EXPECT_EQ(result, c.expected) << c.name;
        // An empty key leaves expected empty, so passing cases also check that no error text was
        // set.
        const QString kind = QLatin1String(c.error);
        QString expected;
        if (kind == QLatin1String("line"))
            expected = tooLong;
        else if (kind == QLatin1String("size"))
            expected = QStringLiteral("Die Antwort des Servers ist zu groß.");
        else if (kind == QLatin1String("lines"))
            expected = QStringLiteral("Die Liste des Servers hat zu viele Zeilen.");
        EXPECT_EQ(error, expected) << c.name;
    }
}

// A captured message keeps its first header and body lines; the rest is dropped, the reply still ends at
// its "." line (also a dot-stuffed one lies beyond the bound) and the next reply is read whole.
TEST(Pop3ReplyReader, MessageKeepsItsBoundedHeaderAndBody)
{
    struct TCase
    {
        const char* name;
        int headerLines;
        qint64 headerBytes;
        int bodyLines;
        QList<QByteArray> kept;
    };
    // "\tfold" continues the B header and "..two" is dot-stuffed; a limit of 2 header lines or 13
    // header bytes keeps only A and B, yet the blank line before the body is kept in every case,
    // and a body limit of 1 or 0 keeps "one" or nothing past it.
    const QByteArray message =
        "A: 1\r\nB: 2\r\n\tfold\r\nC: 3\r\n\r\none\r\n..two\r\nthree\r\n.\r\n+OK next\r\n";
    const TCase cases[] = {
        {"within the bounds", 10, 1000, 10, {"A: 1", "B: 2", "\tfold", "C: 3", "", "one", ".two", "three"}},
        {"header lines", 2, 1000, 10, {"A: 1", "B: 2", "", "one", ".two", "three"}},
        {"header bytes", 10, 13, 10, {"A: 1", "B: 2", "", "one", ".two", "three"}},
        {"body lines", 10, 1000, 1, {"A: 1", "B: 2", "\tfold", "C: 3", "", "one"}},
        {"no body line", 10, 1000, 0, {"A: 1", "B: 2", "\tfold", "C: 3", ""}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPop3Limits limits;
        limits.MaxHeaderLines = c.headerLines;
        limits.MaxHeaderBytes = c.headerBytes;
        limits.MaxBodyLines = c.bodyLines;
        // Each case runs for raw lines and for text lines, which must equal the Latin-1 decoding
        // of the same kept lines.
        for (const bool text : {false, true}) {
            TPop3ReplyReader reader(limits);
            reader.Append(message);
            reader.BeginMessage(text);
            QString error;
            ASSERT_EQ(reader.ReadMultiLine(&error), TResult::Done) << error.toStdString();
            if (text) {
                QStringList expected;
                for (const QByteArray& line : c.kept)
                    expected.append(QString::fromLatin1(line));
                EXPECT_EQ(reader.TakeTextLines(), expected);
            } else {
                EXPECT_EQ(reader.TakeLines(), c.kept);
            }
            QByteArray line;
            // Dropped lines are still consumed up to the "." line, so the next status line follows
            // intact.
            ASSERT_EQ(reader.ReadLine(&line, &error), TResult::Done);
            EXPECT_EQ(line, QByteArray("+OK next"));
            // A plain multi-line reply after it is not bounded.
            reader.Append("+OK\r\nA: 1\r\nB: 2\r\nC: 3\r\n\r\none\r\ntwo\r\n.\r\n");
            ASSERT_EQ(reader.ReadLine(&line, &error), TResult::Done);
            reader.BeginMultiLine(false);
            ASSERT_EQ(reader.ReadMultiLine(&error), TResult::Done);
            // All 6 lines come back although the bounds above would cut them: the limits from
            // BeginMessage do not carry over to BeginMultiLine.
            EXPECT_EQ(reader.TakeLines().size(), 6);
        }
    }
}

TEST(Pop3ReplyReader, StatusLines)
{
    // Only a leading "+OK" counts as positive, so a SASL "+ " challenge and "-ERR +OK" do not;
    // ReplyText drops the status word and the blank after it, leaving nothing for a bare "+OK".
    EXPECT_TRUE(TPop3ReplyReader::IsPositive("+OK"));
    EXPECT_TRUE(TPop3ReplyReader::IsPositive("+OK 2 320"));
    EXPECT_FALSE(TPop3ReplyReader::IsPositive("-ERR +OK"));
    EXPECT_FALSE(TPop3ReplyReader::IsPositive("+ challenge"));
    EXPECT_EQ(TPop3ReplyReader::ReplyText("-ERR [AUTH] failed"), QByteArray("[AUTH] failed"));
    EXPECT_EQ(TPop3ReplyReader::ReplyText("+OK"), QByteArray());
}

} // namespace

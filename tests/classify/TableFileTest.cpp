// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintTo.h"
#include "TempDir.h"
#include "classify/TZNTokenizer.h"

#include <gtest/gtest.h>

namespace {
// Takes a copy by value and returns it sorted, so comparisons ignore the table's own order.
QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

TEST(TableFile, TriplesWithCrLfInDictionaryOrder)
{
    TZNTokenizer t;
    // "Grüße" twice in a message learned with false gives 0 good and 2 bad. "alpha" once in each
    // call gives 1 good and 1 bad.
    t.Learn(QStringLiteral("Gr\u00FC\u00DFe Gr\u00FC\u00DFe alpha"), false);
    t.Learn(QStringLiteral("alpha"), true);
    QByteArray expected;
    // Each token is written as UTF-8, then its good count and its bad count, each followed by
    // CRLF, in WordsLearned order.
    for (const QString& word : t.WordsLearned()) {
        const TTokenCounts* c = t.LearnedCounts(word);
        expected += word.toUtf8() + "\r\n" + QByteArray::number(c->Good) + "\r\n" +
                    QByteArray::number(c->Bad) + "\r\n";
    }
    EXPECT_EQ(t.SaveToBytes(), expected);
    EXPECT_TRUE(expected.contains("Gr\xC3\xBC\xC3\x9F"
                                  "e\r\n0\r\n2\r\n"));
    EXPECT_TRUE(expected.contains("alpha\r\n1\r\n1\r\n"));

    TTempDir dir;
    // The saved file matches SaveToBytes byte for byte.
    ASSERT_TRUE(t.SaveToFile(dir.File(QStringLiteral("Pravon.afi"))));
    EXPECT_EQ(dir.Read(QStringLiteral("Pravon.afi")), expected);
    // Counts of every length, written with their own digit loop.
    TZNTokenizer counts;
    // 2147483647 is the largest 32-bit signed count; a larger value is refused when loading, as in
    // the malformed files below.
    counts.LoadFromBytes("largest\r\n2147483647\r\n10\r\nnothing\r\n0\r\n100\r\nnine\r\n9\r\n1000000\r\n");
    const QByteArray saved = counts.SaveToBytes();
    // 9+12+4 = 25 bytes for "largest", 9+3+5 = 17 for "nothing" and 6+3+9 = 18 for "nine": 60 in
    // all.
    EXPECT_EQ(saved.size(), 60);
    EXPECT_TRUE(saved.contains("largest\r\n2147483647\r\n10\r\n"));
    EXPECT_TRUE(saved.contains("nothing\r\n0\r\n100\r\n"));
    EXPECT_TRUE(saved.contains("nine\r\n9\r\n1000000\r\n"));

    TZNTokenizer empty;
    // An empty table still creates a file, of zero bytes.
    ASSERT_TRUE(empty.SaveToFile(dir.File(QStringLiteral("empty.afi"))));
    EXPECT_TRUE(dir.Exists(QStringLiteral("empty.afi")));
    EXPECT_TRUE(dir.Read(QStringLiteral("empty.afi")).isEmpty());
}

TEST(TableFile, MissingFileLoadsAnEmptyTable)
{
    TTempDir dir;
    TZNTokenizer t;
    t.Learn(QStringLiteral("something"), true);
    // Loading a missing file returns false and clears what was learned before.
    EXPECT_FALSE(t.LoadFromFile(dir.File(QStringLiteral("none.afi"))));
    EXPECT_EQ(t.NumWordsLearned(), 0);
    EXPECT_TRUE(t.WordsLearned().isEmpty());
}

TEST(TableFile, MalformedFilesKeepEveryCompleteValidTriple)
{
    // A 5000-byte line; the triple it starts is dropped while the triples around it survive.
    const QByteArray longLine(5000, 'x');
    const struct
    {
        const char* name;
        QByteArray content;
        QStringList words;
    } rows[] = {
        {"good file",
         "alpha\r\n1\r\n2\r\nbravo\r\n0\r\n7\r\n",
         {QStringLiteral("alpha"), QStringLiteral("bravo")}},
        {"count that is no number", "alpha\r\n1\r\nzwei\r\nbravo\r\n0\r\n7\r\n", {QStringLiteral("bravo")}},
        {"negative count", "alpha\r\n-1\r\n2\r\nbravo\r\n0\r\n7\r\n", {QStringLiteral("bravo")}},
        {"count beyond 32 bits",
         "alpha\r\n1\r\n99999999999\r\nbravo\r\n0\r\n7\r\n",
         {QStringLiteral("bravo")}},
        {"file ends inside a triple", "alpha\r\n1\r\n2\r\nbravo\r\n0\r\n", {QStringLiteral("alpha")}},
        {"last line without line break", "alpha\r\n1\r\n2", {QStringLiteral("alpha")}},
        {"bare LF line ends",
         "alpha\n1\n2\nbravo\n3\n4\n",
         {QStringLiteral("alpha"), QStringLiteral("bravo")}},
        {"over-long line",
         "alpha\r\n1\r\n2\r\n" + longLine + "\r\n1\r\n1\r\nbravo\r\n0\r\n7\r\n",
         {QStringLiteral("alpha"), QStringLiteral("bravo")}},
        {"token far beyond any token size",
         QByteArray(2000, 'y') + "\r\n1\r\n1\r\nbravo\r\n0\r\n7\r\n",
         {QStringLiteral("bravo")}},
        {"binary garbage", QByteArray("\x00\x01\xff\r\n\r\n\r\n\r\n", 10), {}},
        {"old Windows-1252 token",
         "Gr\xfc\xdf"
         "e\r\n1\r\n0\r\n",
         {QStringLiteral("Gr\u00FC\u00DFe")}},
        {"empty file", "", {}},
    };
    TTempDir dir;
    // Each row overwrites the same file and loads into a fresh tokenizer. Loading succeeds even
    // for malformed content: a bad or out-of-range count drops only its own triple, an incomplete
    // last triple is dropped, and bare LF line ends are accepted.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TZNTokenizer t;
        const QString path = dir.Write(QStringLiteral("t.afi"), row.content);
        EXPECT_TRUE(t.LoadFromFile(path));
        // Sorted because the load order need not match the expected order.
        EXPECT_EQ(Sorted(t.WordsLearned()), row.words);
        EXPECT_EQ(t.NumWordsLearned(), row.words.size());
    }
}

TEST(TableFile, LinesCutByTheFilesReadChunksAreReadWhole)
{
    // The file is read in chunks of 64 KiB: whole padding triples put the cut `cut` bytes into the tail.
    constexpr qsizetype kChunk = 64 * 1024;
    const struct
    {
        const char* name;
        qsizetype cut;
        QByteArray tail;
        QStringList expected;
    } rows[] = {
        {"a token cut after three letters", 3, "straddle\r\n3\r\n4\r\nafter\r\n1\r\n2\r\n",
         {QStringLiteral("straddle"), QStringLiteral("after")}},
        {"an over-long line cut in its middle", 3000,
         QByteArray(6000, 'x') + "\r\n1\r\n1\r\nafter\r\n1\r\n2\r\n", {QStringLiteral("after")}},
        {"a line cut between CR and LF", 3, "cr\r\n5\r\n6\r\nafter\r\n1\r\n2\r\n",
         {QStringLiteral("cr"), QStringLiteral("after")}},
    };
    TTempDir dir;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray content;
        // Pads with whole triples until within 40 bytes of the target. One 'p' filler triple then
        // makes the content end exactly cut bytes before 64 KiB. The -8 is the length of
        // "\r\n1\r\n1\r\n". For cut 3, "str" of "straddle" lies in the first chunk and the rest in
        // the second; in the CR/LF row, "cr\r" lies before the boundary and "\n" after it.
        for (int i = 0; content.size() < kChunk - row.cut - 40; ++i)
            content += "pad" + QByteArray::number(i) + "\r\n1\r\n1\r\n";
        content += QByteArray(kChunk - row.cut - content.size() - 8, 'p') + "\r\n1\r\n1\r\n";
        ASSERT_EQ(content.size(), kChunk - row.cut);
        TZNTokenizer t;
        ASSERT_TRUE(t.LoadFromFile(dir.Write(QStringLiteral("t.afi"), content + row.tail)));
        for (const QString& word : row.expected)
            EXPECT_NE(t.LearnedCounts(word), nullptr) << word.toStdString();
        // "after" with bad count 2 shows that reading stays on triple boundaries after the cut
        // line.
        ASSERT_NE(t.LearnedCounts(u"after"), nullptr);
        EXPECT_EQ(t.LearnedCounts(u"after")->Bad, 2);
    }
}

TEST(TableFile, DuplicateTokensReplaceEarlierCountsAndCountOnce)
{
    TZNTokenizer t;
    // The second spelling replaces counts 1/2 with 5/6 but keeps the first spelling "Alpha";
    // lookups ignore case.
    t.LoadFromBytes("Alpha\r\n1\r\n2\r\nALPHA\r\n5\r\n6\r\n");
    EXPECT_EQ(t.WordsLearned(), QStringList({QStringLiteral("Alpha")}));
    EXPECT_EQ(t.NumWordsLearned(), 1);
    EXPECT_EQ(t.LearnedCounts(u"alpha")->Good, 5);
    EXPECT_EQ(t.LearnedCounts(u"alpha")->Bad, 6);
}

TEST(TableFile, LargeTableSavesAndLoadsBackIdentically)
{
    // Token i is "tok" + i * 7919 with good count i % 13 and bad count i % 5 + 1.
    constexpr int kTokens = 300000;
    QByteArray content;
    // About 20 bytes per triple.
    content.reserve(kTokens * 20);
    for (int i = 0; i < kTokens; ++i) {
        content += "tok";
        // qint64 because the product reaches 299999 × 7919 ≈ 2.38e9, beyond a 32-bit int.
        content += QByteArray::number(qint64(i) * 7919);
        content += "\r\n";
        content += QByteArray::number(i % 13);
        content += "\r\n";
        content += QByteArray::number(i % 5 + 1);
        content += "\r\n";
    }
    TTempDir dir;
    TZNTokenizer first;
    first.LoadFromBytes(content);
    ASSERT_EQ(first.NumWordsLearned(), kTokens);
    const QString path = dir.File(QStringLiteral("Pravon.afi"));
    ASSERT_TRUE(first.SaveToFile(path));
    TZNTokenizer second;
    ASSERT_TRUE(second.LoadFromFile(path));
    ASSERT_EQ(second.NumWordsLearned(), kTokens);
    // Loading inserts in file order, so chains come back reversed: the content must be identical, the
    // order of the next file need not be.
    int checked = 0;
    for (const QString& word : second.WordsLearned()) {
        // Recovers i from the token's digits, so each loaded entry can be checked against its
        // formula.
        const qint64 i = word.mid(3).toLongLong() / 7919;
        const TTokenCounts* counts = second.LearnedCounts(word);
        ASSERT_EQ(counts->Good, i % 13) << word.toStdString();
        ASSERT_EQ(counts->Bad, i % 5 + 1) << word.toStdString();
        ++checked;
    }
    EXPECT_EQ(checked, kTokens);
    // Same total size, since every triple is written back with the same digits.
    EXPECT_EQ(second.SaveToBytes().size(), content.size());
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintTo.h"
#include "TempDir.h"
#include "classify/ContentFilter.h"
#include "classify/TZNTokenizer.h"

#include <functional>
#include <gtest/gtest.h>

namespace {
// A table of about 60 KiB as files really hold them, with the lines a read must get right: UTF-8 and
// Windows-1252 tokens, a token written twice in other letter cases (the later counts win, the first spelling
// stays), damaged triples and a bare LF.
QByteArray TableContent()
{
    // Each triple is a token line and two count lines. i * 7919 keeps the 3000 tokens distinct;
    // every 500th i adds a UTF-8 token, every 700th a Windows-1252 token with bare LF endings, and
    // i == 1500 adds a triple whose second line is not a number, followed by "ALPHA" repeating the
    // first token.
    QByteArray content;
    content += "Alpha\r\n1\r\n2\r\n";
    for (int i = 0; i < 3000; ++i) {
        content += "tok" + QByteArray::number(i * 7919) + "\r\n" + QByteArray::number(i % 13) + "\r\n" +
                   QByteArray::number(i % 7 + 1) + "\r\n";
        if (i % 500 == 0)
            content += "gr\xC3\xBC\xC3\x9F"
                       "e" +
                       QByteArray::number(i) + "\r\n3\r\n4\r\n";
        if (i % 700 == 0)
            content += "caf\xE9" + QByteArray::number(i) + "\n5\n0\n";
        if (i == 1500)
            content += "kaputt\r\nzwei\r\n1\r\nALPHA\r\n5\r\n6\r\n";
    }
    return content;
}

// Besides the given words it probes four more: the upper-case spelling of a UTF-8 token, the
// lower-case spelling of "Alpha", an unknown word and the token of the damaged triple. A failing
// ASSERT leaves only this helper, not the test.
void ExpectSameLookups(const TZNTokenizer& actual, const TZNTokenizer& expected, const QStringList& words)
{
    EXPECT_EQ(actual.NumWordsLearned(), expected.NumWordsLearned());
    int64_t good = 0, bad = 0, expectedGood = 0, expectedBad = 0;
    actual.LearnedTotals(&good, &bad);
    expected.LearnedTotals(&expectedGood, &expectedBad);
    EXPECT_EQ(good, expectedGood);
    EXPECT_EQ(bad, expectedBad);
    for (const QString& word :
         words + QStringList{QStringLiteral("GR\u00DC\u00DFE500"), QStringLiteral("alpha"),
                             QStringLiteral("unbekannt"), QStringLiteral("kaputt")}) {
        const TTokenCounts* a = actual.LearnedCounts(word);
        const TTokenCounts* e = expected.LearnedCounts(word);
        ASSERT_EQ(a == nullptr, e == nullptr) << word.toStdString();
        if (a) {
            ASSERT_EQ(a->Good, e->Good) << word.toStdString();
            ASSERT_EQ(a->Bad, e->Bad) << word.toStdString();
        }
    }
}

// Known tokens in other letter cases, repeated words and unknown words, so probabilities depend on
// case folding and repetition.
const QStringList kTexts = {QStringLiteral("tok7919 tok15838 gr\u00FC\u00DFe0 alpha neu neu"),
                            QStringLiteral("TOK23757 caf\u00E9700 ganz anderes tok0 tok0 tok0"),
                            QStringLiteral("nichts davon ist bekannt")};

// True only if the file exists and carries no group or other read or write bit; execute bits are
// not checked.
bool OnlyOwnerMayRead(const QString& path)
{
    const auto others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    return QFile::exists(path) && (QFile::permissions(path) & others) == 0;
}
} // namespace

TEST(LearnedIndex, MappedTableAnswersAndGrowsLikeTheReadTable)
{
    TTempDir dir;
    const QString table = dir.Write(QStringLiteral("Pravon.afi"), TableContent());
    const QString index = dir.File(QStringLiteral("Pravon.afi.idx"));
    TZNTokenizer read;
    ASSERT_TRUE(read.LoadFromFile(table));
    const QStringList words = read.WordsLearned();
    ASSERT_GT(words.size(), 3000);

    // The first load reads the lines and writes the index; the next one maps it.
    TZNTokenizer writer;
    // The third argument lets this load write the index. The writer itself still answers from the
    // lines it read, and the index it wrote is readable by its owner only.
    ASSERT_TRUE(writer.LoadFromFile(table, index, true));
    EXPECT_FALSE(writer.AnswersFromIndex());
    EXPECT_TRUE(OnlyOwnerMayRead(index));
    TZNTokenizer mapped;
    ASSERT_TRUE(mapped.LoadFromFile(table, index));
    ASSERT_TRUE(mapped.AnswersFromIndex());
    ExpectSameLookups(mapped, read, words);
    for (const QString& text : kTexts) {
        // Probabilities are compared exactly, so answers from the mapped index must equal those
        // from the read table bit for bit.
        EXPECT_EQ(mapped.SpamProbability(text), read.SpamProbability(text)) << text.toStdString();
        EXPECT_EQ(mapped.TokenProbability(text.section(u' ', 0, 0), 2),
                  read.TokenProbability(text.section(u' ', 0, 0), 2));
    }
    EXPECT_TRUE(mapped.AnswersFromIndex());

    // A walk or a change first builds the table from the index: the one the read gave, in its order.
    EXPECT_EQ(mapped.WordsLearned(), words);
    // Listing the words builds the in-memory table from the index, and from then on answers no
    // longer come from the index.
    EXPECT_FALSE(mapped.AnswersFromIndex());
    EXPECT_EQ(mapped.SaveToBytes(), read.SaveToBytes());
    TZNTokenizer learner;
    ASSERT_TRUE(learner.LoadFromFile(table, index));
    ASSERT_TRUE(learner.AnswersFromIndex());
    EXPECT_EQ(learner.Learn(kTexts[0], false), read.Learn(kTexts[0], false));
    EXPECT_EQ(learner.Unlearn(kTexts[1], true), read.Unlearn(kTexts[1], true));
    EXPECT_EQ(learner.NumWordsLearned(), read.NumWordsLearned());
    EXPECT_EQ(learner.SaveToBytes(), read.SaveToBytes());

    // Saving writes the index of the new file; it maps like the file reads.
    ASSERT_TRUE(learner.SaveToFile(table, index));
    TZNTokenizer reread;
    ASSERT_TRUE(reread.LoadFromFile(table));
    TZNTokenizer remapped;
    ASSERT_TRUE(remapped.LoadFromFile(table, index));
    ASSERT_TRUE(remapped.AnswersFromIndex());
    ExpectSameLookups(remapped, reread, reread.WordsLearned());
    EXPECT_EQ(remapped.SaveToBytes(), reread.SaveToBytes());
}

// Each row builds a fresh index from the original content, then damages the index or swaps the
// table. The load must fall back to reading the lines and give the same answers as a plain read.
TEST(LearnedIndex, IndexOfAnyOtherContentIsNotUsed)
{
    const QByteArray content = TableContent();
    QByteArray sameSize = content;
    const qsizetype at = sameSize.indexOf("tok7919\r\n1\r\n");
    ASSERT_GE(at, 0);
    // The offset lands on the first count line after "tok7919" (7 characters plus CRLF). Changing
    // '1' to '9' keeps the file size, so the size alone cannot show that the index is stale.
    sameSize[at + 9] = '9';
    const struct
    {
        const char* name;
        QByteArray table;
        std::function<void(QByteArray&)> damageIndex;
    } rows[] = {
        {"one count changed, same size", sameSize, [](QByteArray&) {}},
        {"a triple added", content + "neu\r\n1\r\n1\r\n", [](QByteArray&) {}},
        {"index cut short", content, [](QByteArray& index) { index.chop(4); }},
        {"index of another layout", content, [](QByteArray& index) { index[7] = '9'; }},
        {"index grown", content, [](QByteArray& index) { index.append(4, '\0'); }},
        {"index empty", content, [](QByteArray& index) { index.clear(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TTempDir dir;
        const QString table = dir.Write(QStringLiteral("Pravon.afi"), content);
        const QString index = dir.File(QStringLiteral("Pravon.afi.idx"));
        TZNTokenizer writer;
        ASSERT_TRUE(writer.LoadFromFile(table, index, true));
        QByteArray indexBytes = dir.Read(QStringLiteral("Pravon.afi.idx"));
        ASSERT_FALSE(indexBytes.isEmpty());
        row.damageIndex(indexBytes);
        dir.Write(QStringLiteral("Pravon.afi.idx"), indexBytes);
        dir.Write(QStringLiteral("Pravon.afi"), row.table);

        TZNTokenizer read;
        ASSERT_TRUE(read.LoadFromFile(table));
        TZNTokenizer loaded;
        ASSERT_TRUE(loaded.LoadFromFile(table, index));
        EXPECT_FALSE(loaded.AnswersFromIndex());
        ExpectSameLookups(loaded, read, read.WordsLearned());
    }
}

TEST(LearnedIndex, DamagedIndexBodyIsNeverReadOutsideTheFile)
{
    TTempDir dir;
    const QString table = dir.Write(QStringLiteral("Pravon.afi"), TableContent());
    const QString index = dir.File(QStringLiteral("Pravon.afi.idx"));
    TZNTokenizer writer;
    ASSERT_TRUE(writer.LoadFromFile(table, index, true));
    const QStringList words = writer.WordsLearned();
    // Every byte after the 64-byte header is overwritten with each fill. Lookups, scoring and
    // learning must finish without reading outside the mapping; the final check then holds once
    // Learn has moved the tokenizer onto the in-memory table.
    for (const char fill : {'\xFF', '\0', '\x7F'}) {
        SCOPED_TRACE(int(fill));
        QByteArray bytes = dir.Read(QStringLiteral("Pravon.afi.idx"));
        // Records, slots and keys after the header: offsets, sizes and record numbers all out of range.
        for (qsizetype i = 64; i < bytes.size(); ++i)
            bytes[i] = fill;
        dir.Write(QStringLiteral("Pravon.afi.idx"), bytes);
        TZNTokenizer loaded;
        ASSERT_TRUE(loaded.LoadFromFile(table, index));
        for (const QString& word : words)
            loaded.LearnedCounts(word);
        loaded.SpamProbability(kTexts[0]);
        loaded.Learn(kTexts[1], true);
        EXPECT_FALSE(loaded.AnswersFromIndex());
    }
}

// The index goes beside the data directory's table. Passing false, or the second argument true for
// the filter, must not create it; only the ordinary LoadAtStart writes it.
TEST(LearnedIndex, WrittenOnlyForLargeTablesAndNeverByReadOnlyLoads)
{
    TTempDir dir;
    const QString table = dir.Write(QStringLiteral("data/Pravon.afi"), TableContent());
    const QString index = TContentFilter::IndexFile(dir.File(QStringLiteral("data")));
    TZNTokenizer reader;
    ASSERT_TRUE(reader.LoadFromFile(table, index, false));
    EXPECT_FALSE(QFile::exists(index));

    TContentFilter filter;
    ASSERT_TRUE(filter.LoadAtStart(dir.File(QStringLiteral("data")), true));
    EXPECT_FALSE(QFile::exists(index));
    ASSERT_TRUE(filter.LoadAtStart(dir.File(QStringLiteral("data"))));
    EXPECT_TRUE(QFile::exists(index));
    // A table that has shrunk below the size worth an index takes the stale one away: it holds words.
    TZNTokenizer small;
    small.Learn(QStringLiteral("wenige Worte"), true);
    // A table of two words is too small for an index, and saving it removes the one already there.
    ASSERT_TRUE(small.SaveToFile(table, index));
    EXPECT_FALSE(QFile::exists(index));

    ASSERT_TRUE(reader.SaveToFile(table, index));
    EXPECT_TRUE(OnlyOwnerMayRead(index));
    // Resetting what was learned removes both the table and its index.
    filter.ResetLearned(dir.File(QStringLiteral("data")));
    EXPECT_FALSE(QFile::exists(table));
    EXPECT_FALSE(QFile::exists(index));
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintTo.h"
#include "classify/TZNTokenizer.h"

#include <gtest/gtest.h>

namespace {
// The values the program runs with.
void UseProgramSettings(TZNTokenizer& t)
{
    t.SetMinTokenSize(5);
    t.SetNoGoodNoBadEntryFactor(30);
    t.SetGoodLeadFactor(2);
}

// One CRLF-terminated table entry as LoadFromBytes reads it.
QByteArray Triple(const char* token, int good, int bad)
{
    return QByteArray(token) + "\r\n" + QByteArray::number(good) + "\r\n" + QByteArray::number(bad) + "\r\n";
}
} // namespace

TEST(ZNTokenizer, ComponentDefaults)
{
    TZNTokenizer t;
    // The default delimiter set; the tests below show that tab, CR, LF, quotes and backspace also
    // separate tokens.
    EXPECT_EQ(t.Delimiters(), QStringLiteral(" ,;:.-*=\"'^<>()[]{}/&+-:"));
    EXPECT_FALSE(t.AllowNumericOnlyTokens());
    EXPECT_EQ(t.MinTokenSize(), 3u);
    EXPECT_EQ(t.MaxTokenSize(), 25u);
    EXPECT_EQ(t.NoGoodEntryFactor(), 90u);
    EXPECT_EQ(t.NoBadEntryFactor(), 10u);
    EXPECT_EQ(t.NoGoodNoBadEntryFactor(), 40u);
    EXPECT_EQ(t.GoodLeadFactor(), 1u);
    EXPECT_EQ(t.NumWordsLearned(), 0);
}

TEST(ZNTokenizer, SettersRefuseOutOfRangeValuesAndKeepTheOldOne)
{
    struct Row
    {
        const char* name;
        bool (TZNTokenizer::*set)(uint32_t);
        uint32_t (TZNTokenizer::*get)() const;
        uint32_t low, high;
    };
    const Row rows[] = {
        {"NoGoodEntryFactor", &TZNTokenizer::SetNoGoodEntryFactor, &TZNTokenizer::NoGoodEntryFactor, 51, 99},
        {"NoBadEntryFactor", &TZNTokenizer::SetNoBadEntryFactor, &TZNTokenizer::NoBadEntryFactor, 1, 49},
        {"NoGoodNoBadEntryFactor", &TZNTokenizer::SetNoGoodNoBadEntryFactor,
         &TZNTokenizer::NoGoodNoBadEntryFactor, 2, 98},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TZNTokenizer t;
        const uint32_t before = (t.*row.get)();
        // Tries values just outside both ends, plus 50, 0 and 1000. A value inside the range (50
        // for NoGoodNoBadEntryFactor) is skipped.
        for (const uint32_t refused : {row.low - 1, row.high + 1, 50u, 0u, 1000u}) {
            if (refused >= row.low && refused <= row.high)
                continue;
            EXPECT_FALSE((t.*row.set)(refused)) << refused;
            // A refused value leaves the previous setting unchanged.
            EXPECT_EQ((t.*row.get)(), before);
        }
        EXPECT_TRUE((t.*row.set)(row.low));
        EXPECT_EQ((t.*row.get)(), row.low);
        EXPECT_TRUE((t.*row.set)(row.high));
        EXPECT_EQ((t.*row.get)(), row.high);
    }
    TZNTokenizer t;
    // GoodLeadFactor refuses 0 but accepts 4000.
    EXPECT_FALSE(t.SetGoodLeadFactor(0));
    EXPECT_EQ(t.GoodLeadFactor(), 1u);
    EXPECT_TRUE(t.SetGoodLeadFactor(4000));
    EXPECT_EQ(t.GoodLeadFactor(), 4000u);
    // SetMaxTokenSize clamps rather than refuses: 250 becomes 100, while 7 is taken as it is.
    t.SetMaxTokenSize(250);
    EXPECT_EQ(t.MaxTokenSize(), 100u);
    t.SetMaxTokenSize(7);
    EXPECT_EQ(t.MaxTokenSize(), 7u);
}

TEST(ZNTokenizer, TokenizeSplitsCountsAndCuts)
{
    struct Row
    {
        const char* name;
        QString text;
        int found;
        QStringList tokens; // sorted
    };
    // The found count includes short and rejected tokens: "ab abc abcd abcde" finds 4 but keeps
    // only the 5-letter one. "-12345" yields "12345" because '-' separates, so the number row
    // finds 4 tokens but keeps only "12a45" and "99999999999". 23 letters and two emoji are 25
    // characters but 27 UTF-16 units, so they fit MaxTokenSize whole.
    const Row rows[] = {
        {"separators of the default set and the fixed ones",
         QStringLiteral("alpha,beta;gamma\tdelta\r\nepsilon"),
         5,
         {QStringLiteral("alpha"), QStringLiteral("delta"), QStringLiteral("epsilon"),
          QStringLiteral("gamma")}},
        {"short tokens count but are not kept",
         QStringLiteral("ab abc abcd abcde"),
         4,
         {QStringLiteral("abcde")}},
        {"quotes and backspace separate",
         QStringLiteral("quote\"inside'apostr\bback"),
         4,
         {QStringLiteral("apostr"), QStringLiteral("inside"), QStringLiteral("quote")}},
        {"long tokens are cut, the last one too",
         QStringLiteral("%1 %2").arg(QString(30, u'x'), QString(27, u'y')),
         2,
         {QString(25, u'x'), QString(25, u'y')}},
        {"characters, not UTF-16 units, are counted and never split",
         QStringLiteral("%1\U0001F600\U0001F600").arg(QString(23, u'a')),
         1,
         {QString(23, u'a') + QStringLiteral("\U0001F600\U0001F600")}},
        {"umlauts belong to words",
         QStringLiteral("Gr\u00FC\u00DFe aus M\u00FCnchen"),
         3,
         {QStringLiteral("Gr\u00FC\u00DFe"), QStringLiteral("M\u00FCnchen")}},
        {"integers are rejected by the component's own rule",
         QStringLiteral("12345 -12345 99999999999 12a45"),
         4,
         {QStringLiteral("12a45"), QStringLiteral("99999999999")}},
        {"empty text", QString(), 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TZNTokenizer t;
        UseProgramSettings(t);
        // Tokenize returns the number found; CurrentTokens holds only the kept ones.
        EXPECT_EQ(t.Tokenize(row.text), row.found);
        QStringList tokens = t.CurrentTokens();
        tokens.sort();
        EXPECT_EQ(tokens, row.tokens);
    }
}

TEST(ZNTokenizer, TokenEventSeesCutTokenAndDecidesAndCaseFoldedTokensCount)
{
    TZNTokenizer t;
    UseProgramSettings(t);
    t.SetMaxTokenSize(6);
    QStringList seen;
    // The callback sees each token already cut to MaxTokenSize 6 ("abcdefghij" arrives as
    // "abcdef") and decides through add whether it is kept.
    t.OnTokenFound = [&](QStringView token, bool& add) {
        seen.append(token.toString());
        add = !token.startsWith(u"skip");
    };
    // The six found include "skipme", which the callback then refuses.
    EXPECT_EQ(t.Tokenize(QStringLiteral("Hello HELLO hello skipme 12345 abcdefghij")), 6);
    EXPECT_EQ(seen,
              QStringList({QStringLiteral("Hello"), QStringLiteral("HELLO"), QStringLiteral("hello"),
                           QStringLiteral("skipme"), QStringLiteral("12345"), QStringLiteral("abcdef")}));
    // Case-folded spellings share one count, 3 for "hello". CurrentTokens keeps only the first
    // spelling, "Hello".
    EXPECT_EQ(t.CurrentCount(u"hello"), 3);
    EXPECT_EQ(t.CurrentCount(u"skipme"), 0);
    EXPECT_EQ(t.CurrentCount(u"12345"), 1); // the event accepts numbers the component would reject
    EXPECT_TRUE(t.CurrentTokens().contains(QStringLiteral("Hello")));
    EXPECT_FALSE(t.CurrentTokens().contains(QStringLiteral("HELLO")));
}

TEST(ZNTokenizer, NestedCallFromTheTokenEventIsRefused)
{
    TZNTokenizer t;
    UseProgramSettings(t);
    int nested = -1;
    // Tries to re-enter Learn from inside the callback, once only.
    t.OnTokenFound = [&](QStringView, bool&) {
        if (nested < 0)
            nested = t.Learn(QStringLiteral("other words entirely"), false);
    };
    EXPECT_EQ(t.Learn(QStringLiteral("first second"), true), 2);
    // The nested call returns 0 and learns nothing, while the outer Learn still adds its two
    // tokens.
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(t.NumWordsLearned(), 2);
    EXPECT_EQ(t.LearnedCounts(u"other"), nullptr);
}

TEST(ZNTokenizer, NormalizeText)
{
    const struct
    {
        QString in, out;
    } rows[] = {
        {QStringLiteral("Wort &AMP; <b>zweites</b>"), QStringLiteral("Wort & zweites")},
        {QStringLiteral("a<br><p>b</p>c"), QStringLiteral("abc")},
        {QStringLiteral("vorne <a href=x rest ohne Ende"), QStringLiteral("vorne ")},
        {QStringLiteral("1 > 0 ok"), QStringLiteral("1 > 0 ok")},
        {QStringLiteral("&nbsp;x&QUOT;y&Auml;&OUML;&uuml;"), QStringLiteral("xy\u00E4\u00F6\u00FC")},
        {QStringLiteral("&amp;nbsp;"), QStringLiteral("&nbsp;")}, // entities are replaced in a fixed order
        {QStringLiteral("&lt;bleibt&gt;"), QStringLiteral("&lt;bleibt&gt;")},
        {QString(), QString()},
    };
    // Tags are removed, and an unterminated tag drops the rest of the text. A lone ">" stays.
    // Entity names ignore case. "&nbsp;" and "&quot;" vanish. "&amp;nbsp;" becomes "&nbsp;"
    // because "&amp;" is replaced after "&nbsp;". "&lt;" and "&gt;" are left alone.
    for (const auto& row : rows)
        EXPECT_EQ(TZNTokenizer::NormalizeText(row.in), row.out) << row.in.toStdString();
}

TEST(ZNTokenizer, RoundHalfEven)
{
    const struct
    {
        double in;
        int out;
    } rows[] = {{0.5, 0},   {1.5, 2},     {2.5, 2},   {12.5, 12}, {37.5, 38},  {99.5, 100},
                {98.5, 98}, {49.999, 50}, {50.5, 50}, {0.0, 0},   {99.86, 100}};
    // Halves go to the even neighbour: 0.5 gives 0, 1.5 and 2.5 give 2, 99.5 gives 100. Other
    // values round to the nearest, so 49.999 gives 50.
    for (const auto& row : rows)
        EXPECT_EQ(TZNTokenizer::RoundHalfEven(row.in), row.out) << row.in;
}

TEST(ZNTokenizer, TokenProbabilities)
{
    TZNTokenizer t;
    UseProgramSettings(t);
    t.LoadFromBytes(Triple("badbad", 0, 3) + Triple("goodgood", 4, 0) + Triple("neutral", 1, 2) +
                    Triple("halfdown", 7, 2) + Triple("halfup", 5, 6) + Triple("almostbad", 1, 1000) +
                    Triple("zerozero", 0, 0));
    const struct
    {
        const char* token;
        int occurrences;
        int p;
    } rows[] = {
        {"unknown", 1, 30},    // NoGoodNoBadEntryFactor
        {"badbad", 1, 90},     // 100 -> NoGoodEntryFactor
        {"goodgood", 1, 10},   // 0 -> NoBadEntryFactor
        {"neutral", 1, 50},    // 200 / 4
        {"halfdown", 1, 12},   // 200 / 16 = 12.5, ties to even
        {"halfup", 1, 38},     // 600 / 16 = 37.5
        {"almostbad", 1, 90},  // 99.8 rounds to 100, which is replaced too
        {"badbad", 3, 100},    // 72.9 / 73.0 = 99.86
        {"goodgood", 2, 1},    // 1 / 82 = 1.2
        {"unknown", 2, 16},    // 9 / 58 = 15.5 -> 16
        {"neutral", 5000, 50}, // both powers underflow; the ratio still holds
        {"unknown", 5000, 0},
        {"zerozero", 1, 30}, // never seen at all: counts as unknown instead of dividing 0 by 0
    };
    // The single-occurrence values follow 100·bad/(bad + GoodLeadFactor·good): "neutral" is
    // 200/(2+2) = 50. A result of 0 or 100 is replaced by the entry factors. For a few occurrences
    // the rows match pⁿ/(pⁿ+(1−p)ⁿ); for "unknown" twice that is 0.09/(0.09+0.49).
    for (const auto& row : rows)
        EXPECT_EQ(t.TokenProbability(QString::fromLatin1(row.token), row.occurrences), row.p)
            << row.token << " x" << row.occurrences;
}

TEST(ZNTokenizer, SpamProbabilityEdgeCases)
{
    TZNTokenizer t;
    UseProgramSettings(t);
    t.LoadFromBytes(Triple("viagra", 0, 3) + Triple("meeting", 5, 0) + Triple("neutral", 1, 2));
    const struct
    {
        const char* name;
        QString text;
        int score;
    } rows[] = {
        {"no token of five characters", QStringLiteral("ab cd efg hijk"), 50},
        {"one unknown token", QStringLiteral("unknown"), 30},
        {"one spam token", QStringLiteral("viagra"), 90},
        {"one good token", QStringLiteral("meeting"), 10},
        {"a token of importance 0 never enters", QStringLiteral("neutral"), 50},
        {"spam token three times", QStringLiteral("viagra VIAGRA Viagra"), 100},
        {"spam and good token", QStringLiteral("viagra meeting"), 50},
        {"spam and unknown", QStringLiteral("viagra unknown"), 79}, // 27 / 34 = 79.4
    };
    // Entering tokens combine as the product of p over that product plus the product of 1−p.
    // "viagra meeting" gives 0.09/(0.09+0.09) = 50. A repeated token enters once with its
    // occurrence count, so three "viagra" score as 99.86, rounded to 100. A text with no entering
    // token scores 50.
    for (const auto& row : rows)
        EXPECT_EQ(t.SpamProbability(row.text), row.score) << row.name;
}

TEST(ZNTokenizer, OnlyTheFortyMostImportantTokensCountAndTiesNeverDisplace)
{
    TZNTokenizer t;
    UseProgramSettings(t);
    QByteArray table;
    QString text;
    for (int i = 0; i < 40; ++i) {
        const QByteArray token = "spamword" + QByteArray::number(i);
        table += Triple(token.constData(), 0, 5); // p 90, importance 40
        text += QString::fromLatin1(token) + QLatin1Char(' ');
    }
    table += Triple("goodword", 5, 0); // p 10, importance 40: never displaces an equal entry
    t.LoadFromBytes(table);
    // Forty unknown tokens (importance 20) first fill the table; the important ones displace them.
    QString unknown;
    for (int i = 0; i < 40; ++i)
        unknown += QStringLiteral("unknownword%1 ").arg(i);
    // Eighty-one distinct tokens compete for forty places.
    const int score = t.SpamProbability(unknown + text + QStringLiteral("goodword"));
    // Which forty entries win depends on the dictionary order; compute the expectation from it.
    int spam = 0, good = 0, filled = 0;
    for (const QString& token : t.CurrentTokens()) {
        // Walks CurrentTokens in dictionary order, counting spam words and "goodword" until forty
        // are in; unknown words are skipped because they are displaced.
        if (filled == 40)
            break;
        if (token.startsWith(u"spamword"))
            ++spam, ++filled;
        else if (token == u"goodword")
            ++good, ++filled;
    }
    double p = 1.0, q = 1.0;
    for (int i = 0; i < spam; ++i)
        p *= 0.9, q *= 0.1;
    for (int i = 0; i < good; ++i)
        p *= 0.1, q *= 0.9;
    // Every important token enters in dictionary order until forty are in; later equal ones do not.
    EXPECT_EQ(spam + good, 40);
    // Recomputes the expected score with p = 0.9 per spam word and 0.1 for "goodword".
    EXPECT_EQ(score, TZNTokenizer::RoundHalfEven(100.0 * p / (p + q)));
    // At most one good word is among the forty, so at least 39 spam words push the score to 99 or
    // more.
    EXPECT_GE(score, 99);
}

TEST(ZNTokenizer, LearnCountsOccurrencesAndKeepsFirstSpelling)
{
    TZNTokenizer t;
    UseProgramSettings(t);
    // Learn returns the number of new tokens: "Viagra" and "cheap" here, "meeting" next, none on
    // the repeat. Counts grow per occurrence, so "viagra" has bad 2 from the first call and good 2
    // from the two later ones.
    EXPECT_EQ(t.Learn(QStringLiteral("Viagra viagra cheap"), false), 2);
    EXPECT_EQ(t.Learn(QStringLiteral("VIAGRA meeting"), true), 1);
    EXPECT_EQ(t.Learn(QStringLiteral("VIAGRA meeting"), true), 0);
    EXPECT_EQ(t.NumWordsLearned(), 3);
    QStringList words = t.WordsLearned();
    words.sort();
    EXPECT_EQ(words,
              QStringList({QStringLiteral("Viagra"), QStringLiteral("cheap"), QStringLiteral("meeting")}));
    ASSERT_NE(t.LearnedCounts(u"viagra"), nullptr);
    EXPECT_EQ(t.LearnedCounts(u"viagra")->Bad, 2);
    EXPECT_EQ(t.LearnedCounts(u"viagra")->Good, 2);
    // ResetLearned empties the table.
    t.ResetLearned();
    EXPECT_EQ(t.NumWordsLearned(), 0);
    EXPECT_TRUE(t.WordsLearned().isEmpty());
}

TEST(ZNTokenizer, UnlearnTakesAMessageBack)
{
    TZNTokenizer t;
    UseProgramSettings(t);
    t.Learn(QStringLiteral("lottery winner winner"), false);
    t.Learn(QStringLiteral("winner meeting"), true);
    // Taking back the wrong click: counts fall, never below 0; a token at 0/0 disappears.
    EXPECT_EQ(t.Unlearn(QStringLiteral("lottery winner winner winner"), false), 1);
    EXPECT_EQ(t.LearnedCounts(u"lottery"), nullptr);
    ASSERT_NE(t.LearnedCounts(u"winner"), nullptr);
    EXPECT_EQ(t.LearnedCounts(u"winner")->Bad, 0);
    EXPECT_EQ(t.LearnedCounts(u"winner")->Good, 1);
    // "winner" and "meeting" both reach 0/0 and are removed; "unknown" was never learned and
    // changes nothing.
    EXPECT_EQ(t.Unlearn(QStringLiteral("winner meeting unknown"), true), 2);
    EXPECT_EQ(t.NumWordsLearned(), 0);
    EXPECT_TRUE(t.WordsLearned().isEmpty());
}

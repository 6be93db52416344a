// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintTo.h"
#include "classify/WildcardExpression.h"

#include <gtest/gtest.h>

namespace {

// One table row: the name is printed when the row fails, the expression is parsed, the text is
// searched, and window is the NEAR distance in characters.
struct TExpressionCase
{
    const char* name;
    const char* expression;
    const char* text;
    int window;
    bool expected;
};

// Builds a run of 'x' with no blank, so the filler never ends a word. Since terms match inside
// words, "alpha" + Gap(20) + "beta" still contains both terms with exactly 20 characters between
// them.
QString Gap(int count)
{
    return QString(count, QLatin1Char('x'));
}

} // namespace

// Each row goes through MatchWildcardExpression, with the text first and the expression second.
// The rows cover matching inside words, case folding of umlauts, the ? and * wildcards, quoted
// phrases, the precedence of NOT, NEAR, AND and OR, and NEAR distances.
TEST(WildcardExpression, Table)
{
    // Worked rows: "a1 OR b1 AND c1" reads as a1 OR (b1 AND c1), so "b1" alone is false. "ab*?"
    // against "ab" is false because ? still needs one character after a star that matched nothing.
    // A phrase's single leading or trailing blank also matches the start or end of the text, but
    // two blanks do not.
    const TExpressionCase cases[] = {
        {"plain word inside a word", "ager", "Viagra Manager", 80, true},
        {"not restricted to whole words", "agra", "Viagra", 80, true},
        {"letter case ignored", "VIAGRA", "buy viagra now", 80, true},
        {"letter case of umlauts", "GRÖßE", "die größe zählt", 80, true},
        {"umlaut differs from its plain letter", "über", "Uber", 80, false},
        {"missing word", "casino", "Ihre Rechnung", 80, false},
        {"first letter again inside a failed start", "anana", "bananana", 80, true},
        {"word at the very end", "viagra", "xxxx viagra", 80, true},
        {"first letter only at the end", "abc", "xxxxa", 80, false},
        {"question mark is one character", "v?agra", "v1agra", 80, true},
        {"question mark needs a character", "v?agra", "vagra", 80, false},
        {"question mark matches an umlaut", "gr??e", "größe", 80, true},
        {"star inside", "v*gra", "vi@@gra", 80, true},
        {"star matches nothing", "v*gra", "vgra", 80, true},
        {"star does not cross a blank", "free*money", "free money", 80, false},
        {"star at the end", "*.exe", "setup.exe\r\n", 80, true},
        {"star at the start", "mega*", "megasale", 80, true},
        {"star alone", "*", "", 80, true},
        {"star before question mark at the end", "ab*?", "ab", 80, false},
        {"phrase with blanks", "\"free money\"", "Get FREE   money? no: get free money!", 80, true},
        {"phrase keeps keywords as text", "\"not and or\"", "this is not and or that", 80, true},
        {"phrase blank matches line break", "\"free money\"", "free\nmoney", 80, true},
        {"padding finds the first word", "\" Gewinn\"", "Gewinn fuer Sie", 80, true},
        {"padding finds the last word", "\"Sie \"", "Gewinn fuer Sie", 80, true},
        {"padding is one blank only", "\"  Gewinn\"", "Gewinn", 80, false},
        {"and both", "casino AND bonus", "Casino mit Bonus", 80, true},
        {"and one missing", "casino AND bonus", "Casino ohne", 80, false},
        {"adjacent terms mean and", "casino bonus", "bonus", 80, false},
        {"adjacent terms both there", "casino bonus", "bonus casino", 80, true},
        {"or either", "casino OR lotto", "Lotto heute", 80, true},
        {"or none", "casino OR lotto", "Rechnung", 80, false},
        {"not", "NOT rechnung", "Gewinn", 80, true},
        {"not present", "NOT rechnung", "Ihre Rechnung", 80, false},
        {"keywords in any case", "casino and not rechnung", "Casino", 80, true},
        {"mixed case keywords", "casino Or lotto", "lotto", 80, true},
        {"and binds tighter than or", "a1 OR b1 AND c1", "a1", 80, true},
        {"and binds tighter than or, right side", "a1 OR b1 AND c1", "b1", 80, false},
        {"parentheses change the binding", "(a1 OR b1) AND c1", "a1", 80, false},
        {"parentheses and both", "(a1 OR b1) AND c1", "b1 c1", 80, true},
        {"not binds tighter than and", "NOT a1 AND b1", "a1 b1", 80, false},
        {"not of a group", "NOT (a1 OR b1)", "c1", 80, true},
        {"double not", "NOT NOT a1", "a1", 80, true},
        {"near close", "cheap NEAR pills", "cheap blue pills", 20, true},
        {"near far", "cheap NEAR pills", "cheap xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx pills", 20, false},
        {"near either order", "pills NEAR cheap", "cheap pills", 20, true},
        {"near binds tighter than and", "a1 b1 NEAR c1", "a1 b1 c1", 20, true},
        {"near binds tighter than or", "a1 OR b1 NEAR c1", "a1", 20, true},
        {"near of groups", "(cheap OR free) NEAR pills", "free pills", 20, true},
        {"near chain", "a1 NEAR b1 NEAR c1", "a1 b1 c1", 20, true},
        {"near with overlap", "viag* NEAR *agra", "viagra", 20, true},
        {"near with wildcard terms", "v*a NEAR p?lls", "viagra pills", 20, true},
    };
    // EXPECT rather than ASSERT lets every row run, and the streamed name identifies each failing
    // row.
    for (const TExpressionCase& c : cases) {
        EXPECT_EQ(
            MatchWildcardExpression(QString::fromUtf8(c.text), QString::fromUtf8(c.expression), c.window),
            c.expected)
            << c.name;
    }
}

// A character beyond the first plane is one character; a lone surrogate reads as U+FFFD, one character too.
TEST(WildcardExpression, CharactersOutsideTheFirstPlaneAndLoneSurrogates)
{
    const QString astral = QStringLiteral("x\U0001F600y");
    EXPECT_TRUE(MatchWildcardExpression(astral, QStringLiteral("x?y"), 80));
    EXPECT_FALSE(MatchWildcardExpression(astral, QStringLiteral("x??y"), 80));
    EXPECT_TRUE(MatchWildcardExpression(astral, QStringLiteral("\U0001F600"), 80));
    const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00);
    EXPECT_TRUE(MatchWildcardExpression(lone, QStringLiteral("a?b?"), 80));
    EXPECT_FALSE(MatchWildcardExpression(lone, QStringLiteral("a??b"), 80));
    EXPECT_TRUE(MatchWildcardExpression(lone, QStringLiteral("a\uFFFDb\uFFFD"), 80));
}

// Gaps of 19 and 20 match and 21 does not, so a window of 20 allows at most 20 characters between
// the end of one term and the start of the other, in either order.
TEST(WildcardExpression, NearAtTheWindowEdge)
{
    // The characters between the two terms are counted.
    for (int gap : {19, 20, 21}) {
        const QString text = QStringLiteral("alpha") + Gap(gap) + QStringLiteral("beta");
        EXPECT_EQ(MatchWildcardExpression(text, QStringLiteral("alpha NEAR beta"), 20), gap <= 20) << gap;
        EXPECT_EQ(MatchWildcardExpression(text, QStringLiteral("beta NEAR alpha"), 20), gap <= 20) << gap;
    }
    const QString far = QStringLiteral("alpha") + Gap(60) + QStringLiteral("beta");
    EXPECT_FALSE(MatchWildcardExpression(far, QStringLiteral("alpha NEAR beta"), 20));
    EXPECT_TRUE(MatchWildcardExpression(far, QStringLiteral("alpha NEAR beta"), 80));
    // Any pair of occurrences counts, not only the first ones.
    const QString later = QStringLiteral("alpha ") + Gap(40) + QStringLiteral(" beta ") + Gap(40) +
                          QStringLiteral(" alpha beta");
    // The first alpha and beta are 42 characters apart (blank, 40 'x', blank), and so are that
    // beta and the second alpha. Only the final "alpha beta", one blank apart, fits the window of
    // 20, so every pair of occurrences must be tried.
    EXPECT_TRUE(MatchWildcardExpression(later, QStringLiteral("alpha NEAR beta"), 20));
}

// Each expression must fail Parse with a non-empty message, be refused by
// IsValidWildcardExpression, and not match. The text holds every word and keyword used, so an
// invalid expression cannot pass by being read as literal text. NOT on either side of NEAR is
// refused too.
TEST(WildcardExpression, ParseErrorsNeverMatch)
{
    const char* invalid[] = {"",        "   ",          "AND",          "casino AND", "OR casino",
                             "(casino", "casino)",      "\"casino",     "\"\"",       "NOT",
                             "a NEAR",  "NOT a NEAR b", "a NEAR NOT b", "()",         "casino (OR lotto)"};
    for (const char* expression : invalid) {
        const QString text = QString::fromUtf8(expression);
        QString error;
        // A fresh object for each expression, so no earlier parse can leave state behind.
        TWildcardExpression parsed;
        EXPECT_FALSE(parsed.Parse(text, &error)) << expression;
        EXPECT_FALSE(error.isEmpty()) << expression;
        EXPECT_FALSE(IsValidWildcardExpression(text)) << expression;
        EXPECT_FALSE(MatchWildcardExpression(QStringLiteral("casino lotto a b AND OR NOT"), text, 80))
            << expression;
    }
    // Deep nesting and overlong expressions are refused, not followed.
    EXPECT_FALSE(IsValidWildcardExpression(QString(200, QLatin1Char('(')) + QStringLiteral("a") +
                                           QString(200, QLatin1Char(')'))));
    // A single 5000-character term is refused as overlong, just as 200 nested parentheses are.
    EXPECT_FALSE(IsValidWildcardExpression(QString(5000, QLatin1Char('a'))));
    // Lower-case keywords, nesting two deep and a phrase together stay valid, so the limits do not
    // refuse ordinary expressions.
    EXPECT_TRUE(IsValidWildcardExpression(QStringLiteral("((a)) and (b or \"c d\")")));
}

// The pattern is 1000 "*?" pairs and then 'z': it needs at least 1000 characters followed by a
// 'z'. The text is 102400 'a' with no blank, so it fails, and appending one 'z' makes it match.
TEST(WildcardExpression, PathologicalPatternsEndQuickly)
{
    // Stars and question marks against a long text without a blank: the automaton is linear in the text.
    QString pattern;
    for (int i = 0; i < 1000; ++i)
        pattern += QStringLiteral("*?");
    pattern += QStringLiteral("z");
    const QString header = QString(100 * 1024, QLatin1Char('a'));
    EXPECT_FALSE(MatchWildcardExpression(header, pattern, 80));
    EXPECT_TRUE(MatchWildcardExpression(header + QLatin1Char('z'), pattern, 80));
    // NEAR needs positions; past its work budget it gives up as no match instead of running for minutes.
    EXPECT_FALSE(MatchWildcardExpression(header, pattern + QStringLiteral(" NEAR a"), 80));
    // In a text of only 'a' both terms occur, overlapping, at distance zero. The budget must still
    // let an ordinary NEAR succeed over 100 KiB.
    EXPECT_TRUE(MatchWildcardExpression(header, QStringLiteral("a*a NEAR a?a"), 80));
}

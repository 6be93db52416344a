// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintTo.h"
#include "TempDir.h"
#include "classify/FilterRule.h"
#include "classify/RegexCache.h"
#include "classify/RuleMatcher.h"
#include "model/TMailInformation.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// One table row holds the text searched, a comparison code, the pattern and the verdict
// MatchPattern must give. The name is streamed into the failure message so that a failing row can
// be found.
struct TPatternCase
{
    const char* name;
    const char* text;
    // A plain int rather than a RuleCompare constant, so the table can also pass codes that no
    // comparison has, such as 6 and 255.
    int comparison;
    const char* pattern;
    bool expected;
};

} // namespace

TEST(MatchPattern, Comparisons)
{
    // Codes as the row names give them: 0 contains, 1 identical, 2 empty, 3 not contains, 4
    // expression, 5 regular expression, and any other code gives false. The "GRÖSSE" row shows
    // that contains folds letters one by one: "SS" does not become "ß". An empty pattern never
    // matches for contains, but always matches for not contains. The empty test looks only at the
    // text.
    const TPatternCase cases[] = {
        {"contains, other case", "Ihr GEWINN wartet", 0, "gewinn", true},
        {"contains umlaut, other case", "GRÖSSE", 0, "größe", false},
        {"contains umlaut upper and lower", "ÄRGER", 0, "ärger", true},
        {"contains, absent", "Rechnung", 0, "gewinn", false},
        {"contains, empty pattern never", "Rechnung", 0, "", false},
        {"contains, empty pattern, empty text", "", 0, "", false},
        {"identical, other case", "Newsletter@Example.COM", 1, "newsletter@example.com", true},
        {"identical, only a part", "newsletter@example.com ", 1, "newsletter@example.com", false},
        {"identical, both empty", "", 1, "", true},
        {"empty, text empty, pattern ignored", "", 2, "whatever", true},
        {"empty, text not empty", "x", 2, "", false},
        {"not contains, present", "Ihr Gewinn", 3, "gewinn", false},
        {"not contains, absent", "Ihr Gewinn", 3, "casino", true},
        {"not contains, empty pattern always", "Ihr Gewinn", 3, "", true},
        {"expression", "Casino Bonus", 4, "casino AND bon*", true},
        {"expression that does not parse", "Casino Bonus", 4, "casino AND", false},
        {"regex anywhere, caseless", "Sie haben GEWONNEN!", 5, "gewonnen!$", true},
        {"regex dot matches line breaks", "a\r\nb", 5, "a.+b", true},
        {"regex no multi-line anchors", "first\r\nsecond", 5, "^second", false},
        {"regex one umlaut is one character", "Grüße", 5, "^gr.ße$", true},
        {"regex caseless umlaut", "GRÜSSE", 5, "grüsse", true},
        {"regex that does not compile", "abc", 5, "(abc", false},
        {"unknown comparison", "abc", 6, "abc", false},
        {"unknown comparison 255", "", 255, "", false},
    };
    for (const TPatternCase& c : cases) {
        // Both strings go through fromUtf8 because the literals hold UTF-8 umlauts. The last
        // argument, 80, is one of the values NearWindowForArea returns.
        EXPECT_EQ(MatchPattern(QString::fromUtf8(c.text), c.comparison, QString::fromUtf8(c.pattern), 80),
                  c.expected)
            << c.name;
    }
}

// Forty 'a' followed by '!' makes the nested quantifier in "^(a+)+$" try exponentially many splits
// before it fails. Matches is expected to report no match, not to hang. The anchored pattern that
// does fit must still match. IsValid rejects a reversed range and accepts a plain alternation.
TEST(MatchPattern, CatastrophicBacktrackingIsNoMatch)
{
    const QString text = QString(40, QLatin1Char('a')) + QLatin1Char('!');
    EXPECT_FALSE(RegexCache::Matches(text, QStringLiteral("^(a+)+$")));
    EXPECT_TRUE(RegexCache::Matches(text, QStringLiteral("^(a+)+!$")));
    EXPECT_FALSE(RegexCache::IsValid(QStringLiteral("[z-a]")));
    EXPECT_TRUE(RegexCache::IsValid(QStringLiteral("gewinn|preis")));
}

// The subject goes to PCRE2 unchecked: what Qt makes of lone surrogates must still be valid UTF-8, and
// characters beyond the first plane must match as one character.
TEST(MatchPattern, LoneSurrogatesAndAstralCharactersInTheSubject)
{
    QString text = QStringLiteral("Gewinn ");
    // The subject is "Gewinn ", a lone high surrogate, a space, a character outside the first
    // plane, a space, a lone low surrogate and '!'.
    text.append(QChar(0xD800)).append(QStringLiteral(" \U0001F4B0 ")).append(QChar(0xDC00)).append(u'!');
    // The pattern expects a literal question mark where each lone surrogate stood, and the astral
    // character as one code point.
    EXPECT_TRUE(RegexCache::Matches(text, QStringLiteral("gewinn \\? \\x{1F4B0} \\?!$")));
    // Each '.' must consume exactly one character (question mark, astral character, question
    // mark), so the astral character must not count as two units.
    EXPECT_TRUE(RegexCache::Matches(text, QStringLiteral("^gewinn . . .!$")));
    // No surrogate code point is left in the subject for the pattern to find.
    EXPECT_FALSE(RegexCache::Matches(text, QStringLiteral("\\x{D800}")));
}

// The third argument of MatchRule is either the path of a keyword file, read one keyword per line,
// or the pattern itself when no file is there.
TEST(MatchRule, KeywordFiles)
{
    TTempDir dir;
    const QString two = dir.Write(QStringLiteral("two.swl"), "Lotto\r\nCasino\r\n");
    const QString empty = dir.Write(QStringLiteral("empty.swl"), "");
    // The literal is split because "\xDFe" would be read as one hex escape. The file holds
    // Windows-1252 bytes, not UTF-8, yet the check below expects it to match "Grüße".
    const QString windows = dir.Write(QStringLiteral("cp1252.swl"), "Gr\xFC\xDF"
                                                                    "e\n");

    // The first line whose comparison holds decides.
    EXPECT_TRUE(MatchRule(QStringLiteral("Ihr Casino"), RuleCompare::Contains, two));
    // Neither keyword occurs, so no line decides and the result is false.
    EXPECT_FALSE(MatchRule(QStringLiteral("Rechnung"), RuleCompare::Contains, two));
    // "enthält nicht": one absent keyword is enough.
    EXPECT_TRUE(MatchRule(QStringLiteral("Lotto heute"), RuleCompare::NotContains, two));
    // Both keywords are present, so no line holds. If the trailing line break added an empty
    // keyword, not contains would hold for it and this would be true.
    EXPECT_FALSE(MatchRule(QStringLiteral("Lotto und Casino"), RuleCompare::NotContains, two));
    // An existing empty file never matches, whatever the comparison.
    for (int comparison : {0, 1, 2, 3, 4, 5})
        EXPECT_FALSE(MatchRule(QString(), comparison, empty)) << comparison;
    EXPECT_TRUE(MatchRule(QStringLiteral("Viele Grüße"), RuleCompare::Contains, windows));
    // A path that is no file is the pattern itself.
    EXPECT_FALSE(
        MatchRule(QStringLiteral("Casino"), RuleCompare::Contains, dir.File(QStringLiteral("missing.swl"))));
    // A text equal to the missing path contains that path as the pattern.
    EXPECT_TRUE(MatchRule(dir.File(QStringLiteral("missing.swl")), RuleCompare::Contains,
                          dir.File(QStringLiteral("missing.swl"))));
    // A directory is no file either, so its path is compared as text with itself.
    EXPECT_TRUE(MatchRule(dir.Path(), RuleCompare::Equals, dir.Path()));
}

// The signatures search a once-folded text; every pair must give what the case-insensitive "enthält" gives.
TEST(MatchRule, FoldedTextFindsWhatTheCaseInsensitiveSearchFinds)
{
    // The text carries ASCII capitals, a euro sign, Ä, capital sharp s, "Straße", capital sigmas,
    // the Kelvin sign, a capital and small supplementary letter pair and dotted capital I. Six
    // hundred 'x' then make the text long enough for a different search path.
    const QString text = QString::fromUtf8("Ihr GEWINN: 1000 \u20ac \u00c4rger \u1e9e Stra\u00dfe "
                                           "\u03a3\u039f\u03a3 \u212a elvin \U00010400\U00010428 "
                                           "\u0130stanbul ") +
                         QString(600, QLatin1Char('x')) + QStringLiteral(" Ende");
    const char* patterns[] = {
        "gewinn",          // ASCII capitals
        "Gewinn: 1000 \u20ac", // non-letters kept
        "\u00e4RGER",      // Latin-1 capital folded
        "\u00df",          // capital sharp s folds to sharp s
        "ss",              // but no full folding: "STRASSE" is not in "Straße"
        "\u03c3\u03bf\u03c2", // final sigma folds like sigma
        "kelvin",          // the Kelvin sign folds to k
        "\U00010428\U00010400", // supplementary letters, both orders
        "i\u0307stanbul",  // dotted capital I has no simple folding to i
        "xxxxxxxx ende",   // long text: another search algorithm
        "fehlt",
        "",
    };
    // The text is folded once here. Contains then takes each pattern unfolded.
    const TFoldedText folded(text);
    for (const char* pattern : patterns) {
        const QString p = QString::fromUtf8(pattern);
        // The folded search must give exactly what MatchPattern contains gives, whichever that is.
        EXPECT_EQ(folded.Contains(p), MatchPattern(text, RuleCompare::Contains, p)) << pattern;
    }
    // Each verdict as Qt's search gives it, so the table above checks something.
    EXPECT_TRUE(folded.Contains(QString::fromUtf8("\u00e4RGER")));
    // The text's capital-then-small pair and the pattern's small-then-capital pair fold to the
    // same two small letters.
    EXPECT_TRUE(folded.Contains(QString::fromUtf8("\U00010428\U00010400")));
    EXPECT_FALSE(folded.Contains(QStringLiteral("fehlt")));
    // An empty pattern finds nothing, as in the contains rows of the first table.
    EXPECT_FALSE(folded.Contains(QString()));

    // Non-ASCII at every position against the sixteen-unit blocks of the ASCII path.
    for (int at = 0; at < 40; ++at) {
        // The run of 'Q' in front moves Ä and the astral character through offsets 0 to 39. This
        // crosses the block boundaries at 16 and 32.
        const QString shifted =
            QString(at, u'Q') + QString::fromUtf8("\u00c4rger\U00010400Zeichen ") + QString(at, u'W');
        const TFoldedText f(shifted);
        // These patterns straddle ASCII and non-ASCII on both sides. "qw" never occurs because
        // "Zeichen " lies between the runs. "wwww" occurs only once at is 4 or more.
        for (const char* pattern : {"q\u00e4rger", "rger\U00010400z", "\U00010400zeichen w", "qw", "wwww"}) {
            const QString p = QString::fromUtf8(pattern);
            EXPECT_EQ(f.Contains(p), MatchPattern(shifted, RuleCompare::Contains, p)) << at << " " << pattern;
        }
    }

    // A lone surrogate has no UTF-8 form: it must not turn into a replacement character that matches.
    QString lone = QStringLiteral("abc");
    lone.prepend(QChar(char16_t(0xD800)));
    const TFoldedText withLone(lone);
    // U+FFFD must not be found, even though a converter could put one where the surrogate stood.
    EXPECT_FALSE(withLone.Contains(QString(QChar(char16_t(0xFFFD)))));
    // The folded text still finds "abc" after the surrogate, with the pattern in capitals.
    EXPECT_TRUE(withLone.Contains(QStringLiteral("ABC")));
    // A lone low surrogate used as the pattern finds nothing in the main text.
    EXPECT_FALSE(folded.Contains(QString(QChar(char16_t(0xDC00)))));

    TTempDir dir;
    // "ELVIN" is found through the text's folded "elvin". "Lotto" is absent, so this also shows
    // that a later line can decide.
    const QString file = dir.Write(QStringLiteral("words.swl"), "Lotto\r\nELVIN\r\n");
    EXPECT_TRUE(MatchContainsRule(folded, file));
    // The missing file's path becomes the pattern, which "Lotto" does not contain.
    EXPECT_FALSE(MatchContainsRule(TFoldedText(QStringLiteral("Lotto")), dir.File(QStringLiteral("x.swl"))));
    // A pattern that is no path is searched for directly, in small letters, against a capitalised
    // text.
    EXPECT_TRUE(MatchContainsRule(TFoldedText(QStringLiteral("LOTTO")), QStringLiteral("lotto")));
}

TEST(MatchRule, KeywordFileIsReadAgainAfterAChange)
{
    TTempDir dir;
    // Both contents are six bytes, so a file size check alone cannot tell the two versions apart.
    const QString path = dir.Write(QStringLiteral("words.swl"), "Lotto\n");
    EXPECT_TRUE(MatchRule(QStringLiteral("Lotto"), RuleCompare::Contains, path));
    // Same size, written at once: the cache must still see the new content.
    dir.Write(QStringLiteral("words.swl"), "Toto!\n");
    EXPECT_FALSE(MatchRule(QStringLiteral("Lotto"), RuleCompare::Contains, path));
    EXPECT_TRUE(MatchRule(QStringLiteral("Toto!"), RuleCompare::Contains, path));
    QFile::remove(path);
    // Once removed, the path is no file and turns into the pattern itself, which "Toto!" does not
    // contain.
    EXPECT_FALSE(MatchRule(QStringLiteral("Toto!"), RuleCompare::Contains, path));
}

// Copy and the unknown codes 9 and 255 all give the full header. The sender is split into the name
// without its quotes and the address without its angle brackets.
TEST(AreaText, EachAreaTestsItsField)
{
    TMailInformation mail;
    mail.FullHeader = QStringLiteral("From: a\r\nCc: copy@example.com\r\n");
    mail.From = QStringLiteral("\"Max Muster\" <max@example.com>");
    mail.Subject = QStringLiteral("Betreff");
    mail.MailTo = QStringLiteral("me@example.com");
    mail.Body = QStringLiteral("Text");
    mail.Attachments = QStringList{QStringLiteral("a.pdf"), QStringLiteral("b.exe")};
    EXPECT_EQ(AreaText(mail, RuleArea::Header), mail.FullHeader);
    EXPECT_EQ(AreaText(mail, RuleArea::From), mail.From);
    EXPECT_EQ(AreaText(mail, RuleArea::Subject), mail.Subject);
    EXPECT_EQ(AreaText(mail, RuleArea::To), mail.MailTo);
    EXPECT_EQ(AreaText(mail, RuleArea::Copy), mail.FullHeader);
    EXPECT_EQ(AreaText(mail, RuleArea::FromName), QStringLiteral("Max Muster"));
    EXPECT_EQ(AreaText(mail, RuleArea::FromAddress), QStringLiteral("max@example.com"));
    EXPECT_EQ(AreaText(mail, RuleArea::Body), mail.Body);
    // Each attachment name is followed by CRLF, the last one included.
    EXPECT_EQ(AreaText(mail, RuleArea::Attachment), QStringLiteral("a.pdf\r\nb.exe\r\n"));
    EXPECT_EQ(AreaText(mail, 9), mail.FullHeader);
    EXPECT_EQ(AreaText(mail, 255), mail.FullHeader);
}

// AreaName and ComparisonName return an empty string for codes they do not know (9, -1 and 6
// here). For code 4 the editor item adds ", Logik" to the name.
TEST(AreaText, NamesAndWindows)
{
    EXPECT_EQ(AreaName(4), QStringLiteral("Kopie"));
    EXPECT_EQ(AreaName(7), QStringLiteral("Nachricht"));
    EXPECT_EQ(AreaName(9), QString());
    EXPECT_EQ(AreaName(-1), QString());
    EXPECT_EQ(ComparisonName(4), QStringLiteral("enthält Ausdruck (mit Platzhalter)"));
    EXPECT_EQ(ComparisonEditorItem(4), QStringLiteral("enthält Ausdruck (mit Platzhalter, Logik)"));
    EXPECT_EQ(ComparisonName(6), QString());
    // One entry for each area code 0 to 9, code 9 included: 80 for 0, 4, 7, 8 and 9, and 20 for
    // the rest.
    const int windows[] = {80, 20, 20, 20, 80, 20, 20, 80, 80, 80};
    for (int area = 0; area < 10; ++area)
        EXPECT_EQ(NearWindowForArea(area), windows[area]) << area;
}

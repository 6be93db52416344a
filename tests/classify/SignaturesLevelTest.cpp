// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintTo.h"
#include "classify/ProtectionLevel.h"
#include "classify/Signatures.h"

#include <gtest/gtest.h>

TEST(Signatures, KindsAndFirstLineRule)
{
    TSignatureList list;
    // Lines without "=" and lines with an empty pattern never match. Spaces around the pattern are
    // trimmed before matching.
    list.LoadFromLines({QStringLiteral(" viagra =S"), QStringLiteral("lower=s"),
                        QStringLiteral("no equals sign"), QStringLiteral("evil.js=V"),
                        QStringLiteral("viagra=V"), QStringLiteral("=S"), QStringLiteral("casino=X"),
                        QStringLiteral("casino=S")});
    // Matching ignores case, so "viagra" finds "VIAGRA". The returned entry keeps the original
    // line, spaces included.
    const TSignatureList::Entry* spam = list.FindIn(QStringLiteral("Buy VIAGRA now"), QLatin1Char('S'));
    ASSERT_NE(spam, nullptr);
    EXPECT_EQ(spam->line, QStringLiteral(" viagra =S"));
    // The second "viagra" line takes the first line's kind: it is no "V" entry.
    EXPECT_EQ(list.FindIn(QStringLiteral("viagra"), QLatin1Char('V')), nullptr);
    EXPECT_EQ(list.FindIn(QStringLiteral("lower"), QLatin1Char('S')), nullptr);  // kinds are capital letters
    EXPECT_EQ(list.FindIn(QStringLiteral("casino"), QLatin1Char('S')), nullptr); // first line "X" decides
    EXPECT_EQ(list.FindIn(QStringLiteral("anything"), QLatin1Char('S')), nullptr); // empty pattern
    // The pattern is found inside longer text regardless of case.
    const TSignatureList::Entry* virus =
        list.FindIn(QStringLiteral("<script src=EVIL.JS>"), QLatin1Char('V'));
    ASSERT_NE(virus, nullptr);
    EXPECT_EQ(virus->line, QStringLiteral("evil.js=V"));
}

TEST(Signatures, SamePatternIsTrimmedAndComparedWithoutCase)
{
    struct TCase
    {
        const char* Name;
        QStringList Lines;
        const char* Text;
        const char* SpamLine;  // nullptr: no "S" hit
        const char* VirusLine; // nullptr: no "V" hit
    } cases[] = {
        {"spam first",
         {QStringLiteral("Wunderpillen-Shop=S"), QStringLiteral(" WUNDERPILLEN-SHOP =V")},
         "im wunderpillen-shop",
         "Wunderpillen-Shop=S",
         nullptr},
        {"suspicious first",
         {QStringLiteral(" wunderpillen-shop=V"), QStringLiteral("Wunderpillen-Shop =S")},
         "im Wunderpillen-Shop",
         nullptr,
         " wunderpillen-shop=V"},
        {"umlauts, ignored kind first",
         {QStringLiteral("ärzte-rabatt=X"), QStringLiteral("ÄRZTE-RABATT=S")},
         "Ärzte-Rabatt",
         nullptr,
         nullptr},
    };
    // Each case uses a fresh list so no earlier line decides the kind. The third case shows that
    // case folding covers umlauts: the "X" line blocks the upper-case "S" line.
    for (const TCase& c : cases) {
        TSignatureList list;
        list.LoadFromLines(c.Lines);
        const QString text = QString::fromUtf8(c.Text);
        const TSignatureList::Entry* spam = list.FindIn(text, QLatin1Char('S'));
        const TSignatureList::Entry* virus = list.FindIn(text, QLatin1Char('V'));
        // A missing hit is compared as an empty string, which is what a null expectation converts
        // to.
        EXPECT_EQ(spam ? spam->line : QString(), QString::fromUtf8(c.SpamLine)) << c.Name;
        EXPECT_EQ(virus ? virus->line : QString(), QString::fromUtf8(c.VirusLine)) << c.Name;
    }
}

TEST(Signatures, AttachmentPatternDefaults)
{
    // The reset default splits into 35 patterns, while a missing key gives the six listed here.
    EXPECT_EQ(AttachmentPatterns::Split(AttachmentPatterns::ResetDefault()).size(), 35);
    EXPECT_EQ(AttachmentPatterns::Split(AttachmentPatterns::MissingKeyDefault()),
              (QStringList{QStringLiteral("*.com"), QStringLiteral("*.pif"), QStringLiteral("*.scr"),
                           QStringLiteral("*.bat"), QStringLiteral("*.exe"), QStringLiteral("*.vbs")}));
}

TEST(ProtectionLevel, LevelsSetTheSwitches)
{
    struct Case
    {
        int level;
        TStageSwitches expected;
    };
    // Levels are cumulative: level n turns on the first n of Rules, ContentFilter, FriendFoe and
    // External and turns the rest off.
    const Case cases[] = {
        {1, {true, false, false, false}},
        {2, {true, true, false, false}},
        {3, {true, true, true, false}},
        {4, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        // The starting switches differ from each expectation, so Apply must write every switch,
        // not only the ones it turns on.
        TStageSwitches switches{false, true, true, false};
        ProtectionLevel::Apply(c.level, switches);
        EXPECT_EQ(switches.Rules, c.expected.Rules) << c.level;
        EXPECT_EQ(switches.ContentFilter, c.expected.ContentFilter) << c.level;
        EXPECT_EQ(switches.FriendFoe, c.expected.FriendFoe) << c.level;
        EXPECT_EQ(switches.External, c.expected.External) << c.level;
    }
    // Level 1 then level 5: level 5 keeps what level 1 set.
    TStageSwitches switches{false, true, false, false};
    ProtectionLevel::Apply(1, switches);
    // Level 5 changes none of the four switches: after level 1 ContentFilter stays off and Rules
    // stays on.
    ProtectionLevel::Apply(5, switches);
    EXPECT_FALSE(switches.ContentFilter);
    EXPECT_TRUE(switches.Rules);
    EXPECT_EQ(ProtectionLevel::Color(4), 0x00CDFCABu);
    // Level 0 has colour 0.
    EXPECT_EQ(ProtectionLevel::Color(0), 0u);
    EXPECT_EQ(ProtectionLevel::Caption(2), QStringLiteral("2 + Intelligenter Inhaltsfilter"));
    EXPECT_EQ(ProtectionLevel::MainPageLabel(3), QStringLiteral("Schutzstufe 3"));
}

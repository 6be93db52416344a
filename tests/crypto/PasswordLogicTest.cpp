// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "crypto/KeyboardShuffle.h"
#include "crypto/PasswordEscapes.h"
#include "crypto/PasswordPrompt.h"
#include "crypto/PasswordRating.h"

#include <gtest/gtest.h>

namespace {

TEST(DecodePasswordEscapes, Table)
{
    // Each row carries a name for SCOPED_TRACE; expected bytes holding a zero byte are built with
    // an explicit length, since the C-string constructor would stop at the zero.
    struct Row
    {
        const char* name;
        QString typed;
        QByteArray expected;
    } rows[] = {
        {"plain", QStringLiteral("abc"), "abc"},
        {"hex_escape", QStringLiteral("a$41b"), "aAb"},
        {"lower_case_hex_raw_byte", QStringLiteral("$ff$00x"), QByteArray("\xff\0x", 3)},
        {"double_dollar", QStringLiteral("a$$b"), "a$b"},
        {"double_dollar_at_end", QStringLiteral("ab$$"), "ab$"},
        {"invalid_escape_copied", QStringLiteral("$G1"), "$G1"},
        {"hex_off_after_invalid", QStringLiteral("$G1$41"), "$G1$41"},
        {"double_dollar_after_invalid", QStringLiteral("$G1$$x"), "$G1$x"},
        {"dollar_last", QStringLiteral("abc$"), "abc$"},
        {"dollar_second_to_last_undoes_all", QStringLiteral("a$41b$c"), "a$41b$c"},
        {"dollar_last_after_escape", QStringLiteral("a$41b$"), "a$41b$"},
        {"non_ascii_as_utf8", QStringLiteral("Grüße"), QStringLiteral("Grüße").toUtf8()},
        {"counts_characters_not_bytes", QStringLiteral("$41$ä"), QStringLiteral("$41$ä").toUtf8()},
        {"empty", QString(), QByteArray()},
    };
    // The rows pin the rules: "$" plus two hex digits of either case becomes that byte, "$$"
    // becomes "$" even at the end, an invalid escape is copied and after it hex escapes stay
    // literal while "$$" still collapses; a lone "$" as last or second-to-last character leaves
    // the whole text as typed, counted in characters, so "$41$ä" keeps its "$41" although "ä" is
    // two UTF-8 bytes.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DecodePasswordEscapes(row.typed), row.expected);
    }
}

// Expected scores from an independent Python model of the rating (alphabet bits, Shannon entropy of the
// bytes and of the key-position and byte differences), run over the same bytes.
TEST(RatePassword, ScoresAndTexts)
{
    struct Row
    {
        QByteArray password;
        int score;
    } rows[] = {
        {"a", 2},
        {"aaaa", 9},
        {"ab", 5},
        {"qwertz", 20},
        {"asdf1234", 32},
        {"Passwort123", 63},
        {"Tr0ub4dor&3", 70},
        {"$$$$$$$$", 29},
        {"0000000000", 17},
        {QStringLiteral("Grüße!").toUtf8(), 53},
        {"Xk9#mQ2!vL7@pR4$", 121},
    };
    // SCOPED_TRACE names the password in a failure; the text is compared with PasswordRatingText
    // of the expected score, so the text depends on the score alone.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.password.toStdString());
        const TPasswordRating rating = RatePassword(row.password);
        EXPECT_EQ(rating.Score, row.score);
        EXPECT_EQ(rating.Text, PasswordRatingText(row.score));
    }
    // The 64 bytes 0x20 to 0x5F; 0x60 still fits a signed char, so the loop ends. The score of 324
    // shows scores are not capped at 256, while the text is the top one.
    QByteArray all;
    for (char c = 0x20; c < 0x60; ++c)
        all.append(c);
    EXPECT_EQ(RatePassword(all).Score, 324);
    EXPECT_EQ(RatePassword(all).Text, QStringLiteral("Das Passwort bietet maximalen Schutz"));

    // An empty password scores 0 and gets its own text rather than the lowest band's.
    const TPasswordRating empty = RatePassword({});
    EXPECT_EQ(empty.Score, 0);
    EXPECT_EQ(empty.Text, QStringLiteral("Sie haben kein Passwort angegeben"));
}

// 57 / 2 is integer division, so the expected score is 28: the bits halved with the remainder
// dropped.
TEST(RatePassword, RepeatedCharacterScoresHalfItsBits)
{
    // 12 × log2(26) = 56.4 → 57 bits, quality 0.
    EXPECT_EQ(RatePassword(QByteArray(12, 'k')).Score, 57 / 2);
}

// 39 and 40, 63 and 64, and 255 and 256 sit on both sides of a change of text; only the start of
// each text is compared, so the wording after it may change.
TEST(RatePassword, TextBoundaries)
{
    struct Row
    {
        int score;
        const char* start;
    } rows[] = {
        {39, "Das Passwort bietet keinerlei"},
        {40, "Das Passwort bietet für extrem"},
        {63, "Das Passwort bietet für extrem"},
        {64, "Das Passwort bietet Schutz für Informationen, die für einige"},
        {80, "Das Passwort bietet für Informationen Schutz"},
        {96, "Das Passwort bietet Schutz für Informationen, die für Jahrzehnte"},
        {128, "Das Passwort bietet Schutz um Daten über einen Zeitraum von ca. 40"},
        {160, "Das Passwort bietet Schutz um Daten über einen Zeitraum von ca. 50"},
        {196, "Das Passwort bietet guten Schutz"},
        {255, "Das Passwort bietet guten Schutz"},
        {256, "Das Passwort bietet maximalen Schutz"},
    };
    for (const auto& row : rows)
        EXPECT_TRUE(PasswordRatingText(row.score).startsWith(QString::fromUtf8(row.start))) << row.score;
}

// Expected arrangement from a Python model of the runtime generator (seed × 134775813 + 1, high 32 bits).
TEST(KeyboardShuffle, LayoutSevenIsReproducibleAndFixedKeysStay)
{
    // The captions at indexes 13 and 53 are pinned so the permutation tables below refer to this
    // key order.
    const TKeyboardLayout& initial = InitialKeyboardLayout();
    EXPECT_EQ(initial[13].Caption, QStringLiteral("Löschen"));
    EXPECT_EQ(initial[53].Caption, QStringLiteral(" "));
    // once[i] is the initial index of the key shown at position i after one shuffle with seed 7,
    // so position 0 shows initial key 12; positions 13 and 51 to 57 keep their own key in both
    // tables.
    const int once[] = {12, 46, 16, 7,  15, 2,  37, 43, 9,  47, 31, 28, 42, 13, 41, 18, 25, 14, 45, 49,
                        10, 32, 21, 33, 4,  30, 26, 34, 48, 8,  35, 24, 38, 3,  22, 11, 6,  1,  44, 39,
                        29, 36, 50, 20, 0,  17, 5,  23, 27, 40, 19, 51, 52, 53, 54, 55, 56, 57};
    const int twice[] = {42, 5,  25, 43, 18, 16, 1,  20, 47, 23, 24, 48, 50, 13, 36, 45, 30, 41, 17, 40,
                         31, 38, 32, 3,  15, 35, 26, 22, 27, 9,  11, 4,  44, 7,  21, 28, 37, 46, 0,  39,
                         8,  6,  19, 10, 12, 14, 2,  33, 34, 29, 49, 51, 52, 53, 54, 55, 56, 57};

    TKeyboardLayout layout = initial;
    // Caption, ShiftCaption and AltGrCaption are all checked against the same source key, so a
    // key's three captions move together.
    ShuffleKeyboardLayout(layout, 7);
    for (int i = 0; i < kKeyboardKeyCount; ++i) {
        EXPECT_EQ(layout[i].Caption, initial[once[i]].Caption) << i;
        EXPECT_EQ(layout[i].ShiftCaption, initial[once[i]].ShiftCaption) << i;
        EXPECT_EQ(layout[i].AltGrCaption, initial[once[i]].AltGrCaption) << i;
        if (IsFixedKey(i)) {
            EXPECT_EQ(layout[i].Caption, initial[i].Caption) << i;
        }
    }
    // A second shuffle with the same seed starts from the current arrangement, not the initial
    // one, hence a different table.
    ShuffleKeyboardLayout(layout, 7);
    for (int i = 0; i < kKeyboardKeyCount; ++i)
        EXPECT_EQ(layout[i].Caption, initial[twice[i]].Caption) << i;

    // Seed 0 restores the initial layout whatever the current arrangement.
    ShuffleKeyboardLayout(layout, 0);
    for (int i = 0; i < kKeyboardKeyCount; ++i)
        EXPECT_EQ(layout[i].Caption, initial[i].Caption) << i;
}

TEST(KeyboardShuffle, LayoutNumberText)
{
    // An empty text and a number too large to parse both give 0, the number that restores the
    // initial layout.
    EXPECT_EQ(ParseLayoutNumber(QStringLiteral("")), 0);
    EXPECT_EQ(ParseLayoutNumber(QStringLiteral("42")), 42);
    EXPECT_EQ(ParseLayoutNumber(QStringLiteral("99999999999")), 0);
}

TEST(PasswordPrompt, DecodesAndReportsCancel)
{
    // The port answers prompts in order from passwords; the null QString makes the second prompt
    // return false, and once the list is used up the fourth prompt also returns false and empties
    // the output.
    TRecordingUiPort port;
    port.passwords = {QStringLiteral("a$41b"), QString(), QStringLiteral("x$$")};
    QByteArray password;
    EXPECT_TRUE(PasswordPrompt::PromptPassword(port, PasswordPrompt::AttemptHint(1), &password));
    // The typed "a$41b" is decoded before it reaches the caller, as "x$$" becomes "x$" for a new
    // password.
    EXPECT_EQ(password, "aAb");
    EXPECT_FALSE(PasswordPrompt::PromptPassword(port, PasswordPrompt::AttemptHint(2), &password));
    EXPECT_TRUE(PasswordPrompt::PromptNewPassword(port, &password));
    EXPECT_EQ(password, "x$");
    EXPECT_FALSE(PasswordPrompt::PromptPassword(port, PasswordPrompt::OldPasswordHint(), &password));
    EXPECT_TRUE(password.isEmpty());
    // Saw finds texts the port was shown: the plain hint of attempt 1, the red blinking HTML hint
    // of attempt 2 and the new-password request.
    EXPECT_TRUE(port.Saw(QStringLiteral("password: Pravon Passwort: Versuch: 1 Pravon")));
    EXPECT_TRUE(port.Saw(QStringLiteral(
        "<B><FONT bgcolor=\"#FF0000\" color=\"#FFFFFF\"><BLINK> Versuch: 2 </BLINK></FONT></B> für Pravon")));
    EXPECT_TRUE(port.Saw(QStringLiteral("password: Passwort Schutz")));
}

} // namespace

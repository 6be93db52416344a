// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/RuleDerive.h"

#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "TempDir.h"
#include "classify/RulesFile.h"
#include "core/PravonCore.h"
#include "model/TMailInformation.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// The subject has spaces around it and HTML in it, to show trimming and escaping. SpamPointLimit
// 120 is the number of points a derived spam rule gets.
struct TDeriveFixture
{
    TRecordingUiPort port;
    TPravonCore core{port};
    TTempDir dir;
    TMailInformation mail;

    TDeriveFixture()
    {
        core.Dirs.DataDir = dir.Path() + QLatin1Char('/');
        core.Dirs.ProgramName = QStringLiteral("Pravon");
        mail.From = QStringLiteral("Shop <angebote@shop.example>");
        mail.Subject = QStringLiteral("  Nur heute: <b>50%</b> ");
        mail.MailTo = QStringLiteral("ich@example.com");
        core.Options.SpamPointLimit = 120;
    }

    // Reads the rules back from the file on disk, named after ProgramName with ".rul".
    TFilterRules Saved() const
    {
        TFilterRules rules;
        RulesFile::LoadRulesFile(dir.File(QStringLiteral("Pravon.rul")), &rules);
        return rules;
    }
};

} // namespace

// Kinds 1–3 use the sender address (area 6), 4–6 the trimmed subject (area 2) and 7–9 the
// recipient (area 3). Sender and subject go spam, delete, plain, while recipient goes plain,
// delete, spam. Compare is always 1.
TEST(DeriveRule, KindsGiveAreaActionAndPoints)
{
    struct TCase
    {
        int kind;
        int area;
        QString value;
        bool spam, remove;
    } cases[] = {
        {1, 6, QStringLiteral("angebote@shop.example"), true, false},
        {2, 6, QStringLiteral("angebote@shop.example"), false, true},
        {3, 6, QStringLiteral("angebote@shop.example"), false, false},
        {4, 2, QStringLiteral("Nur heute: <b>50%</b>"), true, false},
        {5, 2, QStringLiteral("Nur heute: <b>50%</b>"), false, true},
        {6, 2, QStringLiteral("Nur heute: <b>50%</b>"), false, false},
        {7, 3, QStringLiteral("ich@example.com"), false, false},
        {8, 3, QStringLiteral("ich@example.com"), false, true},
        {9, 3, QStringLiteral("ich@example.com"), true, false},
    };
    for (const TCase& c : cases) {
        TDeriveFixture f;
        ASSERT_TRUE(DeriveRule(f.core, c.kind, f.mail)) << c.kind;
        ASSERT_EQ(f.core.FRules.size(), 1u);
        const TFilterRule& rule = f.core.FRules.back();
        EXPECT_EQ(rule.Name, QStringLiteral("Regel für ") + c.value) << c.kind;
        EXPECT_TRUE(rule.Active);
        EXPECT_EQ(rule.Area, c.area) << c.kind;
        EXPECT_EQ(rule.Compare, 1) << c.kind;
        EXPECT_EQ(rule.Text, c.value) << c.kind;
        EXPECT_EQ(rule.Spam, c.spam) << c.kind;
        // A spam rule gets exactly SpamPointLimit points, and any other rule gets 0.
        EXPECT_EQ(rule.Points, c.spam ? 120 : 0) << c.kind;
        EXPECT_EQ(rule.DeleteFromServer, c.remove) << c.kind;
        EXPECT_FALSE(rule.Protect || rule.Important || rule.HasSound || rule.HasProgram);
        // Saved at once.
        ASSERT_EQ(f.Saved().size(), 1u) << c.kind;
        EXPECT_EQ(f.Saved()[0].Text, c.value);
        EXPECT_TRUE(f.port.dialogs.empty());
    }
}

TEST(DeriveRule, SenderKindsNeedASenderAndEveryRowGetsItsRule)
{
    TDeriveFixture f;
    TMailInformation anonymous;
    // A mail without a From gives no sender rule. Kinds 0 and 10 lie outside 1 to 9 and give none
    // either.
    for (int kind : {1, 2, 3})
        EXPECT_FALSE(DeriveRule(f.core, kind, anonymous)) << kind;
    EXPECT_FALSE(DeriveRule(f.core, 0, f.mail));
    EXPECT_FALSE(DeriveRule(f.core, 10, f.mail));
    EXPECT_TRUE(f.core.FRules.empty());
    // Two ticked rows with the same sender give two rules.
    EXPECT_TRUE(DeriveRule(f.core, 2, f.mail));
    // No duplicate check: the same kind and mail give a second, identical rule.
    EXPECT_TRUE(DeriveRule(f.core, 2, f.mail));
    EXPECT_EQ(f.Saved().size(), 2u);
}

TEST(DeriveRuleAsk, AsksAndCreatesOnlyOnYes)
{
    TDeriveFixture f;
    // Without a mail, a message is shown and false is returned, with no question asked.
    EXPECT_FALSE(DeriveRuleAsk(f.core, 1, nullptr));
    ASSERT_EQ(f.port.dialogs.size(), 1u);
    EXPECT_EQ(f.port.dialogs[0].Message, QStringLiteral("<b>Keine Nachricht ausgewählt!</b>"));

    f.port.dialogs.clear();
    // Each answer pushed is used by the next question. A No leaves the rules untouched.
    f.port.answers.push_back({TDialogResult::No, false});
    EXPECT_FALSE(DeriveRuleAsk(f.core, 1, &f.mail));
    EXPECT_TRUE(f.core.FRules.empty());
    ASSERT_EQ(f.port.dialogs.size(), 1u);
    EXPECT_EQ(f.port.dialogs[0].Title, QStringLiteral("Halvenstor Pravon - Frage"));
    EXPECT_EQ(f.port.dialogs[0].Message,
              QStringLiteral("Möchten Sie eine Regel ableiten, die künftig alle Nachrichten \r\n"
                             "von angebote@shop.example als Spam markiert?"));

    f.port.answers.push_back({TDialogResult::Yes, false});
    // The subject is trimmed and its HTML escaped in the question, but it is stored unescaped, as
    // the first test shows.
    EXPECT_TRUE(DeriveRuleAsk(f.core, 6, &f.mail));
    EXPECT_EQ(
        f.port.dialogs.back().Message,
        QStringLiteral(
            "Möchten Sie eine Regel für Emails mit Betreff Nur heute: &lt;b&gt;50%&lt;/b&gt; erstellen?"));
    ASSERT_EQ(f.core.FRules.size(), 1u);
    EXPECT_EQ(f.Saved().size(), 1u);
    // Of the kinds tried, 6 opens the editor after deriving and 5 does not.
    EXPECT_TRUE(RuleDerive::OpensEditor(6));
    EXPECT_FALSE(RuleDerive::OpensEditor(5));
}

TEST(DeriveRuleAsk, QuestionTexts)
{
    const QString first =
        QStringLiteral("Möchten Sie eine Regel ableiten, die künftig alle Nachrichten \r\n");
    const QString v = QStringLiteral("X");
    // Kinds 3 and 7 ask a one-line question. The others start with the two-line prefix. Kind 0 has
    // no question.
    EXPECT_EQ(RuleDerive::Question(2, v), first + QStringLiteral("von X löscht?"));
    EXPECT_EQ(RuleDerive::Question(3, v),
              QStringLiteral("Möchten Sie eine Regel für Emails von X erstellen?"));
    EXPECT_EQ(RuleDerive::Question(4, v), first + QStringLiteral("mit Betreff X als Spam markiert?"));
    EXPECT_EQ(RuleDerive::Question(5, v), first + QStringLiteral("mit Betreff X löscht?"));
    EXPECT_EQ(RuleDerive::Question(7, v),
              QStringLiteral("Möchten Sie eine Regel für Emails an X erstellen?"));
    EXPECT_EQ(RuleDerive::Question(8, v), first + QStringLiteral("an X löscht?"));
    EXPECT_EQ(RuleDerive::Question(9, v), first + QStringLiteral("an X als Spam markiert?"));
    EXPECT_EQ(RuleDerive::Question(0, v), QString());
    // A value holding "%s" is inserted once, not expanded again.
    EXPECT_EQ(RuleDerive::Question(7, QStringLiteral("%s")),
              QStringLiteral("Möchten Sie eine Regel für Emails an %s erstellen?"));
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/RuleEditor.h"

#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "TempDir.h"
#include "classify/RulesFile.h"
#include "core/PravonCore.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The constructor saves one active rule named "Werbung" and selects it, so every test starts with
// nothing pending. Dirs is set in the body, after the editor has been built.
struct TEditorFixture
{
    TRecordingUiPort port;
    TPravonCore core{port};
    TTempDir dir;
    TRuleEditor editor{core};

    TEditorFixture()
    {
        core.Dirs.DataDir = dir.Path() + QLatin1Char('/');
        core.Dirs.ProgramName = QStringLiteral("Pravon");
        TFilterRule rule;
        rule.Name = QStringLiteral("Werbung");
        rule.Active = true;
        rule.Text = QStringLiteral("Gewinn");
        core.FRules = {rule};
        EXPECT_TRUE(SaveRules(core));
        editor.Select(0);
    }

    QByteArray File() const
    {
        QFile file(dir.File(QStringLiteral("Pravon.rul")));
        // An unreadable or missing file gives an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

TEST(RuleEditor, ViewFollowsTheRule)
{
    // With no rule there is nothing to edit, so the details are hidden.
    EXPECT_FALSE(RuleEditorViewOf(nullptr).Details);

    struct TCase
    {
        const char* what;
        std::function<void(TFilterRule&)> change;
        // Field order: details, text enabled, expression button, sound path, program, points,
        // delete box. Is empty disables the text. Expression shows the button. Sound, program and
        // spam show their fields. Protect hides the delete box.
        TRuleEditorView view;
    } cases[] = {
        {"plain", [](TFilterRule&) {}, {true, true, false, false, false, false, true}},
        {"is empty", [](TFilterRule& r) { r.Compare = RuleCompare::IsEmpty; }, {true, false, false, false, false, false, true}},
        {"expression", [](TFilterRule& r) { r.Compare = RuleCompare::Expression; }, {true, true, true, false, false, false, true}},
        {"sound", [](TFilterRule& r) { r.HasSound = true; }, {true, true, false, true, false, false, true}},
        {"program", [](TFilterRule& r) { r.HasProgram = true; }, {true, true, false, false, true, false, true}},
        {"spam", [](TFilterRule& r) { r.Spam = true; }, {true, true, false, false, false, true, true}},
        {"protected", [](TFilterRule& r) { r.Protect = true; }, {true, true, false, false, false, false, false}},
    };
    for (const TCase& c : cases) {
        TFilterRule rule;
        c.change(rule);
        const TRuleEditorView view = RuleEditorViewOf(&rule);
        const TRuleEditorView& want = c.view;
        // std::tie compares all seven flags at once, so TRuleEditorView needs no operator==.
        EXPECT_EQ(std::tie(view.Details, view.TextEnabled, view.ExpressionButton, view.SoundPath, view.Program,
                           view.Points, view.DeleteBox),
                  std::tie(want.Details, want.TextEnabled, want.ExpressionButton, want.SoundPath, want.Program,
                           want.Points, want.DeleteBox))
            << c.what;
    }
}

TEST(RuleEditor, EditsWriteThroughAndSaveWritesTheFile)
{
    TEditorFixture f;
    EXPECT_FALSE(f.editor.Pending());
    // The new rule is appended and selected. With two rules present it is named "Regel2" and
    // counts as pending.
    f.editor.NewRule();
    ASSERT_EQ(f.core.FRules.size(), 2u);
    EXPECT_EQ(f.editor.Selected(), 1);
    const TFilterRule& added = f.core.FRules[1];
    EXPECT_EQ(added.Name, QStringLiteral("Regel2"));
    EXPECT_TRUE(added.Active);
    EXPECT_EQ(added.Text, QStringLiteral("Diesen Text oder Text aus Schlüsseldatei"));
    EXPECT_TRUE(f.editor.Pending());

    f.editor.Edit([](TFilterRule& rule) {
        rule.Area = RuleArea::Subject;
        rule.Spam = true;
        rule.Points = -20;
    });
    // Edit writes straight into core.FRules, so the change works before any save.
    EXPECT_EQ(f.core.FRules[1].Points, -20); // in effect before saving

    ASSERT_TRUE(f.editor.Save());
    EXPECT_FALSE(f.editor.Pending());
    // The saved file equals RulesFile's serialisation of the rules in memory.
    EXPECT_EQ(f.File(), RulesFile::ToBytes(f.core.FRules));
}

TEST(RuleEditor, ActionsStartEmptyAndTypingStopsAtTheLimit)
{
    TEditorFixture f;
    f.editor.Edit([](TFilterRule& rule) { rule.Sound = QStringLiteral("/alt.wav"); });
    // Switching the sound action off also clears the stored path. Switching the program action on
    // leaves the program empty.
    f.editor.SetSoundAction(false);
    EXPECT_TRUE(f.core.FRules[0].Sound.isEmpty());
    f.editor.SetProgramAction(true);
    EXPECT_TRUE(f.core.FRules[0].HasProgram);
    EXPECT_TRUE(f.core.FRules[0].Program.isEmpty());

    EXPECT_TRUE(f.editor.SetText(QString(1024, QLatin1Char('a'))));
    // The refused text leaves the rule as it was, still 1024 characters.
    EXPECT_FALSE(f.editor.SetText(QString(1025, QLatin1Char('a'))));
    EXPECT_EQ(f.core.FRules[0].Text.size(), 1024);
    // A longer text read from the file stays whole and may be shortened.
    f.core.FRules[0].Text = QString(3000, QLatin1Char('b'));
    // A text longer than 1024 that was read from the file may be shortened but not lengthened:
    // 2999 is accepted and 3001 refused.
    EXPECT_TRUE(f.editor.SetText(QString(2999, QLatin1Char('b'))));
    EXPECT_FALSE(f.editor.SetText(QString(3001, QLatin1Char('b'))));
    EXPECT_EQ(f.core.FRules[0].Text.size(), 2999);
}

TEST(RuleEditor, DeleteAsksWithNoAsDefault)
{
    TEditorFixture f;
    f.port.answers.push_back({TDialogResult::No, false});
    // The question's default answer is No, and a No keeps the rule.
    EXPECT_FALSE(f.editor.DeleteSelected());
    ASSERT_EQ(f.port.dialogs.size(), 1u);
    EXPECT_EQ(f.port.dialogs[0].Message, QStringLiteral("<b>Folgende Regel löschen: Werbung</b><br><br>Sind Sie sicher?"));
    EXPECT_EQ(f.port.dialogs[0].DefaultResult, TDialogResult::No);
    EXPECT_EQ(f.core.FRules.size(), 1u);

    f.port.answers.push_back({TDialogResult::Yes, false});
    EXPECT_TRUE(f.editor.DeleteSelected());
    // After deleting, no rule is selected, and the deletion stays pending until saved.
    EXPECT_TRUE(f.core.FRules.empty());
    EXPECT_EQ(f.editor.Selected(), -1);
    EXPECT_TRUE(f.editor.Pending());

    // With nothing selected, a message appears and no question is asked.
    EXPECT_FALSE(f.editor.DeleteSelected());
    EXPECT_EQ(f.port.dialogs.back().Message, QStringLiteral("Keine Regel ausgewählt!"));
}

TEST(RuleEditor, LeavingAsksYesSavesNoDiscardsAndStays)
{
    TEditorFixture f;
    // Without pending changes, the page may be left with no dialog.
    EXPECT_TRUE(f.editor.MayLeavePage());
    EXPECT_TRUE(f.port.dialogs.empty());

    f.editor.Edit([](TFilterRule& rule) { rule.Name = QStringLiteral("Geändert"); });
    f.port.answers.push_back({TDialogResult::No, false});
    // A No discards the edit, restores the name, clears pending and keeps the page.
    EXPECT_FALSE(f.editor.MayLeavePage());
    ASSERT_EQ(f.port.dialogs.size(), 1u);
    EXPECT_EQ(f.port.dialogs[0].Title, QStringLiteral("Halvenstor Pravon"));
    EXPECT_EQ(f.port.dialogs[0].Buttons, DialogButton::Yes | DialogButton::No);
    EXPECT_EQ(f.core.FRules[0].Name, QStringLiteral("Werbung"));
    EXPECT_FALSE(f.editor.Pending());
    EXPECT_TRUE(f.editor.MayLeavePage()); // the second attempt leaves without asking

    f.editor.Edit([](TFilterRule& rule) { rule.Name = QStringLiteral("Geändert"); });
    f.port.answers.push_back({TDialogResult::Yes, false});
    // A Yes saves to the file before leaving.
    EXPECT_TRUE(f.editor.MayLeavePage());
    TFilterRules saved;
    ASSERT_TRUE(RulesFile::LoadRulesFile(f.dir.File(QStringLiteral("Pravon.rul")), &saved));
    EXPECT_EQ(saved[0].Name, QStringLiteral("Geändert"));
}

TEST(RuleEditor, FailedSaveKeepsTheChangesPending)
{
    TEditorFixture f;
    f.editor.Edit([](TFilterRule& rule) { rule.Name = QStringLiteral("Geändert"); });
    QFile::remove(f.dir.File(QStringLiteral("Pravon.rul")));
    // DataDir now points into a directory that does not exist, so saving has to fail.
    f.core.Dirs.DataDir = f.dir.Path() + QStringLiteral("/fehlt/");
    f.port.answers.push_back({TDialogResult::Yes, false});
    // The failed save keeps the page open and leaves the change in memory and pending.
    EXPECT_FALSE(f.editor.MayLeavePage());
    EXPECT_TRUE(f.editor.Pending());
    EXPECT_EQ(f.core.FRules[0].Name, QStringLiteral("Geändert"));
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The rule editor on the real window: a rule made, edited and saved changes the grid's findings; leaving
// with unsaved changes asks; a rule derived in the mail list shows selected; the expression builder.
#include "app/ui/MainWindow.h"
#include "classify/FilterRule.h"
#include "classify/RulesFile.h"
#include "classify/ui/ExpressionBuilder.h"
#include "classify/ui/RulesPage.h"
#include "core/PravonCore.h"
#include "model/TAccount.h"
#include "ui/WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>

namespace {

// Turns rules on and refreshes the pages so that the rules sub-page can be shown, then returns it.
// An EXPECT lets the helper return even if the switch failed, and the cast yields null if the page
// is not a TRulesPage.
TRulesPage* ShowRulesPage(TWindowFixture& f)
{
    f.Core().Options.UseRules = true;
    f.Window().RefreshOptionPages();
    f.Window().ShowPage(TPageId::RulesRules);
    EXPECT_EQ(f.Window().CurrentPage(), TPageId::RulesRules);
    return qobject_cast<TRulesPage*>(f.Window().Page(TPageId::RulesRules));
}

// A file that cannot be opened reads as an empty array, so comparisons with RulesFile::ToBytes
// fail instead of crashing.
QByteArray RulesFileBytes(TWindowFixture& f)
{
    QFile file(f.Core().Dirs.DataFile(QStringLiteral("Pravon.rul")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A new rule is created, named, aimed at the subject of account 1's first mail, given 37 points
// and saved. That mail's rule findings must then mention the subject.
TEST(RulesPage, NewRuleEditedAndSavedChangesTheFindings)
{
    TWindowFixture f;
    TRulesPage* page = ShowRulesPage(f);
    ASSERT_NE(page, nullptr);
    TMailInformation* mail = f.Core().AccountByNumber(1)->Mails.Items(0);
    ASSERT_NE(mail, nullptr);
    const QString subject = mail->Subject;
    ASSERT_FALSE(subject.isEmpty());
    const size_t before = f.Core().FRules.size();
    auto* save = f.Find<QPushButton>(QStringLiteral("btnSaveRules"));
    // Save stays disabled until something changes.
    EXPECT_FALSE(save->isEnabled());

    f.Find<QPushButton>(QStringLiteral("btnNewRule"))->click();
    // The new rule is appended to the core's FRules at once, before any save.
    ASSERT_EQ(f.Core().FRules.size(), before + 1);
    auto* name = f.Find<QLineEdit>(QStringLiteral("edtRuleName"));
    EXPECT_EQ(f.Window().focusWidget(), name);
    // The default name is "Regel" followed by the new count, selected in the focused edit so that
    // typing replaces it. With 3 rules already present it reads "Regel4".
    EXPECT_EQ(name->selectedText(), QStringLiteral("Regel%1").arg(before + 1));
    EXPECT_TRUE(save->isEnabled());
    QTest::keyClicks(name, QStringLiteral("Betreff-Test"));
    f.Find<QComboBox>(QStringLiteral("cbRuleArea"))->setCurrentIndex(RuleArea::Subject);
    auto* text = f.Find<QLineEdit>(QStringLiteral("edtRuleText"));
    // selectAll makes the typed subject replace the field's default instead of adding to it.
    text->selectAll();
    QTest::keyClicks(text, subject);

    // What shows follows the choices.
    auto* compare = f.Find<QComboBox>(QStringLiteral("cbRuleCompare"));
    auto* builder = f.Find<QPushButton>(QStringLiteral("btnExpressionBuilder"));
    // isVisibleTo(page) judges visibility relative to the page, so it holds even if the window
    // itself is not on screen.
    EXPECT_FALSE(builder->isVisibleTo(page));
    compare->setCurrentIndex(RuleCompare::Expression);
    EXPECT_TRUE(builder->isVisibleTo(page));
    // "Is empty" needs no text, so the text field is disabled and becomes enabled again with
    // "Contains".
    compare->setCurrentIndex(RuleCompare::IsEmpty);
    EXPECT_FALSE(text->isEnabled());
    compare->setCurrentIndex(RuleCompare::Contains);
    EXPECT_TRUE(text->isEnabled());
    auto* points = f.Find<QSpinBox>(QStringLiteral("edtRulePoints"));
    EXPECT_FALSE(points->isVisibleTo(page));
    f.Find<QCheckBox>(QStringLiteral("cbRuleSpam"))->click();
    EXPECT_TRUE(points->isVisibleTo(page));
    points->setValue(37);
    auto* remove = f.Find<QCheckBox>(QStringLiteral("cbRuleDelete"));
    auto* protect = f.Find<QCheckBox>(QStringLiteral("cbRuleProtect"));
    // Protecting a rule hides the delete option and its warning, and unprotecting brings the
    // delete option back.
    protect->click();
    EXPECT_FALSE(remove->isVisibleTo(page));
    EXPECT_FALSE(f.Find<QLabel>(QStringLiteral("lblRuleDeleteWarning"))->isVisibleTo(page));
    protect->click();
    EXPECT_TRUE(remove->isVisibleTo(page));
    auto* programPath = f.Find<QLineEdit>(QStringLiteral("edtRuleProgram"));
    EXPECT_FALSE(programPath->isVisibleTo(page));
    f.Find<QCheckBox>(QStringLiteral("cbRuleProgram"))->click();
    EXPECT_TRUE(programPath->isVisibleTo(page));
    EXPECT_TRUE(f.Find<QCheckBox>(QStringLiteral("cbRuleSaveBody"))->isVisibleTo(page));
    // Clicked again to leave the program option as it was before the rule is checked and saved.
    f.Find<QCheckBox>(QStringLiteral("cbRuleProgram"))->click();

    // The editor writes into the core's rule as each field changes, so the values can be checked
    // before saving.
    const TFilterRule& rule = f.Core().FRules.back();
    EXPECT_EQ(rule.Name, QStringLiteral("Betreff-Test"));
    EXPECT_EQ(rule.Area, RuleArea::Subject);
    EXPECT_EQ(rule.Text, subject);
    EXPECT_TRUE(rule.Spam);
    EXPECT_EQ(rule.Points, 37);

    save->click();
    EXPECT_FALSE(save->isEnabled());
    // After saving, the file on disk equals the serialized FRules and Save is disabled again.
    EXPECT_EQ(RulesFileBytes(f), RulesFile::ToBytes(f.Core().FRules));
    mail = f.Core().AccountByNumber(1)->Mails.Items(0);
    ASSERT_NE(mail, nullptr);
    // On failure, every finding is printed, joined by '|'.
    EXPECT_TRUE(mail->RuleList.join(QLatin1Char('\n')).contains(subject)) << mail->RuleList.join(QLatin1Char('|')).toStdString();
}

// Leaving with unsaved edits asks first. "No" discards the edits and stays on the page, and the
// next attempt leaves silently. "Yes" saves to disk and leaves.
TEST(RulesPage, LeavingWithChangesAsks)
{
    TWindowFixture f;
    ShowRulesPage(f);
    ASSERT_FALSE(f.Core().FRules.empty());
    auto* list = f.Find<QTreeView>(QStringLiteral("lvRules"));
    // Selecting the first rule loads it into the editor fields.
    list->setCurrentIndex(list->model()->index(0, 0));
    const QString original = f.Core().FRules[0].Name;
    auto* name = f.Find<QLineEdit>(QStringLiteral("edtRuleName"));
    QTest::keyClicks(name, QStringLiteral("X"));
    ASSERT_EQ(f.Core().FRules[0].Name, original + QStringLiteral("X"));

    // No discards the changes and stays; the second attempt leaves without asking.
    f.answers.push_back({TDialogResult::No, false});
    f.Window().ShowPage(TPageId::Mails);
    ASSERT_EQ(f.dialogs.size(), 1u);
    EXPECT_TRUE(f.dialogs[0].Message.startsWith(QStringLiteral("Sie haben Änderungen an den Regeln vorgenommen.")));
    EXPECT_EQ(f.Window().CurrentPage(), TPageId::RulesRules);
    EXPECT_EQ(f.Core().FRules[0].Name, original);
    EXPECT_EQ(name->text(), original);
    // With the edits discarded nothing is pending, so this leaves without a second dialog.
    f.Window().ShowPage(TPageId::Mails);
    EXPECT_EQ(f.Window().CurrentPage(), TPageId::Mails);
    EXPECT_EQ(f.dialogs.size(), 1u);

    // Yes saves and leaves.
    ShowRulesPage(f);
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClicks(name, QStringLiteral("Y"));
    f.answers.push_back({TDialogResult::Yes, false});
    f.Window().ShowPage(TPageId::Mails);
    EXPECT_EQ(f.Window().CurrentPage(), TPageId::Mails);
    TFilterRules saved;
    // Reading the rules file back proves that "Yes" saved the edit.
    ASSERT_TRUE(RulesFile::LoadRulesFile(f.Core().Dirs.DataFile(QStringLiteral("Pravon.rul")), &saved));
    EXPECT_EQ(saved[0].Name, original + QStringLiteral("Y"));
}

// The miRule3 action on the selected grid row creates a rule from its sender. The window switches
// to the rules page with the new last rule current and showing the sender, and the rule is already
// saved.
TEST(RulesPage, RuleDerivedInTheMailListShowsSelected)
{
    TWindowFixture f;
    f.Core().Options.UseRules = true;
    f.Window().RefreshOptionPages();
    f.Grid().SelectRow(0);
    const TMailListRow* row = f.Grid().Model().RowAt(0);
    ASSERT_NE(row, nullptr);
    // The +1 and -1 convert the row's AccountPosition and MailNumber to the numbering that
    // AccountByNumber and Items expect.
    const QString sender = f.Core().AccountByNumber(row->AccountPosition + 1)->Mails.Items(row->MailNumber - 1)->FromAddress();
    const size_t before = f.Core().FRules.size();

    // Answers the confirmation that the action raises.
    f.answers.push_back({TDialogResult::Yes, false});
    auto* action = f.Window().findChild<QAction*>(QStringLiteral("miRule3"));
    ASSERT_NE(action, nullptr);
    action->trigger();
    ASSERT_EQ(f.Core().FRules.size(), before + 1);
    EXPECT_EQ(f.Window().CurrentPage(), TPageId::RulesRules);
    auto* list = f.Find<QTreeView>(QStringLiteral("lvRules"));
    EXPECT_EQ(list->model()->rowCount(), static_cast<int>(before + 1));
    // Row index before is the appended rule, one past the existing ones.
    EXPECT_EQ(list->currentIndex().row(), static_cast<int>(before));
    EXPECT_EQ(f.Find<QLineEdit>(QStringLiteral("edtRuleText"))->text(), sender);
    // Save is disabled and the file matches FRules, so the derived rule was saved when it was
    // created.
    EXPECT_FALSE(f.Find<QPushButton>(QStringLiteral("btnSaveRules"))->isEnabled());
    EXPECT_EQ(RulesFileBytes(f), RulesFile::ToBytes(f.Core().FRules));
}

// The dialog enables OK only for an expression that parses, and its result text reports whether
// the sample satisfies that expression.
TEST(RulesPage, ExpressionBuilderAcceptsOnlyWhatParses)
{
    // "(Gewinn" has an unclosed parenthesis, so OK starts disabled.
    TExpressionBuilderDlg dialog(QStringLiteral("(Gewinn"), 20);
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btnExpressionOK"));
    ASSERT_NE(ok, nullptr);
    EXPECT_FALSE(ok->isEnabled());
    auto* expression = dialog.findChild<QLineEdit*>(QStringLiteral("edtExpression"));
    // The wildcards and NEAR parse, which enables OK.
    expression->setText(QStringLiteral("Gew?nn NEAR Euro*"));
    EXPECT_TRUE(ok->isEnabled());
    dialog.SetSample(QStringLiteral("Ihr Gewinn: 1000 Euros"));
    EXPECT_EQ(dialog.ResultText(), QStringLiteral("Der Probetext erfüllt den Ausdruck."));
    dialog.SetSample(QStringLiteral("Ihr Gewinn: 1000 Dollar, keine Euro"));
    EXPECT_EQ(dialog.ResultText(), QStringLiteral("Der Probetext erfüllt den Ausdruck nicht."));
}

TEST(RulesPage, ExpressionFromTheBuilderBecomesTheRuleText)
{
    TWindowFixture f;
    TRulesPage* page = ShowRulesPage(f);
    f.Find<QPushButton>(QStringLiteral("btnNewRule"))->click();
    f.Find<QComboBox>(QStringLiteral("cbRuleCompare"))->setCurrentIndex(RuleCompare::Expression);
    // The hook replaces running the dialog: it sets the expression and returns true as if OK had
    // been pressed, so no modal dialog has to be answered.
    page->runExpressionBuilder = [](TExpressionBuilderDlg& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("edtExpression"))->setText(QStringLiteral("Viagra OR Cialis"));
        return true;
    };
    f.Find<QPushButton>(QStringLiteral("btnExpressionBuilder"))->click();
    EXPECT_EQ(f.Core().FRules.back().Text, QStringLiteral("Viagra OR Cialis"));
    EXPECT_EQ(f.Find<QLineEdit>(QStringLiteral("edtRuleText"))->text(), QStringLiteral("Viagra OR Cialis"));

    // A spam point limit moved on this page takes effect at once, unsaved.
    auto* limit = f.Find<QSlider>(QStringLiteral("tbSpamPointLimit"));
    // The slider writes SpamPointLimit immediately and updates its label, with no save.
    limit->setValue(150);
    EXPECT_EQ(f.Core().Options.SpamPointLimit, 150);
    EXPECT_EQ(f.Find<QLabel>(QStringLiteral("lblSpamPointLimit"))->text(), QStringLiteral("Falls Mail mindestens 150 Spampunkte hat"));
}

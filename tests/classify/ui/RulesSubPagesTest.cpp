// SPDX-License-Identifier: GPL-3.0-or-later
// "Externe Quellen" and "Freund-Feind-Liste" on the real window: entries added through the real input
// dialog, ticked, found and removed; the points field only with "Spampunkte vergeben".
#include "app/ui/MainWindow.h"
#include "classify/Classifier.h"
#include "classify/ui/ExternalSourcesPage.h"
#include "classify/ui/FriendFoePage.h"
#include "classify/ui/LevelPage.h"
#include "core/PravonCore.h"
#include "storage/IniFile.h"
#include "ui/WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// Answers the next input dialog with text; initial gets what it showed first.
void TypeIntoNextDialog(const QString& text, QString* initial = nullptr)
{
    // Like the plain answerer, but first stores the dialog's starting text in *initial when that
    // is given, then overwrites the text and accepts.
    QTimer::singleShot(50, [text, initial] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* edit = dialog->findChild<QLineEdit*>();
        if (initial)
            *initial = edit->text();
        edit->setText(text);
        dialog->accept();
    });
}

// Collects the item texts from top to bottom, so a whole list can be compared in one expectation.
QStringList Texts(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

} // namespace

// The zone test again, with the lblExternalOff notice added: hidden while the check is on, and
// present on the hidden page once the check is off.
TEST(ExternalSourcesPage, ZonesAreAddedTickedAndRemoved)
{
    TWindowFixture f;
    TOptions& options = f.Core().Options;
    options.BlacklistActivated = true;
    options.BlocklistServers = {{QStringLiteral("zen.example.org"), true}};
    f.Window().RefreshOptionPages();
    f.Window().ShowPage(TPageId::RulesExternal);
    auto* zones = f.Find<QListWidget>(QStringLiteral("clbBlackListServer"));
    ASSERT_NE(zones, nullptr);
    ASSERT_EQ(zones->count(), 1);
    EXPECT_EQ(zones->item(0)->checkState(), Qt::Checked);
    EXPECT_FALSE(f.Find<QWidget>(QStringLiteral("lblExternalOff"))->isVisible());

    TypeIntoNextDialog(QStringLiteral("bl.example.net"));
    f.Find<QPushButton>(QStringLiteral("btnAddBlackListServer"))->click();
    ASSERT_EQ(options.BlocklistServers.size(), 2);
    EXPECT_EQ(options.BlocklistServers[1], (TBlocklistServer{QStringLiteral("bl.example.net"), true}));
    ASSERT_EQ(zones->count(), 2);
    EXPECT_EQ(zones->item(1)->text(), QStringLiteral("bl.example.net"));
    // The same zone in other letters is not added twice.
    TypeIntoNextDialog(QStringLiteral("BL.Example.NET"));
    f.Find<QPushButton>(QStringLiteral("btnAddBlackListServer"))->click();
    EXPECT_EQ(options.BlocklistServers.size(), 2);

    // Unticking every zone shows the warning state; ticking one clears it.
    zones->item(0)->setCheckState(Qt::Unchecked);
    zones->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(options.BlocklistServers[0].Ticked);
    EXPECT_TRUE(f.Window().SettingHintVisible(TSettingHint::NoBlocklistZone));
    zones->item(1)->setCheckState(Qt::Checked);
    EXPECT_FALSE(f.Window().SettingHintVisible(TSettingHint::NoBlocklistZone));

    zones->setCurrentRow(0);
    f.Find<QPushButton>(QStringLiteral("btnDeleteBlackListServer"))->click();
    ASSERT_EQ(options.BlocklistServers.size(), 1);
    EXPECT_EQ(options.BlocklistServers[0].Name, QStringLiteral("bl.example.net"));
    EXPECT_EQ(zones->count(), 1);

    // Switched off, the list cannot be changed.
    options.BlacklistActivated = false;
    f.Window().RefreshOptionPages();
    EXPECT_FALSE(zones->isEnabled());
    EXPECT_FALSE(f.Find<QPushButton>(QStringLiteral("btnAddBlackListServer"))->isEnabled());
    // The sub-page itself hides with its switch; the notice stands on it for a return.
    EXPECT_FALSE(f.Window().Page(TPageId::RulesExternal)->isVisible());
    // isVisibleTo the page shows that the notice would appear once the page is shown again.
    EXPECT_TRUE(f.Find<QWidget>(QStringLiteral("lblExternalOff"))->isVisibleTo(f.Window().Page(TPageId::RulesExternal)));
}

// The check is switched on and the pages refreshed before showing, so the page is reachable.
TEST(ExternalSourcesPage, PointsOnlyWithSpamPoints)
{
    TWindowFixture f;
    TOptions& options = f.Core().Options;
    options.BlacklistActivated = true;
    f.Window().RefreshOptionPages();
    f.Window().ShowPage(TPageId::RulesExternal);
    auto* points = f.Find<QRadioButton>(QStringLiteral("rbSpamPoints"));
    auto* spam = f.Find<QRadioButton>(QStringLiteral("rbMarkAsSpam"));
    auto* value = f.Find<QSpinBox>(QStringLiteral("edtBlacklistSpamPoints"));
    ASSERT_TRUE(points && spam && value);
    spam->click();
    EXPECT_TRUE(options.BlacklistSpam);
    EXPECT_FALSE(options.BlacklistPoints);
    EXPECT_FALSE(value->isVisible());
    points->click();
    EXPECT_TRUE(options.BlacklistPoints);
    EXPECT_FALSE(options.BlacklistSpam);
    EXPECT_TRUE(value->isVisible());
    value->setValue(70);
    EXPECT_EQ(options.NoPoints, 70);
    EXPECT_EQ(value->maximum(), 100);
    f.Find<QCheckBox>(QStringLiteral("cbSignaturFile"))->click();
    EXPECT_EQ(options.BlacklistSignatur, f.Find<QCheckBox>(QStringLiteral("cbSignaturFile"))->isChecked());
}

// Hand entries go to the list chosen by the radio button. Invalid domains are rejected with a
// message, lists are kept sorted, Find and Del work on the foe list, "Alle löschen" defaults to
// No, and outside changes appear when the page returns.
TEST(FriendFoePage, EntriesByHandGoToTheChosenListAndAreFoundAndRemoved)
{
    TWindowFixture f;
    TFriendFoeLists& lists = f.Core().Classifier().Lists;
    // Both lists are emptied so that counts and contents start from nothing.
    lists.FFriends.Clear();
    lists.FFoes.Clear();
    f.Window().ShowPage(TPageId::RulesFriendFoe);
    auto* friends = f.Find<QListWidget>(QStringLiteral("lbWhiteList"));
    auto* foes = f.Find<QListWidget>(QStringLiteral("lbBlackList"));
    ASSERT_TRUE(friends && foes);
    EXPECT_EQ(friends->count(), 0);

    QString initial;
    TypeIntoNextDialog(QStringLiteral("chef@firma.de"), &initial);
    f.Find<QPushButton>(QStringLiteral("btnNewAddress"))->click();
    // The address dialog starts with "@" and the domain dialog with ".".
    EXPECT_EQ(initial, QStringLiteral("@"));
    EXPECT_EQ(Texts(friends), QStringList{QStringLiteral("chef@firma.de")});
    EXPECT_TRUE(lists.IsFriend(QStringLiteral("CHEF@firma.de")));

    f.Find<QRadioButton>(QStringLiteral("rbBlackList"))->click();
    TypeIntoNextDialog(QStringLiteral("werbung.example"), &initial);
    f.Find<QPushButton>(QStringLiteral("btnNewDomain"))->click();
    EXPECT_EQ(initial, QStringLiteral("."));
    // "werbung.example" has a last label of seven letters: no domain; nothing is added.
    EXPECT_EQ(foes->count(), 0);
    ASSERT_FALSE(f.dialogs.empty());
    // The rejection is reported through the fixture's recorded dialogs.
    EXPECT_TRUE(f.dialogs.back().Message.contains(QStringLiteral("Kein korrekter Domainname")));
    for (const char* domain : {"werbung.com", "spam.net", "alt.org"}) {
        TypeIntoNextDialog(QString::fromLatin1(domain));
        f.Find<QPushButton>(QStringLiteral("btnNewDomain"))->click();
    }
    // The foe list is kept sorted whatever the input order: werbung.com, spam.net and alt.org come
    // out as alt.org, spam.net and werbung.com.
    EXPECT_EQ(Texts(foes), (QStringList{QStringLiteral("alt.org"), QStringLiteral("spam.net"), QStringLiteral("werbung.com")}));

    // Find starts after a selected focused entry; Del removes the selection.
    auto* page = qobject_cast<TFriendFoePage*>(f.Window().Page(TPageId::RulesFriendFoe));
    ASSERT_NE(page, nullptr);
    // With no entry selected the search for "." finds row 0. The next search starts after that row
    // and finds row 1, spam.net, which Del then removes, so addresses at spam.net are no longer
    // foes.
    page->FindInList(false, QStringLiteral("."));
    EXPECT_EQ(foes->currentRow(), 0);
    page->FindInList(false, QStringLiteral("."));
    EXPECT_EQ(foes->currentRow(), 1);
    QTest::keyClick(foes, Qt::Key_Delete);
    EXPECT_EQ(Texts(foes), (QStringList{QStringLiteral("alt.org"), QStringLiteral("werbung.com")}));
    EXPECT_FALSE(lists.IsFoe(QStringLiteral("x@spam.net")));

    // "Alle löschen" asks with "Nein" as the button Enter presses.
    f.answers.push_back(TDialogAnswer{TDialogResult::No, false});
    // The queued "No" keeps both remaining foes, and the recorded default button is No.
    lists.RemoveAll(false);
    ASSERT_FALSE(f.dialogs.empty());
    EXPECT_EQ(f.dialogs.back().DefaultResult, TDialogResult::No);
    EXPECT_EQ(lists.FFoes.Count(), 2);

    // A sender added from the mail list shows when the page comes back.
    f.Window().ShowPage(TPageId::Mails);
    lists.AddSenderToList(QStringLiteral("neu@firma.de"), true);
    f.Window().ShowPage(TPageId::RulesFriendFoe);
    EXPECT_EQ(friends->count(), 2);
}

TEST(LevelPage, LevelsSetTheStagesAndLevelFiveKeepsTheUsersChoice)
{
    TWindowFixture f;
    TOptions& options = f.Core().Options;
    f.Window().ShowPage(TPageId::RulesLevel);
    auto* page = qobject_cast<TLevelPage*>(f.Window().Page(TPageId::RulesLevel));
    ASSERT_NE(page, nullptr);
    QWidget* userDefined = f.Find<QWidget>(QStringLiteral("pnlUserDefined"));
    auto* external = f.Find<QCheckBox>(QStringLiteral("cbUseDNS"));
    // Reports whether a sub-page's tab is shown inside the Rules tab widget.
    const auto tabShown = [&f](TPageId id) {
        auto* tabs = qobject_cast<QTabWidget*>(f.Window().Page(TPageId::Rules));
        return tabs->isTabVisible(tabs->indexOf(f.Window().Page(id)));
    };
    // Each row gives a level and the switches it must leave on. The first row at level 5 keeps the
    // content and external switches off as set just below. Level 1 leaves only rules on, level 4
    // turns all four on, and level 5 after that keeps all four.
    const struct
    {
        int Level;
        bool Rules, Content, FriendFoe, External;
    } levels[] = {{5, true, false, true, false}, {1, true, false, false, false}, {4, true, true, true, true},
                  {5, true, true, true, true}};
    // At level 5 the user's own choice stays: set one before choosing it the first time.
    options.AIFilter = false;
    options.BlacklistActivated = false;
    // For each row: the options, the user-defined panel (only at 5), the sub-page tabs matching
    // their switches, and the chosen level's button shown in bold.
    for (const auto& row : levels) {
        SCOPED_TRACE(row.Level);
        page->ChooseLevel(row.Level);
        EXPECT_EQ(options.FilterLevel, row.Level);
        EXPECT_EQ(options.UseRules, row.Rules);
        EXPECT_EQ(options.AIFilter, row.Content);
        EXPECT_EQ(options.FriendFoe, row.FriendFoe);
        EXPECT_EQ(options.BlacklistActivated, row.External);
        EXPECT_EQ(userDefined->isVisible(), row.Level == 5);
        EXPECT_EQ(tabShown(TPageId::RulesContentFilter), row.Content);
        EXPECT_EQ(tabShown(TPageId::RulesFriendFoe), row.FriendFoe);
        EXPECT_EQ(tabShown(TPageId::RulesExternal), row.External);
        EXPECT_TRUE(f.Find<QPushButton>(QStringLiteral("lblLevel%1").arg(row.Level))->font().bold());
    }

    // At level 5 a switch is the user's: its sub-page follows, and no ticked zone shows the warning.
    options.BlocklistServers = {{QStringLiteral("zen.example.org"), false}};
    // The last row left the check on, so the first click turns it off and hides its tab, and the
    // second turns it back on.
    external->click();
    EXPECT_FALSE(options.BlacklistActivated);
    EXPECT_FALSE(tabShown(TPageId::RulesExternal));
    external->click();
    EXPECT_TRUE(tabShown(TPageId::RulesExternal));
    EXPECT_TRUE(f.Find<QLabel>(QStringLiteral("lblNoZone"))->isVisible());
    EXPECT_TRUE(f.Window().SettingHintVisible(TSettingHint::NoBlocklistZone));
}

TEST(LevelPage, DescriptionSizesArePoints)
{
    // The size attribute becomes a point size in a style attribute, and the other attributes are
    // kept: size="12" turns into style="font-size:12pt".
    EXPECT_EQ(TLevelPage::DescriptionForDisplay(QStringLiteral("<FONT size=\"12\" face=\"Tahoma\">Text</FONT>")),
              QStringLiteral("<FONT style=\"font-size:12pt\" face=\"Tahoma\">Text</FONT>"));
}

// The threshold slider (minimum 60) and the spin boxes write their options at once, and the
// knowledge label mirrors the filter. Reset asks with No as the default: "No" keeps the knowledge,
// "Yes" clears it, and the mail page's label follows.
TEST(ContentFilterPage, ThresholdAndFactorsApplyAtOnceAndResetAsks)
{
    TWindowFixture f;
    TOptions& options = f.Core().Options;
    options.AIFilter = true;
    f.Window().RefreshOptionPages();
    f.Window().ShowPage(TPageId::RulesContentFilter);
    auto* limit = f.Find<QSlider>(QStringLiteral("tbBayesLimit"));
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->minimum(), 60);
    limit->setValue(75);
    EXPECT_EQ(options.BayesLimit, 75);
    EXPECT_EQ(f.Find<QLabel>(QStringLiteral("lblBayesLimit"))->text(), QStringLiteral("Falls Wahrscheinlichkeit >= 75 %"));
    f.Find<QSpinBox>(QStringLiteral("edtNoGoodEntry"))->setValue(80);
    EXPECT_EQ(options.NoGood, 80);
    EXPECT_EQ(f.Find<QSpinBox>(QStringLiteral("edtGoodLead"))->minimum(), 2);
    auto* knowledge = f.Window().Page(TPageId::RulesContentFilter)->findChild<QLabel*>(QStringLiteral("lblKI"));
    ASSERT_NE(knowledge, nullptr);
    EXPECT_EQ(knowledge->text(), f.Core().ContentFilter.KnowledgeText());

    // "Nein" keeps what the filter knows; "Ja" forgets it.
    f.answers.push_back(TDialogAnswer{TDialogResult::No, false});
    const QString before = knowledge->text();
    f.Find<QPushButton>(QStringLiteral("btnResetContentFilter"))->click();
    EXPECT_EQ(knowledge->text(), before);
    EXPECT_EQ(f.dialogs.back().DefaultResult, TDialogResult::No);
    f.answers.push_back(TDialogAnswer{TDialogResult::Yes, false});
    f.Find<QPushButton>(QStringLiteral("btnResetContentFilter"))->click();
    EXPECT_EQ(knowledge->text(), QStringLiteral("Die K.I. kennt 0 Begriffe"));
    EXPECT_EQ(f.Core().ContentFilter.KnowledgeText(), QStringLiteral("Die K.I. kennt 0 Begriffe"));
    // The mail page's label follows.
    EXPECT_EQ(f.Window().Page(TPageId::Mails)->findChild<QLabel*>(QStringLiteral("lblKI"))->text(),
              QStringLiteral("Die K.I. kennt 0 Begriffe"));
}

TEST(ContentFilterPage, ScoringSwitchRescoresTheGridAndLeavesTheTableFile)
{
    TWindowFixture f;
    TPravonCore& core = f.Core();
    core.Options.AIFilter = true;
    // Re-scoring learns spam by points again, which would move the scores compared below.
    core.Options.Autolearn = false;
    f.Window().RefreshOptionPages();
    f.Window().ShowPage(TPageId::RulesContentFilter);
    auto* scoring = f.Find<QComboBox>(QStringLiteral("cbScoring"));
    ASSERT_NE(scoring, nullptr);
    EXPECT_EQ(scoring->accessibleName(), QStringLiteral("Bewertung"));
    EXPECT_EQ(scoring->currentIndex(), 0);
    EXPECT_EQ(scoring->itemText(1), QStringLiteral("Genauer (Fisher)"));

    // A learned table on disk, and every message scored by the standard scoring.
    TMailList& mails = core.AccountByNumber(1)->Mails;
    // Learns account 1's first six mails with the flag alternating, true for i = 0, 2, 4 and false
    // for 1, 3, 5, so account 1 needs at least six mails.
    for (int i = 0; i < 6; ++i)
        core.ContentFilter.LearnMail(*mails.Items(i), i % 2 == 0);
    const QString afi = core.Dirs.DataDir + QStringLiteral("Pravon.afi");
    ASSERT_TRUE(core.ContentFilter.Tokenizer().SaveToFile(afi));
    // The saved table's bytes are kept to show later that switching the scoring does not rewrite
    // the file.
    const QByteArray table = [&afi] {
        QFile file(afi);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // The baseline scores come from the standard scoring, and the wait covers both checking and
    // busy flags.
    core.Classifier().ClassifyAll(Stage::Content);
    ASSERT_TRUE(f.WaitFor([&core] { return !core.FChecking && !core.FBusy; }));
    const auto scores = [&mails] {
        QList<int> points;
        for (int i = 0; i < mails.Count(); ++i)
            points << mails.Items(i)->BayesPoints();
        return points;
    };
    const QList<int> standard = scores();

    // Choosing index 1 sets the option and the filter's scoring, and the grid is scored again,
    // hence the second wait.
    scoring->setCurrentIndex(1);
    EXPECT_EQ(core.Options.Scoring, 1);
    EXPECT_EQ(core.ContentFilter.Scoring(), TContentFilter::ScoringFisher);
    ASSERT_TRUE(f.WaitFor([&core] { return !core.FChecking && !core.FBusy; }));
    const QList<int> fisher = scores();
    EXPECT_NE(fisher, standard);
    // Each new score equals the Fisher probability computed directly from that mail's filter text.
    for (int i = 0; i < mails.Count(); ++i)
        EXPECT_EQ(fisher[i], core.ContentFilter.FisherProbability(core.ContentFilter.BuildFilterText(*mails.Items(i))))
            << i;
    QFile file(afi);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), table);

    // The setting goes into Pravon.ini with the others and comes back from it.
    f.Window().ShowPage(TPageId::SettingsGeneral);
    // Saving the settings writes the scoring as "1" under [Brain] in the settings file.
    f.Find<QPushButton>(QStringLiteral("btnSaveSettings"))->click();
    TIniFile ini(core.Dirs.SettingsFile());
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Brain"), QStringLiteral("Scoring")), QStringLiteral("1"));
    // The in-memory change reaches the combo only through RefreshOptionPages.
    core.Options.Scoring = 0;
    f.Window().RefreshOptionPages();
    EXPECT_EQ(scoring->currentIndex(), 0);
    // "Abbruch" reloads the file; the filter and the grid follow.
    f.Find<QPushButton>(QStringLiteral("btnCancelSettings"))->click();
    // Cancel reloads the saved file, so the option, the combo and the filter all return to Fisher.
    EXPECT_EQ(core.Options.Scoring, 1);
    EXPECT_EQ(scoring->currentIndex(), 1);
    EXPECT_EQ(core.ContentFilter.Scoring(), TContentFilter::ScoringFisher);
}

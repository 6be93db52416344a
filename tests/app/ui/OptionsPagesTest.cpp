// SPDX-License-Identifier: GPL-3.0-or-later
// The sub-pages of "Einstellungen" on the real window: every control writes its option at once, the
// refresh shows the options again, and a screen reader finds a name for every control.
#include "app/ui/MainWindow.h"
#include "app/ui/SettingsFrame.h"
#include "classify/Signatures.h"
#include "core/PravonCore.h"
#include "ui/WindowFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

TEST(OptionsPages, SwitchesWriteTheirOptionsAndARefreshShowsThemAgain)
{
    TWindowFixture f;
    TOptions& options = f.Core().Options;
    const struct
    {
        const char* Name;
        // Each entry links a checkbox's object name to the bool option it must write, through a
        // pointer to member.
        bool TOptions::*Field;
    } switches[] = {
        {"cbKillSecure", &TOptions::KillSecure},       {"cbAutoCleanSpam", &TOptions::AutoCleanSpam},
        {"cbDeleteConfirm", &TOptions::DeleteComfirm}, {"cbVirus", &TOptions::VirusActive},
        {"cbAutoStart", &TOptions::AutoStart},         {"cbStartMinimized", &TOptions::StartMinimized},
        {"cbNoError", &TOptions::NoError},             {"chkHTMLPreview", &TOptions::HTMLPreview},
        {"chkShowBallon", &TOptions::ShowInfo},        {"cbUseMAPI", &TOptions::MAPI},
        {"cbCheckUpdate", &TOptions::CheckUpdate},     {"cbLoadSignatures", &TOptions::CheckVirus},
        {"cbCheckOnProgramStart", &TOptions::CheckOnProgramStart},
        {"cbCheckOnline", &TOptions::CheckOnline},     {"cbColFrom", &TOptions::ShowColFrom},
        {"cbColBayesPoints", &TOptions::ShowColBayesPoints},
        {"cbSearchFooter", &TOptions::SearchFooter},   {"cbHideTitle", &TOptions::HideTitle},
        {"cbHideStatistik", &TOptions::HideStatistik},
    };
    for (const auto& entry : switches) {
        auto* box = f.Find<QCheckBox>(QString::fromLatin1(entry.Name));
        ASSERT_NE(box, nullptr) << entry.Name;
        EXPECT_EQ(box->isChecked(), options.*entry.Field) << entry.Name;
        const bool before = options.*entry.Field;
        // A click must flip the option at once, without any save step.
        box->click();
        EXPECT_EQ(options.*entry.Field, !before) << entry.Name;
        // The option is restored by hand, so only the refresh can set the box back; the check
        // after it shows the refresh ran no click handler, which would have flipped the option
        // again.
        options.*entry.Field = before;
        f.Window().RefreshOptionPages();
        EXPECT_EQ(box->isChecked(), before) << entry.Name;
        EXPECT_EQ(options.*entry.Field, before) << entry.Name; // the refresh ran no handler
    }

    // Choices, numbers and texts.
    f.Find<QRadioButton>(QStringLiteral("rbdescending"))->click();
    EXPECT_FALSE(options.SortDirection);
    // The combo index is stored as is: index 4 gives SortSettings 4.
    f.Find<QComboBox>(QStringLiteral("rgpSortSettings"))->setCurrentIndex(4);
    EXPECT_EQ(options.SortSettings, 4);
    // The third action combo writes entry 2 of HotKeyAction, counted from 0.
    f.Find<QComboBox>(QStringLiteral("cmbAction3"))->setCurrentIndex(6);
    EXPECT_EQ(options.HotKeyAction[2], 6);
    f.Find<QLineEdit>(QStringLiteral("edTimeOut"))->setText(QStringLiteral("45"));
    EXPECT_EQ(options.ConnectTimeoutSeconds(), 45);
    f.Find<QLineEdit>(QStringLiteral("edVirusSignatur"))->setText(QStringLiteral("*.exe"));
    // Reset replaces the pattern just typed with AttachmentPatterns::ResetDefault().
    f.Find<QPushButton>(QStringLiteral("btnVirusReset"))->click();
    EXPECT_EQ(options.VirusSignatur, AttachmentPatterns::ResetDefault());
}

TEST(OptionsPages, PanelsFollowTheirSwitches)
{
    TWindowFixture f;
    TOptions& options = f.Core().Options;
    f.Window().ShowPage(TPageId::SettingsInterval);
    auto* global = f.Find<QCheckBox>(QStringLiteral("cbCheckGlobal"));
    QWidget* panel = f.Find<QWidget>(QStringLiteral("pnlGlobalInterval"));
    ASSERT_TRUE(global && panel);
    // The panel is shown only while CheckGlobal is on; the switch is turned on if needed, so the
    // rest runs from the same state.
    EXPECT_EQ(panel->isVisible(), options.CheckGlobal);
    if (!options.CheckGlobal)
        global->click();
    EXPECT_TRUE(options.CheckGlobal);
    EXPECT_TRUE(panel->isVisible());
    f.Find<QSpinBox>(QStringLiteral("udInterval"))->setValue(7);
    EXPECT_EQ(options.Interval, 7);
    // "Never" sets the interval to 0.
    f.Find<QPushButton>(QStringLiteral("btnGlobalNever"))->click();
    EXPECT_EQ(options.Interval, 0);
    global->click();
    EXPECT_FALSE(panel->isVisible());

    // "immer" and "nur bei neuen Nachrichten" only while the info is on.
    f.Window().ShowPage(TPageId::SettingsGeneral);
    // The tsOther tab is made current, since a radio button counts as visible only when its tab is
    // shown.
    f.Find<QTabWidget>(QStringLiteral("pcGeneral"))->setCurrentWidget(f.Find<QWidget>(QStringLiteral("tsOther")));
    auto* info = f.Find<QCheckBox>(QStringLiteral("chkShowBallon"));
    auto* always = f.Find<QRadioButton>(QStringLiteral("rbAlways"));
    if (!info->isChecked())
        info->click();
    EXPECT_TRUE(always->isVisible());
    always->click();
    EXPECT_TRUE(options.ShowInfoAlways);
    info->click();
    EXPECT_FALSE(always->isVisible());
    EXPECT_FALSE(f.Find<QRadioButton>(QStringLiteral("rbOnNewMails"))->isVisible());
    // These edits mark the settings frame as changed.
    EXPECT_TRUE(f.Window().SettingsFrame()->Changed());
}

TEST(OptionsPages, EveryControlOfSettingsAndRulesHasAnAccessibleName)
{
    TWindowFixture f;
    QList<QWidget*> controls;
    // All descendant widgets of the Settings and Rules pages are collected.
    for (TPageId page : {TPageId::Settings, TPageId::Rules}) {
        ASSERT_NE(f.Window().Page(page), nullptr);
        controls += f.Window().Page(page)->findChildren<QWidget*>();
    }
    QStringList nameless;
    for (QWidget* control : controls) {
        // Line edits inside spin boxes or combo boxes are their own editors and are left out; the
        // box itself is checked instead.
        const bool isControl = qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
                               qobject_cast<QAbstractSpinBox*>(control) ||
                               (qobject_cast<QLineEdit*>(control) && !qobject_cast<QAbstractSpinBox*>(control->parentWidget()) &&
                                !qobject_cast<QComboBox*>(control->parentWidget()));
        // The tab bars' scroll arrows belong to Qt.
        if (isControl && control->accessibleName().isEmpty() && !control->objectName().startsWith(QLatin1String("qt_")))
            nameless << QString::fromLatin1(control->metaObject()->className()) + QLatin1Char(' ') + control->objectName();
    }
    // Every control without a name is listed by class and object name in the failure message.
    EXPECT_TRUE(nameless.isEmpty()) << nameless.join(QStringLiteral(", ")).toStdString();
}

// SPDX-License-Identifier: GPL-3.0-or-later
// "Externe Quellen" on the real window: zones added through the real input dialog, ticked, removed; the
// points field only with "Spampunkte vergeben".
#include "app/ui/MainWindow.h"
#include "classify/ui/ExternalSourcesPage.h"
#include "core/PravonCore.h"
#include "ui/WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

namespace {

// Answers the next input dialog with text.
void TypeIntoNextDialog(const QString& text)
{
    // The 50 ms timer can only fire once the event loop runs, which happens inside the modal
    // dialog opened by the click that follows. So the callback finds that dialog, fills its line
    // edit and accepts it, and click() returns with the text already handled. A failed ASSERT here
    // returns only from the lambda.
    QTimer::singleShot(50, [text] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>()->setText(text);
        dialog->accept();
    });
}

} // namespace

// Walks one zone list through its life: a preset ticked zone, a zone added through the dialog, a
// case-different duplicate refused, ticking that drives the "no zone" hint, deletion of the
// current row, and a locked list once the external check is off.
TEST(ExternalSourcesPage, ZonesAreAddedTickedAndRemoved)
{
    TWindowFixture f;
    TOptions& options = f.Core().Options;
    options.BlacklistActivated = true;
    options.BlocklistServers = {{QStringLiteral("zen.example.org"), true}};
    // The options are changed directly on the core, so the pages must be refreshed before the list
    // shows the preset zone.
    f.Window().RefreshOptionPages();
    f.Window().ShowPage(TPageId::RulesExternal);
    auto* zones = f.Find<QListWidget>(QStringLiteral("clbBlackListServer"));
    ASSERT_NE(zones, nullptr);
    ASSERT_EQ(zones->count(), 1);
    // The Ticked flag of the preset zone arrives as the item's check state.
    EXPECT_EQ(zones->item(0)->checkState(), Qt::Checked);

    // Armed before the click, because the click blocks in the dialog's own event loop until the
    // timer answers it.
    TypeIntoNextDialog(QStringLiteral("bl.example.net"));
    f.Find<QPushButton>(QStringLiteral("btnAddBlackListServer"))->click();
    ASSERT_EQ(options.BlocklistServers.size(), 2);
    // A zone typed in is appended at the end of the option list, ticked.
    EXPECT_EQ(options.BlocklistServers[1], (TBlocklistServer{QStringLiteral("bl.example.net"), true}));
    ASSERT_EQ(zones->count(), 2);
    EXPECT_EQ(zones->item(1)->text(), QStringLiteral("bl.example.net"));
    // The same zone in other letters is not added twice.
    TypeIntoNextDialog(QStringLiteral("BL.Example.NET"));
    f.Find<QPushButton>(QStringLiteral("btnAddBlackListServer"))->click();
    // Still two entries: zone names are compared without regard to letter case, so
    // "BL.Example.NET" matches "bl.example.net".
    EXPECT_EQ(options.BlocklistServers.size(), 2);

    // Unticking every zone shows the warning state; ticking one clears it.
    zones->item(0)->setCheckState(Qt::Unchecked);
    zones->item(1)->setCheckState(Qt::Unchecked);
    // Changing an item's check state writes back to the options at once, with no save step.
    EXPECT_FALSE(options.BlocklistServers[0].Ticked);
    EXPECT_TRUE(f.Window().SettingHintVisible(TSettingHint::NoBlocklistZone));
    zones->item(1)->setCheckState(Qt::Checked);
    EXPECT_FALSE(f.Window().SettingHintVisible(TSettingHint::NoBlocklistZone));

    // Delete removes the current row, here zen.example.org, which leaves bl.example.net as the
    // only entry.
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
}

// The two radio buttons each set their own flag and clear the other, and the points box is visible
// only while "Spampunkte vergeben" is chosen.
TEST(ExternalSourcesPage, PointsOnlyWithSpamPoints)
{
    TWindowFixture f;
    TOptions& options = f.Core().Options;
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
    // The spin box writes NoPoints at once, and its maximum caps the value at 100.
    value->setValue(70);
    EXPECT_EQ(options.NoPoints, 70);
    EXPECT_EQ(value->maximum(), 100);
    f.Find<QCheckBox>(QStringLiteral("cbSignaturFile"))->click();
    // The expected value is read from the checkbox itself, because the test does not fix its
    // starting state. This only proves that the option follows the box.
    EXPECT_EQ(options.BlacklistSignatur, f.Find<QCheckBox>(QStringLiteral("cbSignaturFile"))->isChecked());
}

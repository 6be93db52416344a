// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/ui/PortableCopyRun.h"

#include "TempDir.h"
#include "core/ui/BusyWindow.h"
#include "storage/AccountFileFormat.h"
#include "storage/IniFile.h"
#include "storage/PortableCopy.h"
#include "storage/ui/ImportExportPage.h"
#include "ui/WindowFixture.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// The demo's account file (bound to this user) goes into the copy as type 1; Esc on the busy window
// cancels a copy and takes it away; a portable copy does not copy itself.
TEST(PortableCopyRun, CopiesUnderTheBusyWindowAndEscCancels)
{
    TWindowFixture f;
    TTempDir stick;
    int asked = 0;
    const auto choose = [&](const QString& title, const QString&) {
        ++asked;
        EXPECT_EQ(title, QStringLiteral("Zielverzeichnis wählen"));
        return stick.Path();
    };

    // Esc as soon as the busy window shows, while the program file is still being copied.
    bool sawCancel = false;
    QTimer esc;
    QObject::connect(&esc, &QTimer::timeout, [&] {
        if (TfmBusy* busy = Busy::Current(); busy && busy->isVisible()) {
            const auto* cancel = busy->findChild<QPushButton*>(QStringLiteral("btnBusyCancel"));
            sawCancel = cancel && cancel->isVisible() && cancel->text() == QStringLiteral("Abbruch");
            QTest::keyClick(busy, Qt::Key_Escape);
            esc.stop();
        }
    });
    esc.start(1);
    EXPECT_EQ(PortableCopyRun::CreatePortableCopy(&f.Window(), f.Core(), false, choose), PortableCopy::kCancelled);
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(Entries(stick.Path()), QStringList());
    EXPECT_EQ(Busy::Current(), nullptr);
    EXPECT_FALSE(f.Core().FBusy);

    f.dialogs.clear();
    ASSERT_EQ(PortableCopyRun::CreatePortableCopy(&f.Window(), f.Core(), false, choose), PortableCopy::kOk);
    ASSERT_FALSE(f.dialogs.empty());
    EXPECT_TRUE(f.dialogs.back().Message.contains(QStringLiteral("erfolgreich")));
    TIniFile accounts(stick.File(QStringLiteral("Halvenstor Pravon 3/HVPravon3/Pravon.acc")));
    ASSERT_TRUE(accounts.Load());
    EXPECT_EQ(AccountFileFormat::SecurityType(accounts), AccountFileFormat::PortablePlain);
    EXPECT_EQ(PortableCopy::DetectPortableMode(
                  stick.File(QStringLiteral("Halvenstor Pravon 3/") + QFileInfo(QCoreApplication::applicationFilePath()).fileName())),
              PortableCopy::TKind::Plain);

    f.Core().FPortableUnencrypted = true;
    asked = 0;
    EXPECT_EQ(PortableCopyRun::CreatePortableCopy(&f.Window(), f.Core(), true, choose), PortableCopy::kFailed);
    EXPECT_EQ(asked, 0);
    f.Core().FPortableUnencrypted = false;
}

// "Unverschlüsselte Version" on the page "Import/Export" of the real window makes the copy.
TEST(PortableCopyRun, ButtonOnThePageMakesTheCopy)
{
    TWindowFixture f;
    TTempDir stick;
    auto* page = f.Window().findChild<TImportExportPage*>();
    ASSERT_NE(page, nullptr);
    page->chooseFolder = [&](const QString& title) {
        EXPECT_EQ(title, QStringLiteral("Zielverzeichnis wählen"));
        return stick.Path();
    };
    auto* button = f.Find<QPushButton>(QStringLiteral("btnCreateUSB"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Unverschlüsselte Version"));
    button->click();
    EXPECT_TRUE(stick.Exists(QStringLiteral("Halvenstor Pravon 3/HVPravon3/Pravon.acc")));
    EXPECT_TRUE(stick.Exists(QStringLiteral("Halvenstor Pravon 3/Pravon.keys")));
}

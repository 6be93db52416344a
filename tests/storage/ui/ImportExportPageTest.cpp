// SPDX-License-Identifier: GPL-3.0-or-later
// The page "Import/Export" on the real window and the demo data folder: "Alles" and the seven items, export
// of the rules alone through the folder chooser, restore through the window's file chooser with the restart
// question, the saving refused afterwards, and the two buttons of the portable copy.
#include "storage/ui/ImportExportPage.h"

#include "TempDir.h"
#include "storage/SettingsBackup.h"
#include "ui/WindowFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>

namespace {

TDialogAnswer Answer(TDialogResult result)
{
    return {result, false};
}

TEST(ImportExportPage, ExportsTheRulesAndRestoresThemWithARestart)
{
    TWindowOptions options;
    options.WaitForRows = false;
    TWindowFixture f(options);
    auto* page = qobject_cast<TImportExportPage*>(f.Window().Page(TPageId::ImportExport));
    ASSERT_NE(page, nullptr);
    f.Window().ShowPage(TPageId::ImportExport);

    // All seven ticked at start; "Alles" follows the items and sets them.
    EXPECT_EQ(page->Checked(), SettingsBackup::AllChoices());
    EXPECT_EQ(page->AllBox()->accessibleName(), QStringLiteral("Alles"));
    EXPECT_EQ(page->ItemBox(5)->accessibleName(), QStringLiteral("Regeln"));
    page->ItemBox(1)->click();
    EXPECT_FALSE(page->AllBox()->isChecked());
    page->ItemBox(1)->click();
    EXPECT_TRUE(page->AllBox()->isChecked());
    page->AllBox()->click();
    EXPECT_FALSE(SettingsBackup::AnyChoice(page->Checked()));

    // Nothing ticked: the error, and no folder is asked for.
    int folderAsked = 0;
    TTempDir target;
    page->chooseFolder = [&](const QString&) {
        ++folderAsked;
        return target.Path();
    };
    f.Find<QPushButton>(QStringLiteral("btnExportSettings"))->click();
    EXPECT_EQ(folderAsked, 0);
    ASSERT_FALSE(f.dialogs.empty());
    EXPECT_TRUE(f.dialogs.back().Message.contains(QStringLiteral("keine Auswahl zu sichernder Dateien")));

    page->ItemBox(5)->click();
    f.answers = {Answer(TDialogResult::No)}; // "Unverschlüsselt"
    f.Find<QPushButton>(QStringLiteral("btnExportSettings"))->click();
    EXPECT_EQ(folderAsked, 1);
    const QStringList archives = QDir(target.Path()).entryList({QStringLiteral("*.pvbck")}, QDir::Files);
    ASSERT_EQ(archives.size(), 1);
    EXPECT_TRUE(f.dialogs.back().Message.contains(QStringLiteral("Die Sicherung wurde erfolgreich erstellt!")));

    // The rules change, then the backup brings them back; Yes to the restart asks the window for it.
    const QString rules = f.Core().Dirs.DataFile(QStringLiteral("Pravon.rul"));
    QFile original(rules);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray saved = original.readAll();
    original.close();
    {
        QFile changed(rules);
        ASSERT_TRUE(changed.open(QIODevice::WriteOnly | QIODevice::Truncate));
        changed.write("[Options]\nCount=0\n");
    }
    QString chosenFilter;
    f.Window().chooseFile = [&](const QString&, const QString&, const QString& filter) {
        chosenFilter = filter;
        return target.File(archives.first());
    };
    int restarts = 0;
    page->restartProgram = [&] { ++restarts; };
    f.answers = {Answer(TDialogResult::Yes), Answer(TDialogResult::Yes)}; // overwrite, restart
    f.Find<QPushButton>(QStringLiteral("btnImportSettings"))->click();
    EXPECT_EQ(chosenFilter, QStringLiteral("Sicherung Pravon (*.pvbck)"));
    EXPECT_EQ(restarts, 1);
    QFile restored(rules);
    ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
    EXPECT_EQ(restored.readAll(), saved);
    EXPECT_TRUE(f.Core().FSettingsImported);
    ASSERT_GE(f.dialogs.size(), 2u);
    EXPECT_TRUE(f.dialogs.back().Message.contains(QStringLiteral("neu gestartet werden")));

    // No to the restart: the program goes on, with saving refused.
    f.answers = {Answer(TDialogResult::Yes), Answer(TDialogResult::No)};
    f.Find<QPushButton>(QStringLiteral("btnImportSettings"))->click();
    EXPECT_EQ(restarts, 1);
}

TEST(ImportExportPage, PortableButtonsAskForTheTargetFirst)
{
    TWindowOptions options;
    options.WaitForRows = false;
    TWindowFixture f(options);
    auto* page = qobject_cast<TImportExportPage*>(f.Window().Page(TPageId::ImportExport));
    ASSERT_NE(page, nullptr);
    QSignalSpy spy(page, &TImportExportPage::createPortableRequested);
    // The copy starts with the folder question; cancelled here, nothing else follows.
    QStringList asked;
    page->chooseFolder = [&asked](const QString& title) {
        asked.append(title);
        return QString();
    };
    auto* encrypted = f.Find<QPushButton>(QStringLiteral("btnCreateUSBEncrypted"));
    auto* plain = f.Find<QPushButton>(QStringLiteral("btnCreateUSB"));
    ASSERT_NE(encrypted, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(encrypted->accessibleName(), QStringLiteral("Verschlüsselte Version"));
    EXPECT_EQ(plain->accessibleName(), QStringLiteral("Unverschlüsselte Version"));
    encrypted->click();
    plain->click();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(spy.at(1).at(0).toBool());
    EXPECT_EQ(asked, QStringList({QStringLiteral("Zielverzeichnis wählen"), QStringLiteral("Zielverzeichnis wählen")}));
    EXPECT_TRUE(f.dialogs.empty());
}

} // namespace

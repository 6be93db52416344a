// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/ui/ImportExportPage.h"

#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "core/ui/Controls.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

TImportExportPage::TImportExportPage(TPravonCore& core, const TFileChooser* chooser, QWidget* parent)
    : QWidget(parent), FCore(core), FChooser(chooser)
{
    auto* layout = new QVBoxLayout(this);

    auto* backup = new QGroupBox(QStringLiteral("Import und Export von Einstellungen"), this);
    backup->setObjectName(QStringLiteral("gbBackup"));
    auto* backupLayout = new QVBoxLayout(backup);
    auto* choices = new QGroupBox(QStringLiteral("Was soll gesichert bzw. zurückgespielt werden? "), backup);
    choices->setObjectName(QStringLiteral("cgBackupItems"));
    auto* choicesLayout = new QVBoxLayout(choices);
    // "Alles" and every item start checked, and each box gets its check before its toggled signal
    // is connected, so building the page runs neither handler.
    FAll = MakeCheckBox(choices, QStringLiteral("cbBackupAll"), QStringLiteral("Alles"));
    FAll->setChecked(true);
    choicesLayout->addWidget(FAll);
    // The items sit indented under "Alles".
    auto* itemsLayout = new QVBoxLayout;
    itemsLayout->setContentsMargins(20, 0, 0, 0);
    choicesLayout->addLayout(itemsLayout);
    // One box per backup choice, kept in FItems at the choice's Index; Checked() reads FItems back
    // by position, so slot i holds the state of choice i.
    for (const SettingsBackup::TChoice& choice : SettingsBackup::Choices()) {
        QCheckBox* box = MakeCheckBox(choices, QStringLiteral("cbBackupItem%1").arg(choice.Index), choice.ItemText);
        box->setChecked(true);
        itemsLayout->addWidget(box);
        // Any item toggle recomputes "Alles" from all items.
        connect(box, &QCheckBox::toggled, this, [this] { ItemToggled(); });
        FItems[static_cast<size_t>(choice.Index)] = box;
    }
    connect(FAll, &QCheckBox::toggled, this, [this](bool on) { AllToggled(on); });
    backupLayout->addWidget(choices);
    auto* buttons = new QHBoxLayout;
    QPushButton* exportButton =
        MakeButton(backup, QStringLiteral("btnExportSettings"), QStringLiteral("Einstellungen exportieren"));
    QPushButton* importButton =
        MakeButton(backup, QStringLiteral("btnImportSettings"), QStringLiteral("Einstellungen importieren"));
    connect(exportButton, &QPushButton::clicked, this, [this] { btnExportSettingsClick(); });
    connect(importButton, &QPushButton::clicked, this, [this] { btnImportSettingsClick(); });
    buttons->addWidget(exportButton);
    buttons->addWidget(importButton);
    buttons->addStretch(1);
    backupLayout->addLayout(buttons);
    layout->addWidget(backup);

    auto* portable = new QGroupBox(QStringLiteral("Portable Version erstellen"), this);
    portable->setObjectName(QStringLiteral("gbPortable"));
    auto* portableLayout = new QVBoxLayout(portable);
    FPortableHint = new QLabel(portable);
    FPortableHint->setObjectName(QStringLiteral("lblPortableHint"));
    FPortableHint->setWordWrap(true);
    portableLayout->addWidget(FPortableHint);
    auto* portableButtons = new QHBoxLayout;
    FUsbEncrypted = MakeButton(portable, QStringLiteral("btnCreateUSBEncrypted"), QStringLiteral("Verschlüsselte Version"));
    FUsb = MakeButton(portable, QStringLiteral("btnCreateUSB"), QStringLiteral("Unverschlüsselte Version"));
    // The page only emits the request with the chosen kind; the copy itself is made by whatever is
    // connected to createPortableRequested.
    connect(FUsbEncrypted, &QPushButton::clicked, this, [this] { emit createPortableRequested(true); });
    connect(FUsb, &QPushButton::clicked, this, [this] { emit createPortableRequested(false); });
    portableButtons->addWidget(FUsbEncrypted);
    portableButtons->addWidget(FUsb);
    portableButtons->addStretch(1);
    portableLayout->addLayout(portableButtons);
    layout->addWidget(portable);
    layout->addStretch(1);
}

// Copies each box's state into the choices array by position: with only box 2 unchecked,
// choices[2] is false and every other slot is true.
SettingsBackup::TChoices TImportExportPage::Checked() const
{
    SettingsBackup::TChoices choices{};
    for (size_t i = 0; i < FItems.size(); ++i)
        choices[i] = FItems[i]->isChecked();
    return choices;
}

// Sets every item to the state of "Alles". Each item's signals are blocked so ItemToggled does not
// run once per box and change "Alles" while the loop is still setting the rest.
void TImportExportPage::AllToggled(bool on)
{
    for (QCheckBox* box : FItems) {
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    }
}

// "Alles" becomes checked only when every item is; unchecking one item clears "Alles" but leaves
// the other items as they are. Its signals are blocked so AllToggled does not push that state back
// onto all items.
void TImportExportPage::ItemToggled()
{
    const QSignalBlocker blocker(FAll);
    FAll->setChecked(
        std::all_of(FItems.begin(), FItems.end(), [](const QCheckBox* box) { return box->isChecked(); }));
}

// The chooseFolder hook, when set, replaces the folder dialog; either way an empty result means
// nothing was chosen.
QString TImportExportPage::ChooseFolder(const QString& title)
{
    if (chooseFolder)
        return chooseFolder(title);
    return QFileDialog::getExistingDirectory(window(), title, QDir::homePath());
}

QString TImportExportPage::ChooseBackupFile()
{
    const QString title = QStringLiteral("Auswahl Sicherung Pravon");
    const QString filter = QStringLiteral("Sicherung Pravon (*.pvbck)");
    if (FChooser && *FChooser)
        return (*FChooser)(title, QDir::homePath(), filter);
    return QFileDialog::getOpenFileName(window(), title, QDir::homePath(), filter);
}

void TImportExportPage::btnExportSettingsClick()
{
    SettingsBackup::TExportRequest request;
    request.Choices = Checked();
    // With no item checked the export stops with an error before any folder is asked.
    if (!SettingsBackup::AnyChoice(request.Choices)) {
        FCore.Port().ShowError(SettingsBackup::NothingToSaveText());
        return;
    }
    request.Folder = ChooseFolder(QStringLiteral("Speicherort für Sicherung - Datensicherung Halvenstor Pravon"));
    // An empty folder means the dialog was cancelled: nothing is exported and no message is shown.
    if (request.Folder.isEmpty())
        return;
    request.Now = FCore.Now();
    SettingsBackup::ExportSettings(FCore.Port(), SettingsBackup::PlaceOf(FCore), request);
}

void TImportExportPage::btnImportSettingsClick()
{
    const SettingsBackup::TChoices choices = Checked();
    // Like export, restoring needs at least one checked item, and the archive is asked for only
    // after that test.
    if (!SettingsBackup::AnyChoice(choices)) {
        FCore.Port().ShowError(SettingsBackup::NothingToRestoreText());
        return;
    }
    const QString archive = ChooseBackupFile();
    if (archive.isEmpty())
        return;
    const SettingsBackup::TRestoreOutcome outcome =
        SettingsBackup::RestoreSettings(FCore.Port(), SettingsBackup::PlaceOf(FCore), archive, choices);
    // The program restarts only when the restore asks for it and the window has set
    // restartProgram; without the hook the outcome is dropped.
    if (outcome == SettingsBackup::TRestoreOutcome::RestartWanted && restartProgram)
        restartProgram();
}

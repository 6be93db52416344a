// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/SettingsBackup.h"

#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class TPravonCore;

// The page "Import/Export": the seven kinds of data with "Alles", export and restore of a settings backup
// (the work is done by SettingsBackup), and the two buttons of the portable copy, which only ask for it.
class TImportExportPage : public QWidget
{
    Q_OBJECT
public:
    using TFileChooser =
        std::function<QString(const QString& title, const QString& folder, const QString& filter)>;

    // chooser: the window's replaceable file chooser, read at each use; missing or empty: the open dialog.
    explicit TImportExportPage(TPravonCore& core, const TFileChooser* chooser = nullptr,
                               QWidget* parent = nullptr);

    // "Einstellungen exportieren", "Einstellungen importieren".
    void btnExportSettingsClick();
    void btnImportSettingsClick();

    SettingsBackup::TChoices Checked() const;
    QCheckBox* AllBox() const { return FAll; }
    QCheckBox* ItemBox(int index) const { return FItems.at(static_cast<size_t>(index)); }
    // Room for a short explanation of the portable copy.
    QLabel* PortableHint() const { return FPortableHint; }
    QPushButton* PortableButton(bool withPassword) const { return withPassword ? FUsbEncrypted : FUsb; }

    // Replaces the folder dialog (tests): the chosen folder or an empty text.
    std::function<QString(const QString& title)> chooseFolder;
    // Starts the program anew and closes this one; set by the window.
    std::function<void()> restartProgram;

signals:
    void createPortableRequested(bool withPassword);

private:
    void AllToggled(bool on);
    void ItemToggled();
    QString ChooseFolder(const QString& title);
    QString ChooseBackupFile();

    TPravonCore& FCore;
    const TFileChooser* FChooser;
    QCheckBox* FAll = nullptr;
    std::array<QCheckBox*, SettingsBackup::kChoiceCount> FItems{};
    QLabel* FPortableHint = nullptr;
    QPushButton* FUsbEncrypted = nullptr;
    QPushButton* FUsb = nullptr;
};

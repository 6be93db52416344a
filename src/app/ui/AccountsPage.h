// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/AccountEditor.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabBar;
class QTimer;
class QToolButton;
class TAccountImportBox;
class TPravonCore;
class TfmMain;

// The page "E-Mail Konten": the account tab bar of the window and the fields of the selected account.
// The logic is TAccountEditor's; this page binds the widgets to its fields and states.
class TAccountsPage : public QWidget
{
    Q_OBJECT
public:
    TAccountsPage(TPravonCore& core, TfmMain& window);

    TAccountEditor& Editor() { return FEditor; }
    // "Import von E-Mail Konten" with the provider list.
    TAccountImportBox* ImportBox() const { return FImportBox; }
    // The file dialogs of "..." (tests replace them): title, start folder, filter; empty = cancelled.
    std::function<QString(const QString& title, const QString& folder, const QString& filter)> chooseFile;
    // "Kontodaten schützen...": the protection chosen (AccountProtection::kBound, kMasterPassword) or -1.
    std::function<int(int current)> chooseProtection;

    // Handlers of the controls.
    void btnSaveAccountClick();
    void btnCancelAccountClick();
    void btnAddAccountClick();
    void btnDeleteAccountClick();
    void btnTestConnectionClick();
    void btnTestMailProgramClick();
    void btnProtectAccountsClick();
    // The page was switched to: the selected account as it is stored.
    void PageEntered();
    // Ctrl+Shift+PgUp / PgDn: the selected tab one place to the left (-1) or right (+1).
    void MoveSelectedTab(int step);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void ShowFields();
    void ReadFields();
    void RefreshState();
    void RebuildTabs();
    void SelectTabSilently(int index);
    void TabChanged(int index);
    void TabMoved(int from, int to);
    void ShowMailProgramIcon();
    void ChooseMailProgram();
    int RunProtectionDialog(int current);

    TPravonCore& FCore;
    TfmMain& FWindow;
    TAccountEditor FEditor;
    bool FShowing = false; // fields are being filled: no edit is reported
    bool FSyncingTabs = false;

    QTabBar* FTabs = nullptr;
    QLineEdit* FName = nullptr;
    QLineEdit* FServer = nullptr;
    QComboBox* FPort = nullptr;
    QComboBox* FSsl = nullptr;
    QComboBox* FAuth = nullptr;
    QLineEdit* FLogin = nullptr;
    QLineEdit* FPassword = nullptr;
    QToolButton* FShowPassword = nullptr;
    QLabel* FIntervalLabel = nullptr;
    QWidget* FIntervalRow = nullptr;
    QSpinBox* FInterval = nullptr;
    QLineEdit* FMailProgram = nullptr;
    QLabel* FMailIcon = nullptr;
    QLineEdit* FSound = nullptr;
    QComboBox* FColor = nullptr;
    QCheckBox* FActive = nullptr;
    QPushButton* FSave = nullptr;
    QPushButton* FCancel = nullptr;
    QPushButton* FAdd = nullptr;
    QPushButton* FDelete = nullptr;
    QPushButton* FProtect = nullptr;
    QLabel* FLockNote = nullptr;
    TAccountImportBox* FImportBox = nullptr;
    QList<QWidget*> FEditorControls;
    QTimer* FStateTimer = nullptr;
};

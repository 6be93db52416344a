// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "integration/ProviderList.h"

#include <QGroupBox>
#include <functional>

class QLabel;
class QPushButton;
class TAccountEditor;
class TPravonCore;
class TfmMain;
struct TImportContext;
struct TProviderChoice;

// "Import von E-Mail Konten" on the accounts page: Thunderbird (Shift: pick the file), Windows Live Mail
// (".oeaccount" files; Shift: a folder) and Outlook (disabled: it does not exist on this system). Also
// holds the provider list of "Konto &hinzufügen" and the import offered after the first start.
class TAccountImportBox : public QGroupBox
{
    Q_OBJECT
public:
    TAccountImportBox(TPravonCore& core, TAccountEditor& editor, TfmMain& window, QWidget* parent);

    // The picked ".oeaccount" files, or with folder the picked folder; empty = cancelled (tests replace it).
    std::function<QStringList(bool folder)> chooseOeAccounts;

    // The shipped provider list, read at its first use.
    const TProviderList& Providers();
    // The provider dialog of "Konto &hinzufügen".
    void ChooseProvider(TProviderChoice* choice);

    void btnImportThunderbirdAccountsClick(bool shift);
    void btnImportLiveMailAccountsClick(bool shift);
    // The note and the buttons by what is installed.
    void RefreshDetection();

    // After the first-start dialog: asks whether to import; the answer is kept until the window shows.
    void AskForImports();
    // After the window is shown: runs the import asked for, once.
    void OfferRequestedImports();
    bool ImportRequested() const { return FImportRequested; }

private:
    TImportContext Context();

    TPravonCore& FCore;
    TAccountEditor& FEditor;
    TfmMain& FWindow;
    TProviderList FProviders;
    bool FProvidersLoaded = false;
    bool FImportRequested = false;
    QPushButton* FThunderbird = nullptr;
    QPushButton* FLiveMail = nullptr;
    QPushButton* FOutlook = nullptr;
    QLabel* FThunderbirdNote = nullptr;
};

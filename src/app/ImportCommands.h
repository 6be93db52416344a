// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "integration/AccountImport.h"

#include <QString>
#include <QStringList>
#include <functional>

class TAccountEditor;
class TPravonCore;
class TProviderList;
struct TProviderChoice;
struct TProviderInfo;

// The imports of accounts and address books as commands of the window, without its widgets. Every
// question goes through the UI port; file choices through the hooks below.
struct TImportContext
{
    TPravonCore& Core;
    TAccountEditor& Editor;
    const TProviderList& Providers;
    QString Home; // the user's home folder (where Thunderbird keeps its profiles)
    // An open-file dialog: title, start folder, filter; empty = cancelled.
    std::function<QString(const QString& title, const QString& folder, const QString& filter)> chooseFile;
};

namespace ImportCommands {

// What "Konto &hinzufügen" takes from a provider of the list.
TProviderChoice ChoiceOfProvider(const TProviderInfo& provider);

// Appends the account (inactive, red, empty password) and saves it through the editor. With providers,
// a host the list knows takes the provider's SSL setting and port.
void AddImportedAccount(TImportContext& context, TOutlookAccountInfo info, bool useProviders);

// The common frame: unsaved editor changes asked about first, then for every account not yet there the
// question (question holds "%1" for the name); Abbruch ends the loop. Returns false when the user
// cancelled before anything was asked. Afterwards the note about passwords when accounts were added.
bool ImportAccounts(TImportContext& context, const std::vector<TOutlookAccountInfo>& accounts,
                    const QString& question, bool useProviders);

// "Thunderbird": the profile's "prefs.js", or a file the user picks (shift, or no profile found).
void ImportThunderbirdAccounts(TImportContext& context, bool shift);
// "Windows Live Mail": the ".oeaccount" files among the picked files and folders.
void ImportLiveMailAccounts(TImportContext& context, const QStringList& paths);

// Start-up: after the first-start dialog, whether a known mail program is here and the user wants its
// accounts ("Es wurde mindestens ein bekanntes E-Mail Programm entdeckt!...").
bool AskForImports(TPravonCore& core, const QString& home);
// After the window is shown: for each mail program found, asks and imports.
void OfferImports(TImportContext& context);

// An address book into the friend list (friends) or the foe list: the Thunderbird profile's book, or a
// file the user picks (shift, or no profile). Re-classifies and tells how many were added; returns that
// number, -1 when nothing was read.
int ImportAddressBook(
    TPravonCore& core, const QString& home,
    const std::function<QString(const QString&, const QString&, const QString&)>& chooseFile, bool friends,
    bool shift);

} // namespace ImportCommands

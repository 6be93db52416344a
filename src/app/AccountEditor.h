// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/TAccount.h"

#include <QString>
#include <functional>

class TPravonCore;

// The account editor's controls as values. The mail program and the sound show a grey placeholder while
// empty; a text equal to its placeholder counts as empty everywhere.
struct TAccountFields
{
    QString Name;
    QString Server;
    QString PortText = QStringLiteral("Auto");
    int SslIndex = 0;  // "keine Verschlüsselung (Klartext)", "SSL/TLS", "STARTTLS"
    int AuthIndex = 0; // "Nutzername/Passwort", "APOP", "SASL"
    QString Login;
    QString Password;
    int Interval = 0; // minutes; 0 = no periodic check
    QString MailProgram;
    QString Sound;
    QString Color; // colour text as the account file keeps it
    bool Active = false;

    bool operator==(const TAccountFields&) const = default;
};

namespace AccountEditorText {
QString MailProgramPlaceholder(); // "[Standard Mail Programm]"
QString SoundPlaceholder();       // "[Standard Sounddatei]"
QString NewAccountName();         // "Unbenannt"
} // namespace AccountEditorText

// The fields of an account as the editor shows them.
TAccountFields FieldsOfAccount(const TAccount& account);
// Placeholders become empty texts.
TAccountFields WithoutPlaceholders(TAccountFields fields);

// What "Konto &hinzufügen" gets from the predefined-provider dialog.
struct TProviderChoice
{
    enum TKind
    {
        Entry,     // "Übernehmen" with a provider selected
        NotListed, // "Anbieter nicht aufgeführt..."
        Cancelled  // any other way of closing the dialog
    };
    TKind Kind = NotListed;
    QString Server;
    QString PortText;
    QString Login;
    int SslIndex = 0;
    int AuthIndex = 0;
    QString Note; // shown as info when not empty
};

// A check, deletion or other pumped operation holds references to accounts by position: while one runs,
// accounts must be neither removed nor moved.
bool AccountsLocked(const TPravonCore& core);

// Removes account n (1-based): asks "Soll das Konto %s gelöscht werden?" unless silent, erases its section
// of the settings file, saves the remaining accounts without a gap and deletes the account file when none
// is left. The mail list is rebuilt and the error mark follows its account. Refused (false) while
// AccountsLocked, also when a check started during the question.
bool DeleteAccount(TPravonCore& core, int n, bool silent);
// Moves account from (0-based) to position to and saves every account in the new order; false while
// AccountsLocked or for positions out of range.
bool MoveAccount(TPravonCore& core, int from, int to);

// The logic of the page "E-Mail Konten" without its widgets. The page shows Fields, reports every edit
// through FieldsEdited and follows the selection and button states the editor keeps.
class TAccountEditor
{
public:
    explicit TAccountEditor(TPravonCore& core);

    // What the page does for the editor. Every member may stay empty.
    struct TView
    {
        std::function<void()> showFields;                // Fields changed as a whole
        std::function<void()> refreshState;              // pending flag, enabling, selection
        std::function<void()> rebuildTabs;               // account list changed
        std::function<void()> focusName;                 // after "Konto &hinzufügen"
        std::function<TProviderChoice()> chooseProvider; // the predefined-provider dialog
    };
    TView View;

    TAccountFields Fields;

    // 0-based selected tab; -1 without accounts.
    int Selected() const { return FSelected; }
    bool Pending() const { return FPending; }
    bool EditorEnabled() const { return FEnabled; }
    // Set at the end of start-up: comparisons start working.
    void SetReady(bool ready) { FReady = ready; }
    bool Ready() const { return FReady; }

    // Button states.
    bool CanSave() const { return FPending; }
    bool CanCancel() const;
    bool CanRemove() const;
    bool CanMove() const;

    void ShowAccount(int n);
    bool ChangesPending(int index) const;
    void StoreEditorFields(int n);
    void EnableAccountEditor(bool on);
    void ClearAccountEditor();
    // Every edit of a field recomputes the pending flag.
    void FieldsEdited();

    // "Speichern", "Abbruch", "Konto &hinzufügen", "Konto &entfernen".
    void Save();
    void Cancel();
    void AddAccount();
    void RemoveAccount();
    // Before the selected tab changes; false keeps the old one.
    bool SelectTab(int index);
    // A tab was dragged (or moved by key) from one place to another; false when refused (the page puts
    // the tab back).
    bool MoveTab(int from, int to);
    // Leaving the page: the leave-page box; false stays.
    bool MayLeavePage();
    // Entering the page or showing the window: the selected account.
    void ShowSelected();
    // After a removal: the first account, or an empty and disabled editor.
    void AccountsReloaded();

private:
    // The three-button question of "hinzufügen" and the tab switch; false when the user cancelled.
    bool AskSaveChanges();
    void SetPending(bool pending);
    void Refresh() const;
    bool IsUnsavedNew(int n) const;

    TPravonCore& FCore;
    int FSelected = -1;
    bool FPending = false;
    bool FEnabled = false;
    bool FReady = false;
    // The account added by "Konto &hinzufügen" and not yet saved; compared, never dereferenced.
    const TAccount* FUnsaved = nullptr;
};

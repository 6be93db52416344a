// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AccountEditor.h"

#include "app/Settings.h"
#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "retrieval/CheckTimers.h"
#include "storage/AccountFile.h"
#include "storage/AccountFileFormat.h"
#include "storage/SettingsBackup.h"

#include <QFile>
#include <algorithm>

namespace AccountEditorText {
// Placeholder texts stand in for empty mail-program and sound values in the fields.
// WithoutPlaceholders maps them back to empty.
QString MailProgramPlaceholder()
{
    return QStringLiteral("[Standard Mail Programm]");
}
QString SoundPlaceholder()
{
    return QStringLiteral("[Standard Sounddatei]");
}
QString NewAccountName()
{
    return QStringLiteral("Unbenannt");
}
} // namespace AccountEditorText

namespace {

// Only an exact match is emptied, so a value typed exactly as the placeholder is also stored as
// empty.
QString WithoutPlaceholder(const QString& text, const QString& placeholder)
{
    return text == placeholder ? QString() : text;
}

// Finds the 0-based position by pointer identity and returns -1 when the account is gone. It is
// used after dialogs pump events, because numbers may have shifted by then.
int PositionOf(const TPravonCore& core, const TAccount* account)
{
    for (int i = 0; i < core.AccountCount(); ++i) {
        if (core.FAccounts[static_cast<size_t>(i)].get() == account)
            return i;
    }
    return -1;
}

void RefreshMailList(TPravonCore& core)
{
    if (core.Port().Hooks.Check.refreshMailList)
        core.Port().Hooks.Check.refreshMailList();
}

} // namespace

// The enum values of SSL and authentication become combo indices. StoreEditorFields reverses the
// mapping.
TAccountFields FieldsOfAccount(const TAccount& account)
{
    TAccountFields f;
    f.Name = account.AccountName;
    f.Server = account.Pop3Server;
    f.PortText = account.Pop3Port;
    f.SslIndex = static_cast<int>(account.SSLType);
    f.AuthIndex = static_cast<int>(account.AuthType);
    f.Login = account.Login;
    f.Password = account.Password;
    f.Interval = account.Interval;
    f.MailProgram = account.MailProgram;
    f.Sound = account.Sound;
    f.Color = account.Color;
    f.Active = account.Enabled;
    return f;
}

TAccountFields WithoutPlaceholders(TAccountFields fields)
{
    fields.MailProgram = WithoutPlaceholder(fields.MailProgram, AccountEditorText::MailProgramPlaceholder());
    fields.Sound = WithoutPlaceholder(fields.Sound, AccountEditorText::SoundPlaceholder());
    return fields;
}

// While any of these flags is set, callers refuse to add, delete, move or cancel away accounts.
bool AccountsLocked(const TPravonCore& core)
{
    return core.FChecking || core.FDeleting || core.FBusy;
}

// n is 1-based. Returns false when there is no such account, when accounts are locked, or when the
// user declines.
bool DeleteAccount(TPravonCore& core, int n, bool silent)
{
    const TAccount* account = core.AccountByNumber(n);
    if (!account || AccountsLocked(core))
        return false;
    if (!silent) {
        TDialogRequest request;
        request.Title = QStringLiteral("Halvenstor Pravon");
        request.Message =
            QStringLiteral("Soll das Konto %1 gelöscht werden?").arg(account->AccountName.toHtmlEscaped());
        request.Buttons = DialogButton::Yes | DialogButton::No;
        request.Icon = TDialogIcon::Question;
        if (core.Port().ShowDialog(request).Result != TDialogResult::Yes)
            return false;
        // The question pumped events: a check may have started, or the account moved.
        n = PositionOf(core, account) + 1;
        if (n < 1 || AccountsLocked(core))
            return false;
    }

    core.RemoveAccount(n);
    // FErrorMark is a 1-based number, with 0 for none. A mark on the deleted account is cleared,
    // and marks after it shift down. For example, deleting 2 turns a mark of 4 into 3.
    if (core.FErrorMark == n)
        core.FErrorMark = 0;
    else if (core.FErrorMark > n)
        --core.FErrorMark;

    if (core.FSettingsFile) {
        core.FSettingsFile->EraseSection(AccountFileFormat::AccountSection(n));
        // A restored backup must not be overwritten before the next start.
        if (!core.FSettingsImported)
            FlushSettingsFile(core);
    }
    if (core.FAccountFile) {
        // -1 saves the whole list. When no accounts remain, the live file is removed instead of
        // being written empty.
        if (core.AccountCount() > 0)
            core.FAccountFile->SaveAccounts(-1, core.FAccounts);
        else
            QFile::remove(core.FAccountFile->Settings().LiveFile);
    }
    RefreshMailList(core);
    return true;
}

// from and to are 0-based. Out-of-range positions or a lock return false, and an equal pair counts
// as success with nothing saved.
bool MoveAccount(TPravonCore& core, int from, int to)
{
    const int count = core.AccountCount();
    if (AccountsLocked(core) || from < 0 || to < 0 || from >= count || to >= count)
        return false;
    if (from == to)
        return true;
    // The marked account is remembered by pointer before the rotation, so its mark can follow it
    // to its new number.
    const TAccount* marked = core.AccountByNumber(core.FErrorMark);
    auto& accounts = core.FAccounts;
    // The rotation moves the element at from to to and shifts the ones between by one. [A,B,C,D]
    // with from 1 and to 3 gives [A,C,D,B]; from 3 and to 1 gives [A,D,B,C].
    if (from < to)
        std::rotate(accounts.begin() + from, accounts.begin() + from + 1, accounts.begin() + to + 1);
    else
        std::rotate(accounts.begin() + to, accounts.begin() + from, accounts.begin() + from + 1);
    if (marked)
        core.FErrorMark = PositionOf(core, marked) + 1;
    if (core.FAccountFile)
        core.FAccountFile->SaveAccounts(-1, core.FAccounts);
    RefreshMailList(core);
    return true;
}

TAccountEditor::TAccountEditor(TPravonCore& core) : FCore(core) {}

// FUnsaved points at an account added by AddAccount that Save has not yet written.
bool TAccountEditor::IsUnsavedNew(int n) const
{
    const TAccount* account = FCore.AccountByNumber(n);
    return account && account == FUnsaved;
}

bool TAccountEditor::CanCancel() const
{
    // Cancelling a new account removes it, which a running check must not see.
    return FPending && !(IsUnsavedNew(FSelected + 1) && AccountsLocked(FCore));
}

bool TAccountEditor::CanRemove() const
{
    return FCore.AccountCount() > 0 && !AccountsLocked(FCore);
}

bool TAccountEditor::CanMove() const
{
    return FCore.AccountCount() > 1 && !AccountsLocked(FCore);
}

void TAccountEditor::Refresh() const
{
    if (View.refreshState)
        View.refreshState();
}

void TAccountEditor::SetPending(bool pending)
{
    FPending = pending;
    Refresh();
}

// n is 1-based and FSelected is 0-based. Loading the account's values into the fields also clears
// the pending state.
void TAccountEditor::ShowAccount(int n)
{
    const TAccount* account = FCore.AccountByNumber(n);
    if (!account)
        return;
    Fields = FieldsOfAccount(*account);
    FSelected = n - 1;
    if (View.showFields)
        View.showFields();
    SetPending(false);
}

// This is always false until FReady is set. Otherwise the placeholder-free fields are compared
// with what the account holds.
bool TAccountEditor::ChangesPending(int index) const
{
    const TAccount* account = FCore.AccountByNumber(index + 1);
    if (!account || !FReady)
        return false;
    return WithoutPlaceholders(Fields) != FieldsOfAccount(*account);
}

void TAccountEditor::StoreEditorFields(int n)
{
    TAccount* account = FCore.AccountByNumber(n);
    if (!account)
        return;
    const TAccountFields f = WithoutPlaceholders(Fields);
    account->AccountName = f.Name;
    account->Pop3Server = f.Server;
    account->Pop3Port = f.PortText;
    // The indices are clamped to 0..2, so an out-of-range combo index never becomes an unlisted
    // enum value.
    account->SSLType = static_cast<TSslType>(std::clamp(f.SslIndex, 0, 2));
    account->AuthType = static_cast<TAuthType>(std::clamp(f.AuthIndex, 0, 2));
    account->Login = f.Login;
    account->Password = f.Password;
    account->Interval = f.Interval;
    account->MailProgram = f.MailProgram;
    account->Sound = f.Sound;
    account->Color = f.Color;
    account->Enabled = f.Active;
    // The timers are re-armed because the interval or the enabled flag may have changed.
    ArmCheckTimers(FCore);
}

void TAccountEditor::EnableAccountEditor(bool on)
{
    FEnabled = on;
    Refresh();
}

void TAccountEditor::ClearAccountEditor()
{
    Fields = TAccountFields{};
    // A cleared editor shows "Auto" as the port text, not an empty field.
    Fields.PortText = QStringLiteral("Auto");
    if (View.showFields)
        View.showFields();
}

void TAccountEditor::FieldsEdited()
{
    SetPending(ChangesPending(FSelected));
}

void TAccountEditor::Save()
{
    const int n = FSelected + 1;
    if (!FCore.AccountByNumber(n))
        return;
    // The restored account file has another master key; the edits stay pending until the restart.
    if (FCore.FSettingsImported) {
        FCore.Port().ShowWarning(SettingsBackup::ImportedWarningText());
        return;
    }
    // The fields go into the account first, then only account n is written to the file. After that
    // the account stops counting as unsaved-new.
    StoreEditorFields(n);
    if (FCore.FAccountFile)
        FCore.FAccountFile->SaveAccounts(n, FCore.FAccounts);
    if (IsUnsavedNew(n))
        FUnsaved = nullptr;
    FCore.Port().UpdateAccountTab(n, false);
    // The tab update pumped events: the account is found again.
    SetPending(false);
    ShowAccount(FSelected + 1);
}

void TAccountEditor::Cancel()
{
    const int n = FSelected + 1;
    if (!FCore.AccountByNumber(n) || !CanCancel())
        return;
    // inFile is the result of LoadAccounts for account n, and it is false without an account file.
    const bool inFile = FCore.FAccountFile && FCore.FAccountFile->LoadAccounts(n, FCore.FAccounts);
    // An account that was reloaded and already saved before is shown again. A new one, or one the
    // file did not yield, is deleted silently and the tabs are rebuilt.
    if (inFile && !IsUnsavedNew(n)) {
        ShowAccount(n);
        FCore.Port().UpdateAccountTab(n, false);
    } else {
        FUnsaved = nullptr;
        DeleteAccount(FCore, n, true);
        AccountsReloaded();
    }
    ArmCheckTimers(FCore);
}

// Returns false only on Cancel. Yes saves first, and No goes on and leaves the edits unsaved.
bool TAccountEditor::AskSaveChanges()
{
    if (FCore.AccountCount() == 0 || !FPending)
        return true;
    const TUiPort::TYesNoCancel answer =
        FCore.Port().AskYesNoCancel(QStringLiteral("<b>Zugangsdaten geändert</b><br><br>Möchten Sie die "
                                                   "Änderungen speichern?"),
                                    QStringLiteral("Ja"), QStringLiteral("Nein"), QStringLiteral("Abbruch"));
    if (answer.cancel)
        return false;
    if (answer.yes)
        Save();
    return true;
}

void TAccountEditor::AddAccount()
{
    if (!AskSaveChanges())
        return;
    TProviderChoice choice;
    if (View.chooseProvider)
        choice = View.chooseProvider();
    // With a Cancelled choice no account is created.
    if (choice.Kind == TProviderChoice::Cancelled)
        return;

    FCore.AddAccount();
    // The newly added account is the last one in the list, and it stays unsaved-new until Save.
    FUnsaved = FCore.FAccounts.back().get();
    FSelected = FCore.AccountCount() - 1;
    if (View.rebuildTabs)
        View.rebuildTabs();
    EnableAccountEditor(true);

    // The new account receives the field values only with "Speichern".
    TAccountFields f;
    f.Active = true;
    f.Name = AccountEditorText::NewAccountName();
    f.Color = QStringLiteral("clRed");
    if (choice.Kind == TProviderChoice::Entry) {
        f.Server = choice.Server;
        f.PortText = choice.PortText;
        f.Login = choice.Login;
        f.SslIndex = choice.SslIndex;
        f.AuthIndex = choice.AuthIndex;
    }
    Fields = f;
    if (View.showFields)
        View.showFields();
    // The pending state is set from comparing the defaults with the values the new account holds.
    FieldsEdited();
    if (View.focusName)
        View.focusName();
    if (choice.Kind == TProviderChoice::Entry && !choice.Note.isEmpty())
        FCore.Port().ShowInfo(choice.Note);
}

void TAccountEditor::RemoveAccount()
{
    if (!CanRemove())
        return;
    // The pointer is taken before the delete and only compared afterwards, to clear FUnsaved.
    const TAccount* removed = FCore.AccountByNumber(FSelected + 1);
    if (!DeleteAccount(FCore, FSelected + 1, false))
        return;
    if (removed == FUnsaved)
        FUnsaved = nullptr;
    AccountsReloaded();
}

void TAccountEditor::AccountsReloaded()
{
    if (View.rebuildTabs)
        View.rebuildTabs();
    // With no accounts left, the editor is emptied, disabled and shows no selection. Otherwise the
    // first account is shown.
    if (FCore.AccountCount() == 0) {
        FSelected = -1;
        ClearAccountEditor();
        EnableAccountEditor(false);
        SetPending(false);
        return;
    }
    EnableAccountEditor(true);
    ShowAccount(1);
}

bool TAccountEditor::SelectTab(int index)
{
    // Choosing the tab already selected asks nothing.
    if (index == FSelected)
        return true;
    if (!AskSaveChanges())
        return false;
    // The question pumped events; the list may be shorter now.
    if (!FCore.AccountByNumber(index + 1))
        return false;
    ShowAccount(index + 1);
    return true;
}

bool TAccountEditor::MoveTab(int from, int to)
{
    const TAccount* selected = FCore.AccountByNumber(FSelected + 1);
    // On failure the view is refreshed from the unchanged state.
    if (!MoveAccount(FCore, from, to)) {
        Refresh();
        return false;
    }
    // Selection follows the same account to its new position. If there was none, PositionOf gives
    // -1 and it falls back to 0.
    FSelected = std::max(PositionOf(FCore, selected), 0);
    if (View.rebuildTabs)
        View.rebuildTabs();
    // Typed changes stay in the fields: they belong to the same account, wherever it now stands.
    if (FPending)
        Refresh();
    else
        ShowAccount(FSelected + 1);
    return true;
}

bool TAccountEditor::MayLeavePage()
{
    if (FCore.AccountCount() == 0 || !FPending)
        return true;
    TDialogRequest request;
    request.Title = QStringLiteral("Halvenstor Pravon");
    request.Message =
        QStringLiteral("Sie haben Änderungen an den Kontoeinstellungen vorgenommen.<br><br>Möchten "
                       "Sie die Änderungen speichern?");
    request.Buttons = DialogButton::Yes | DialogButton::No | DialogButton::Cancel;
    request.Icon = TDialogIcon::Question;
    // Any result other than Yes or No, including Cancel, keeps the user on the page.
    switch (FCore.Port().ShowDialog(request).Result) {
    case TDialogResult::Yes:
        Save();
        return true;
    case TDialogResult::No:
        return true;
    default:
        return false;
    }
}

void TAccountEditor::ShowSelected()
{
    if (FCore.AccountCount() == 0) {
        FSelected = -1;
        EnableAccountEditor(false);
        return;
    }
    // An out-of-range selection falls back to the first account.
    if (FSelected < 0 || FSelected >= FCore.AccountCount())
        FSelected = 0;
    EnableAccountEditor(true);
    ShowAccount(FSelected + 1);
}

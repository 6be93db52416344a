// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ImportCommands.h"

#include "app/AccountEditor.h"
#include "classify/Classifier.h"
#include "classify/FriendFoeLists.h"
#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "integration/AddressBook.h"
#include "integration/ProviderList.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// Asks a Yes/No question under the program title and returns only which button closed it.
TDialogResult AskYesNo(TPravonCore& core, const QString& text)
{
    TDialogRequest request;
    request.Title = QStringLiteral("Halvenstor Pravon");
    request.Message = text;
    request.Buttons = DialogButton::Yes | DialogButton::No;
    request.Icon = TDialogIcon::Question;
    return core.Port().ShowDialog(request).Result;
}

// Returns the profile's prefs.js, or empty when no profile is found or it is not a regular file.
// Callers take empty to mean the file must be chosen by hand.
QString PrefsOfProfile(const QString& home)
{
    const QString profile = AccountImport::ThunderbirdProfile(home);
    if (profile.isEmpty())
        return {};
    const QString prefs = profile + QStringLiteral("/prefs.js");
    return QFileInfo(prefs).isFile() ? prefs : QString();
}

} // namespace

namespace ImportCommands {

// Builds the dialog's Entry result from a provider entry. The SSL flag becomes index 1 or 0,
// authentication is always index 0, and the provider's hint becomes the note.
TProviderChoice ChoiceOfProvider(const TProviderInfo& provider)
{
    TProviderChoice choice;
    choice.Kind = TProviderChoice::Entry;
    choice.Server = provider.Pop3;
    choice.PortText = provider.Pop3Port;
    choice.Login = provider.Username;
    choice.SslIndex = provider.UseSsl ? 1 : 0;
    choice.AuthIndex = 0;
    choice.Note = provider.Hint;
    return choice;
}

// info arrives by value, so the provider's overrides touch only this copy. For a known server they
// replace SSL and port, turn STARTTLS off and set authentication to 0.
void AddImportedAccount(TImportContext& context, TOutlookAccountInfo info, bool useProviders)
{
    TPravonCore& core = context.Core;
    TAccountEditor& editor = context.Editor;
    TProviderInfo provider;
    if (useProviders && context.Providers.FindProvider(info.Pop3Server, &provider)) {
        info.UseSsl = provider.UseSsl;
        info.UseStartTls = false;
        info.AuthType = 0;
        info.Pop3Port = provider.Pop3Port;
    }
    // The new account is the last one, so the count after adding is its number for ShowAccount.
    core.AddAccount();
    const int n = core.AccountCount();
    // The new account's tab, selected; then the editor's fields and its own save.
    editor.ShowAccount(n);
    editor.EnableAccountEditor(true);
    if (editor.View.rebuildTabs)
        editor.View.rebuildTabs();
    TAccountFields fields;
    fields.Name = info.AccountName;
    fields.Server = info.Pop3Server;
    fields.PortText = info.Pop3Port;
    fields.Login = info.UserName;
    // STARTTLS wins over SSL. With both flags set the index is 2, with only SSL it is 1, and
    // otherwise it is 0.
    fields.SslIndex = info.UseStartTls ? 2 : (info.UseSsl ? 1 : 0);
    // Out-of-range types are clamped, so 5 becomes 2 and -1 becomes 0.
    fields.AuthIndex = std::clamp(info.AuthType, 0, 2);
    // Placeholders stand for the default program and sound, which WithoutPlaceholders turns into
    // empty texts. The account stays inactive until the user adds the password, as the closing
    // dialog asks.
    fields.MailProgram = AccountEditorText::MailProgramPlaceholder();
    fields.Sound = AccountEditorText::SoundPlaceholder();
    fields.Color = QStringLiteral("clRed");
    fields.Active = false;
    editor.Fields = fields;
    if (editor.View.showFields)
        editor.View.showFields();
    // The editor's own save stores these fields for the account just selected.
    editor.Save();
}

// Returns false only when the unsaved-changes question is cancelled; otherwise true, even when
// nothing was added.
bool ImportAccounts(TImportContext& context, const std::vector<TOutlookAccountInfo>& accounts,
                    const QString& question, bool useProviders)
{
    TPravonCore& core = context.Core;
    // Unsaved edits are offered for saving first, because each imported account overwrites the
    // editor's fields.
    if (core.AccountCount() > 0 && context.Editor.Pending()) {
        const TUiPort::TYesNoCancel answer = core.Port().AskYesNoCancel(
            QStringLiteral("<b>Zugangsdaten geändert</b><br><br>Möchten Sie die "
                           "Änderungen speichern?"),
            QStringLiteral("Ja"), QStringLiteral("Nein"), QStringLiteral("Abbruch"));
        if (answer.cancel)
            return false;
        if (answer.yes)
            context.Editor.Save();
    }
    const int before = core.AccountCount();
    // Accounts already present with the same user name and server are skipped without a question.
    // Abbruch ends the loop but keeps the accounts added so far.
    for (const TOutlookAccountInfo& info : accounts) {
        // The questions pump events: the list is looked at afresh for each account.
        if (AccountImport::AccountExists(core.FAccounts, info.UserName, info.Pop3Server))
            continue;
        const TUiPort::TYesNoCancel answer =
            core.Port().AskYesNoCancel(question.arg(info.AccountName.toHtmlEscaped()), QStringLiteral("Ja"),
                                       QStringLiteral("Nein"), QStringLiteral("Abbruch"));
        if (answer.cancel)
            break;
        if (answer.yes)
            AddImportedAccount(context, info, useProviders);
    }
    // The password reminder appears only when at least one account was actually added.
    if (core.AccountCount() != before) {
        TDialogRequest request;
        request.Title = QStringLiteral("Halvenstor Pravon");
        request.Message =
            QStringLiteral("Bitte ergänzen Sie bei den Konten das jeweilige Zugangspasswort<br>und "
                           "aktivieren Sie das Konto, indem Sie ein Häkchen bei Aktiv setzen!");
        request.Buttons = DialogButton::OK;
        request.Icon = TDialogIcon::Warning;
        core.Port().ShowDialog(request);
    }
    return true;
}

// Shift skips the automatic profile and goes straight to the file chooser. Without shift and no
// prefs.js found, the user is asked first. A No or an empty choice ends the import without a
// message.
void ImportThunderbirdAccounts(TImportContext& context, bool shift)
{
    TPravonCore& core = context.Core;
    QString prefs = PrefsOfProfile(context.Home);
    if (shift || prefs.isEmpty()) {
        if (!shift &&
            AskYesNo(core, QStringLiteral("Es wurde keine Profileinstellung gefunden. Möchten Sie die "
                                          "Datei selbst festlegen?")) != TDialogResult::Yes)
            return;
        const QString root = AccountImport::ThunderbirdRoot(context.Home);
        // Without a chooseFile callback the choice stays empty and the import ends.
        prefs = context.chooseFile
                    ? context.chooseFile(QStringLiteral("Thunderbird Konten"),
                                         root.isEmpty() ? context.Home : root,
                                         QStringLiteral("Thunderbird Einstellungen (prefs.js);;"
                                                        "Alle Dateien (*)"))
                    : QString();
        if (prefs.isEmpty())
            return;
    }
    QHash<QString, QString> values;
    QString error;
    if (!AccountImport::ReadPrefs(prefs, &values, &error)) {
        core.Port().ShowError(error.toHtmlEscaped());
        return;
    }
    // The provider list was asked while reading; the accounts are added without a second lookup.
    ImportAccounts(context, AccountImport::ThunderbirdAccounts(values, &context.Providers),
                   QStringLiteral("Möchten Sie das Konto \"%1\" übernehmen?"), false);
}

// Collects the POP3 accounts of all files before asking anything. Non-POP3 accounts are skipped.
// The first file that fails to parse aborts the whole import with its error, and nothing is added.
void ImportLiveMailAccounts(TImportContext& context, const QStringList& paths)
{
    std::vector<TOutlookAccountInfo> accounts;
    for (const QString& file : AccountImport::OeAccountFiles(paths)) {
        TOutlookAccountInfo info;
        QString error;
        switch (AccountImport::ReadOeAccount(file, &info, &error)) {
        case AccountImport::TOeAccountResult::Account:
            accounts.push_back(info);
            break;
        case AccountImport::TOeAccountResult::NotPop3:
            break;
        case AccountImport::TOeAccountResult::Failed:
            // A file that cannot be read ends the import with the parser's reason.
            context.Core.Port().ShowError(error.toHtmlEscaped());
            return;
        }
    }
    ImportAccounts(context, accounts, QStringLiteral("Möchten Sie das Live Mail Konto \"%1\" übernehmen?"),
                   true);
}

// True only when a known program is installed and the user answers Yes.
bool AskForImports(TPravonCore& core, const QString& home)
{
    // Of the programs the import knows only Thunderbird exists here; Windows Live Mail leaves nothing to
    // detect on this system and Outlook none at all.
    if (!AccountImport::ThunderbirdInstalled(home))
        return false;
    return core.Port().AskQuestion(
               QStringLiteral("<b>Es wurde mindestens ein bekanntes E-Mail Programm "
                              "entdeckt!</b><br><br>Soll versucht werden, E-Mail Konten zu "
                              "importieren?")) == TDialogResult::Yes;
}

// Offers the profile import after detection and runs it without shift.
void OfferImports(TImportContext& context)
{
    if (!AccountImport::ThunderbirdInstalled(context.Home))
        return;
    if (context.Core.Port().AskQuestion(QStringLiteral("Möchten Sie Daten aus Thunderbird importieren?")) ==
        TDialogResult::Yes)
        ImportThunderbirdAccounts(context, false);
}

// Returns the number of addresses added, or -1 when nothing was read: no book, a declined
// question, no choice or a read error. Without shift and with a root, the book comes from the
// profile, and a profile without one returns -1 without asking. Only with shift or without a root
// is the user asked or given the file chooser.
int ImportAddressBook(
    TPravonCore& core, const QString& home,
    const std::function<QString(const QString&, const QString&, const QString&)>& chooseFile, bool friends,
    bool shift)
{
    QString book;
    const QString root = AccountImport::ThunderbirdRoot(home);
    if (!shift && !root.isEmpty()) {
        book = AddressBook::ThunderbirdAddressBook(AccountImport::ProfileFolder(root));
        if (book.isEmpty())
            return -1; // a profile without an address book imports nothing
    } else {
        if (!shift &&
            AskYesNo(core, QStringLiteral("Es wurde kein Thunderbird-Adressbuch gefunden!<br><br>Möchten "
                                          "Sie selbst ein Adressbuch auswählen?")) != TDialogResult::Yes)
            return -1;
        book = chooseFile ? chooseFile(QStringLiteral("Adressbuch importieren"), root.isEmpty() ? home : root,
                                       QStringLiteral("Adressbuch (*.sqlite *.mab);;"
                                                      "Alle Dateien (*)"))
                          : QString();
        if (book.isEmpty())
            return -1;
    }
    QStringList addresses;
    QString error;
    if (!AddressBook::ReadAddresses(book, &addresses, &error)) {
        core.Port().ShowError(error.toHtmlEscaped());
        return -1;
    }
    TFriendFoeLists& lists = core.Classifier().Lists;
    QStringList added;
    // Addresses already on the target list are left out. Only the rest are added, which triggers
    // the re-classification.
    for (const QString& address : std::as_const(addresses)) {
        if (!lists.List(friends).Contains(address))
            added.append(address);
    }
    // Adding re-classifies with the friend/foe stage.
    if (!added.isEmpty())
        lists.AddSendersOfTickedMails(added, friends);
    // The info is shown even when nothing was added. A count of 1 takes the singular text, while 0
    // or 3 give "0 Adressen…" or "3 Adressen…".
    const QString list = friends ? QStringLiteral("Freund-Liste") : QStringLiteral("Feind-Liste");
    core.Port().ShowInfo(
        added.size() == 1
            ? QStringLiteral("Eine Adresse wurde zur %1 hinzugefügt.").arg(list)
            : QStringLiteral("%1 Adressen wurden zur %2 hinzugefügt.").arg(added.size()).arg(list));
    return static_cast<int>(added.size());
}

} // namespace ImportCommands

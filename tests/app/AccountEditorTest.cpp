// SPDX-License-Identifier: GPL-3.0-or-later
// The account editor on the real core and a temporary data folder: pending changes, saving, cancelling,
// adding, removing, moving, the questions, the guard flags and the protection of the account file.
#include "app/AccountEditor.h"

#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "TempDir.h"
#include "app/AccountProtection.h"
#include "app/Startup.h"
#include "core/PravonCore.h"
#include "crypto/THVPasswordGenerator.h"
#include "storage/AccountFile.h"
#include "storage/AccountFileFormat.h"
#include "storage/IniFile.h"

#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Asks a check to start while the question is open: the timer that fires during any pumped wait.
class TStartingCheckPort : public TRecordingUiPort
{
public:
    // Null until a test sets it; from then on every dialog marks a check as running before it is
    // answered, as if a timer had started one during the wait.
    TPravonCore* core = nullptr;
    // Sets the flag first, then lets the recording port log the request and hand out its queued
    // answer.
    TDialogAnswer ShowDialog(const TDialogRequest& request) override
    {
        if (core)
            core->FChecking = true;
        return TRecordingUiPort::ShowDialog(request);
    }
};

class AccountEditorTest : public ::testing::Test
{
protected:
    // Each test starts with a data folder in a temporary directory and three enabled accounts A, B
    // and C saved to the live file, with the first shown in the editor.
    AccountEditorTest()
    {
        core.Dirs = Startup::DirectoriesFor(dir.File(QStringLiteral("data")), dir.Path(),
                                            QStringLiteral("Pravon"), true, nullptr);
        core.FPasswordGenerator = std::make_unique<THVPasswordGenerator>();
        core.FSettingsFile = std::make_unique<TIniFile>(core.Dirs.SettingsFile());
        core.FAccountFile = std::make_unique<TAccountFile>(port, *core.FPasswordGenerator, FileSettings());
        // For name B this gives server pop.b.example, login user-B and password pw-B.
        for (const char* name : {"A", "B", "C"}) {
            TAccount& account = core.AddAccount();
            account.AccountName = QString::fromLatin1(name);
            account.Pop3Server = QStringLiteral("pop.%1.example").arg(QString::fromLatin1(name).toLower());
            account.Pop3Port = QStringLiteral("995");
            account.Login = QStringLiteral("user-") + QString::fromLatin1(name);
            account.Password = QStringLiteral("pw-") + QString::fromLatin1(name);
            account.Color = QStringLiteral("clBlue");
            account.Enabled = true;
        }
        core.FAccountFile->SaveAccounts(-1, core.FAccounts);
        // The editor is made ready before showing, since before that nothing compares; the log is
        // cleared so a test sees only its own entries.
        editor.SetReady(true);
        editor.ShowSelected();
        port.log.clear();
    }

    TAccountFileSettings FileSettings() const
    {
        // These are the same settings the core's file uses. The mode follows the choice stored in
        // the settings file, so a reader made after ChangeProtection uses the new mode.
        TAccountFileSettings settings;
        settings.LiveFile = LiveFile();
        settings.Protection.KeyFile = dir.File(QStringLiteral("user.key"));
        settings.Protection.UserId = getuid();
        settings.Protection.ProgramFileName = QStringLiteral("Pravon");
        settings.Mode =
            AccountProtection::ModeFor(AccountProtection::StoredChoice(*core.FSettingsFile), false);
        return settings;
    }
    QString LiveFile() const { return core.Dirs.DataFile(QStringLiteral("Pravon.acc")); }

    // The accounts a fresh start reads from the file (passwords from the queue, if it asks).
    QStringList NamesInFile(std::deque<QString> passwords = {}) const
    {
        // A port and generator of its own, so reading the file leaves the test's port log
        // untouched; its password answers come from the queue in order.
        TRecordingUiPort reader;
        reader.passwords = std::move(passwords);
        THVPasswordGenerator generator;
        TAccountFile file(reader, generator, FileSettings());
        TAccountFile::TAccountList accounts;
        file.LoadAccounts(-1, accounts);
        QStringList names;
        for (const auto& account : accounts)
            names << account->AccountName + QLatin1Char(':') + account->Password;
        return names;
    }
    QStringList NamesInCore() const
    {
        QStringList names;
        for (const auto& account : core.FAccounts)
            names << account->AccountName + QLatin1Char(':') + account->Password;
        return names;
    }
    int FileType() const
    {
        // The tests below expect 0 for the file bound to the user and 2 after a master password is
        // set.
        TIniFile ini(LiveFile());
        ini.Load();
        return AccountFileFormat::SecurityType(ini);
    }

    // Members are built in this order: the folder before the core's paths in the constructor, the
    // port before the core that uses it, and the core before the editor.
    TTempDir dir;
    TStartingCheckPort port;
    TPravonCore core{port};
    TAccountEditor editor{core};
};

// The three accounts as the fixture saves them, in name:password form.
const QStringList kABC = {QStringLiteral("A:pw-A"), QStringLiteral("B:pw-B"), QStringLiteral("C:pw-C")};

TEST_F(AccountEditorTest, PendingFollowsTheFieldsAndPlaceholdersCountAsEmpty)
{
    EXPECT_EQ(editor.Selected(), 0);
    EXPECT_EQ(editor.Fields.Name, QStringLiteral("A"));
    EXPECT_FALSE(editor.Pending());

    // A changed name marks pending and allows save and cancel; taking the change back clears
    // pending again.
    editor.Fields.Name += QLatin1Char('x');
    editor.FieldsEdited();
    EXPECT_TRUE(editor.Pending());
    EXPECT_TRUE(editor.CanSave());
    EXPECT_TRUE(editor.CanCancel());
    editor.Fields.Name.chop(1);
    editor.FieldsEdited();
    EXPECT_FALSE(editor.Pending());
    EXPECT_FALSE(editor.CanSave());

    // The placeholders shown for an empty mail program and sound compare equal to the saved empty
    // values.
    editor.Fields.MailProgram = AccountEditorText::MailProgramPlaceholder();
    editor.Fields.Sound = AccountEditorText::SoundPlaceholder();
    editor.FieldsEdited();
    EXPECT_FALSE(editor.Pending());

    // Texts compare exactly; every field counts.
    const std::vector<std::function<void(TAccountFields&)>> edits = {
        [](TAccountFields& f) { f.PortText = QStringLiteral("995 "); },
        [](TAccountFields& f) { f.SslIndex = 2; },
        [](TAccountFields& f) { f.AuthIndex = 1; },
        [](TAccountFields& f) { f.Login = QStringLiteral("User-A"); },
        [](TAccountFields& f) { f.Password = QString(); },
        [](TAccountFields& f) { f.Interval = 5; },
        [](TAccountFields& f) { f.Color = QStringLiteral("clRed"); },
        [](TAccountFields& f) { f.Active = false; },
        [](TAccountFields& f) { f.Sound = QStringLiteral("a.wav"); },
        [](TAccountFields& f) { f.MailProgram = QStringLiteral("thunderbird"); },
    };
    // Each edit starts from a freshly shown account A, so exactly one field differs; "995 "
    // differs from "995" by its space alone.
    for (size_t i = 0; i < edits.size(); ++i) {
        editor.ShowAccount(1);
        edits[i](editor.Fields);
        editor.FieldsEdited();
        EXPECT_TRUE(editor.Pending()) << i;
    }

    // Before start-up has ended nothing compares.
    editor.SetReady(false);
    EXPECT_FALSE(editor.ChangesPending(0));
}

TEST_F(AccountEditorTest, SaveWritesTheAccountAndCancelReadsItBack)
{
    editor.ShowAccount(2);
    editor.Fields.Server = QStringLiteral("pop.neu.example");
    editor.Fields.MailProgram = AccountEditorText::MailProgramPlaceholder();
    editor.FieldsEdited();
    // Save writes the fields into the core's account and the live file and clears pending; the
    // mail program placeholder is saved as an empty text.
    editor.Save();
    EXPECT_FALSE(editor.Pending());
    EXPECT_EQ(core.AccountByNumber(2)->Pop3Server, QStringLiteral("pop.neu.example"));
    EXPECT_TRUE(core.AccountByNumber(2)->MailProgram.isEmpty());
    EXPECT_TRUE(port.Saw(QStringLiteral("tab: 2 0")));
    TIniFile ini(LiveFile());
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Account_2"), QStringLiteral("Server")),
              QStringLiteral("pop.neu.example"));

    // Changes stored into the account but not saved go back to the file's values.
    editor.Fields.Server = QStringLiteral("pop.falsch.example");
    // StoreEditorFields puts the wrong server into account 2 in memory only, where Cancel must
    // undo it.
    editor.StoreEditorFields(2);
    editor.Fields.Login = QStringLiteral("getippt");
    editor.FieldsEdited();
    ASSERT_TRUE(editor.CanCancel());
    editor.Cancel();
    EXPECT_EQ(editor.Fields.Login, QStringLiteral("user-B"));
    EXPECT_EQ(editor.Fields.Server, QStringLiteral("pop.neu.example"));
    EXPECT_EQ(core.AccountByNumber(2)->Pop3Server, QStringLiteral("pop.neu.example"));
    EXPECT_FALSE(editor.Pending());
    // Cancelling asks nothing.
    EXPECT_TRUE(port.dialogs.empty());
}

TEST_F(AccountEditorTest, CancelRightAfterAddingRemovesTheNewAccountWithoutAQuestion)
{
    // The file's bytes before adding, to show that cancelling the new account writes nothing.
    const QByteArray before = dir.Read(QStringLiteral("data/Pravon.acc"));
    editor.AddAccount();
    ASSERT_EQ(core.AccountCount(), 4);
    // The new account is number 4 with tab index 3; these are its defaults.
    EXPECT_EQ(editor.Selected(), 3);
    EXPECT_EQ(editor.Fields.Name, QStringLiteral("Unbenannt"));
    EXPECT_TRUE(editor.Fields.Active);
    EXPECT_EQ(editor.Fields.Color, QStringLiteral("clRed"));
    EXPECT_TRUE(editor.Fields.Password.isEmpty());
    EXPECT_TRUE(editor.Pending());

    editor.Cancel();
    EXPECT_EQ(NamesInCore(), kABC);
    EXPECT_EQ(editor.Selected(), 0);
    EXPECT_TRUE(port.dialogs.empty());
    EXPECT_EQ(dir.Read(QStringLiteral("data/Pravon.acc")), before);
}

TEST_F(AccountEditorTest, AddingWithPendingChangesAsksFirst)
{
    struct TRow
    {
        const char* name;
        TDialogResult answer;
        int accounts;
        bool saved;
    };
    for (const TRow& row :
         {TRow{"Ja", TDialogResult::Yes, 4, true}, TRow{"Nein", TDialogResult::No, 4, false},
          TRow{"Abbruch", TDialogResult::Cancel, 3, false}}) {
        // Each row starts from the three accounts, removing any added by the row before.
        while (core.AccountCount() > 3)
            core.RemoveAccount(core.AccountCount());
        editor.ShowAccount(1);
        editor.Fields.Name = QStringLiteral("A2");
        editor.FieldsEdited();
        port.dialogs.clear();
        // One queued answer for the one question about unsaved changes.
        port.answers = {{row.answer, false}};
        editor.AddAccount();
        ASSERT_EQ(port.dialogs.size(), 1u) << row.name;
        EXPECT_EQ(
            port.dialogs[0].Message,
            QStringLiteral("<b>Zugangsdaten geändert</b><br><br>Möchten Sie die Änderungen speichern?"));
        EXPECT_EQ(port.dialogs[0].Captions, (QStringList{QStringLiteral("Ja"), QStringLiteral("Nein"),
                                                         QString(), QStringLiteral("Abbruch")}));
        // Yes and No both go on to add the account, while Cancel adds nothing; only Yes writes A2
        // to the core and the file.
        EXPECT_EQ(core.AccountCount(), row.accounts) << row.name;
        EXPECT_EQ(core.AccountByNumber(1)->AccountName, QLatin1String(row.saved ? "A2" : "A")) << row.name;
        EXPECT_EQ(NamesInFile().value(0), QLatin1String(row.saved ? "A2:pw-A" : "A:pw-A")) << row.name;
        // Puts name A back in the core and the file for the next row.
        if (row.saved) {
            core.AccountByNumber(1)->AccountName = QStringLiteral("A");
            core.FAccountFile->SaveAccounts(1, core.FAccounts);
        }
    }

    // A provider entry fills the connection fields; its note is shown.
    while (core.AccountCount() > 3)
        core.RemoveAccount(core.AccountCount());
    editor.ShowAccount(1);
    // The provider hook returns an entry whose server, port and SSL choice fill the new account's
    // fields.
    editor.View.chooseProvider = [] {
        TProviderChoice choice;
        choice.Kind = TProviderChoice::Entry;
        choice.Server = QStringLiteral("pop.anbieter.example");
        choice.PortText = QStringLiteral("995");
        choice.SslIndex = 1;
        choice.Note = QStringLiteral("Bitte POP3 im Webmail einschalten.");
        return choice;
    };
    port.dialogs.clear();
    editor.AddAccount();
    EXPECT_EQ(editor.Fields.Server, QStringLiteral("pop.anbieter.example"));
    EXPECT_EQ(editor.Fields.SslIndex, 1);
    ASSERT_EQ(port.dialogs.size(), 1u);
    EXPECT_EQ(port.dialogs[0].Message, QStringLiteral("Bitte POP3 im Webmail einschalten."));
    // A cancelled provider choice adds no account, so the count stays 4.
    editor.View.chooseProvider = [] { return TProviderChoice{TProviderChoice::Cancelled}; };
    editor.AddAccount();
    EXPECT_EQ(core.AccountCount(), 4);
}

TEST_F(AccountEditorTest, DeletingTheSecondOfThreeSavesTheRestWithoutAGap)
{
    // A settings section for account B and the error mark on C, to see both follow the removal.
    core.FSettingsFile->WriteString(QStringLiteral("Account_2"), QStringLiteral("Key"), QStringLiteral("x"));
    core.FErrorMark = 3;
    editor.ShowAccount(2);
    // Answering No keeps all three accounts.
    port.answers = {{TDialogResult::No, false}};
    editor.RemoveAccount();
    EXPECT_EQ(NamesInCore(), kABC);
    ASSERT_EQ(port.dialogs.size(), 1u);
    EXPECT_EQ(port.dialogs[0].Title, QStringLiteral("Halvenstor Pravon"));
    EXPECT_EQ(port.dialogs[0].Message, QStringLiteral("Soll das Konto B gelöscht werden?"));

    port.answers = {{TDialogResult::Yes, false}};
    editor.RemoveAccount();
    const QStringList ac = {QStringLiteral("A:pw-A"), QStringLiteral("C:pw-C")};
    EXPECT_EQ(NamesInCore(), ac);
    EXPECT_EQ(NamesInFile(), ac);
    TIniFile ini(LiveFile());
    ASSERT_TRUE(ini.Load());
    // C is renumbered to 2: no Account_3 section remains and the count in the file is 2.
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Account_3")));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Base"), QStringLiteral("NumAccounts"), 0), 2);
    TIniFile settings(core.Dirs.SettingsFile());
    ASSERT_TRUE(settings.Load());
    // B's section in the settings file is removed along with it.
    EXPECT_FALSE(settings.SectionExists(QStringLiteral("Account_2")));
    // The error mark stays with account C, now number 2.
    EXPECT_EQ(core.FErrorMark, 2);
    // After removing, the editor shows the first account.
    EXPECT_EQ(editor.Selected(), 0);
    EXPECT_EQ(editor.Fields.Name, QStringLiteral("A"));
}

TEST_F(AccountEditorTest, DeletingTheOnlyAccountDeletesTheFileAndEmptiesTheEditor)
{
    // Only A is left, saved to the file, with the error mark on it.
    core.RemoveAccount(3);
    core.RemoveAccount(2);
    core.FAccountFile->SaveAccounts(-1, core.FAccounts);
    core.FErrorMark = 1;
    editor.ShowSelected();
    port.answers = {{TDialogResult::Yes, false}};
    editor.RemoveAccount();
    EXPECT_EQ(core.AccountCount(), 0);
    // Removing the last account deletes the live file, clears the error mark and leaves the editor
    // empty with no selection (-1).
    EXPECT_FALSE(QFile::exists(LiveFile()));
    EXPECT_EQ(core.FErrorMark, 0);
    EXPECT_FALSE(editor.EditorEnabled());
    EXPECT_FALSE(editor.CanRemove());
    EXPECT_EQ(editor.Selected(), -1);
    EXPECT_EQ(editor.Fields, TAccountFields{});
}

TEST_F(AccountEditorTest, MovingTheFirstToTheEndAndBack)
{
    core.FErrorMark = 1; // A
    editor.ShowAccount(1);
    // MoveTab takes tab indices from 0: moving tab 0 to 2 puts A last, and the error mark follows
    // A from 1 to 3.
    ASSERT_TRUE(editor.MoveTab(0, 2));
    const QStringList bca = {QStringLiteral("B:pw-B"), QStringLiteral("C:pw-C"), QStringLiteral("A:pw-A")};
    EXPECT_EQ(NamesInCore(), bca);
    EXPECT_EQ(NamesInFile(), bca);
    EXPECT_EQ(core.FErrorMark, 3);
    EXPECT_EQ(editor.Selected(), 2);
    EXPECT_EQ(editor.Fields.Name, QStringLiteral("A"));

    ASSERT_TRUE(editor.MoveTab(2, 0));
    EXPECT_EQ(NamesInCore(), kABC);
    EXPECT_EQ(NamesInFile(), kABC);
    EXPECT_EQ(core.FErrorMark, 1);

    // Edits typed before a move stay in the fields of their account.
    editor.ShowAccount(2);
    editor.Fields.Login = QStringLiteral("getippt");
    editor.FieldsEdited();
    // Moving B's tab to the front keeps its typed login and its pending state.
    ASSERT_TRUE(editor.MoveTab(1, 0));
    EXPECT_EQ(editor.Selected(), 0);
    EXPECT_EQ(editor.Fields.Name, QStringLiteral("B"));
    EXPECT_EQ(editor.Fields.Login, QStringLiteral("getippt"));
    EXPECT_TRUE(editor.Pending());
}

TEST_F(AccountEditorTest, SwitchingTabsWithPendingChanges)
{
    struct TRow
    {
        TDialogResult answer;
        bool switched;
        const char* nameInFile;
    };
    // Cancel stays on A with the edit; No switches without saving; Yes saves A-neu and switches.
    for (const TRow& row : {TRow{TDialogResult::Cancel, false, "A"}, TRow{TDialogResult::No, true, "A"},
                            TRow{TDialogResult::Yes, true, "A-neu"}}) {
        editor.ShowAccount(1);
        editor.Fields.Name = QStringLiteral("A-neu");
        editor.FieldsEdited();
        port.answers = {{row.answer, false}};
        EXPECT_EQ(editor.SelectTab(1), row.switched);
        EXPECT_EQ(editor.Selected(), row.switched ? 1 : 0);
        EXPECT_EQ(editor.Fields.Name, QLatin1String(row.switched ? "B" : "A-neu"));
        // The name part of the first account in the file.
        EXPECT_EQ(NamesInFile().value(0).section(QLatin1Char(':'), 0, 0), QLatin1String(row.nameInFile));
    }
    // Without changes nothing is asked.
    port.dialogs.clear();
    EXPECT_TRUE(editor.SelectTab(2));
    EXPECT_TRUE(port.dialogs.empty());
}

TEST_F(AccountEditorTest, LeavingThePageAsksOnlyWithChanges)
{
    EXPECT_TRUE(editor.MayLeavePage());
    EXPECT_TRUE(port.dialogs.empty());
    for (TDialogResult answer : {TDialogResult::Cancel, TDialogResult::No, TDialogResult::Yes}) {
        editor.ShowAccount(2);
        editor.Fields.Login = QStringLiteral("neu");
        editor.FieldsEdited();
        port.answers = {{answer, false}};
        // Cancel keeps the page; No and Yes let it be left.
        EXPECT_EQ(editor.MayLeavePage(), answer != TDialogResult::Cancel);
        EXPECT_EQ(
            port.dialogs.back().Message,
            QStringLiteral("Sie haben Änderungen an den Kontoeinstellungen vorgenommen.<br><br>Möchten Sie "
                           "die Änderungen speichern?"));
        EXPECT_EQ(port.dialogs.back().Buttons, DialogButton::Yes | DialogButton::No | DialogButton::Cancel);
        // "No" keeps the typed text in the fields; only "Yes" saves it.
        EXPECT_EQ(editor.Fields.Login, QStringLiteral("neu"));
        EXPECT_EQ(core.AccountByNumber(2)->Login,
                  QLatin1String(answer == TDialogResult::Yes ? "neu" : "user-B"));
    }
}

TEST_F(AccountEditorTest, RemovingAndMovingAreRefusedWhileAccountsAreInUse)
{
    editor.AddAccount();
    ASSERT_EQ(core.AccountCount(), 4);
    // Each guard flag is set in turn through a member pointer. While any is set, removing, moving
    // and cancelling a new account are refused, and the count stays 4.
    for (bool TPravonCore::*flag : {&TPravonCore::FChecking, &TPravonCore::FDeleting, &TPravonCore::FBusy}) {
        core.*flag = true;
        EXPECT_FALSE(editor.CanRemove());
        EXPECT_FALSE(editor.CanMove());
        EXPECT_FALSE(editor.CanCancel()); // the new account would be removed
        EXPECT_FALSE(DeleteAccount(core, 1, true));
        EXPECT_FALSE(editor.MoveTab(0, 1));
        editor.Cancel();
        EXPECT_EQ(core.AccountCount(), 4);
        core.*flag = false;
    }
    // With all flags clear again, cancelling removes the added account.
    editor.Cancel();
    EXPECT_EQ(NamesInCore(), kABC);

    // A check that starts while the question is open is not overtaken by the removal.
    port.core = &core;
    port.answers = {{TDialogResult::Yes, false}};
    EXPECT_FALSE(DeleteAccount(core, 2, false));
    EXPECT_EQ(NamesInCore(), kABC);
    EXPECT_EQ(NamesInFile(), kABC);
}

// The protection of the account file: bound to the user, or a master password.
TEST_F(AccountEditorTest, MasterPasswordChangeConvertsTheLiveFileAndIsKept)
{
    // The fixture's file starts bound to the user.
    ASSERT_EQ(FileType(), 0);
    // The new master password is taken from the port's password queue.
    port.passwords = {QStringLiteral("Neu-Geheim-1")};
    ASSERT_TRUE(AccountProtection::ChangeProtection(core, AccountProtection::kMasterPassword));
    EXPECT_EQ(FileType(), 2);
    EXPECT_EQ(AccountProtection::CurrentChoice(core), AccountProtection::kMasterPassword);
    // No temporary file is left after the conversion.
    EXPECT_FALSE(QFile::exists(core.FAccountFile->TemporaryFile()));
    // A restart with the password shows the same accounts.
    EXPECT_EQ(NamesInFile({QStringLiteral("Neu-Geheim-1")}), kABC);
    // Three wrong passwords read no accounts.
    EXPECT_TRUE(NamesInFile({QStringLiteral("falsch"), QStringLiteral("falsch"), QStringLiteral("falsch")})
                    .isEmpty());

    // An account saved afterwards is written under the new key.
    editor.ShowAccount(3);
    editor.Fields.Password = QStringLiteral("pw-C2");
    editor.FieldsEdited();
    editor.Save();
    // Read back with the new password, the third account has the changed password pw-C2.
    EXPECT_EQ(NamesInFile({QStringLiteral("Neu-Geheim-1")}).value(2), QStringLiteral("C:pw-C2"));

    // A wrong old password leaves the live file byte for byte.
    const QByteArray before = dir.Read(QStringLiteral("data/Pravon.acc"));
    // Changing back needs the old password; a wrong one is refused with the conversion error,
    // after the prompt for the old password was shown.
    port.passwords = {QStringLiteral("falsch")};
    EXPECT_FALSE(AccountProtection::ChangeProtection(core, AccountProtection::kBound));
    EXPECT_EQ(dir.Read(QStringLiteral("data/Pravon.acc")), before);
    EXPECT_TRUE(port.Saw(AccountFileFormat::WrongConversionPasswordText()));
    EXPECT_TRUE(port.Saw(QStringLiteral("Passwort für Kontodaten ALT")));

    // The choice is kept: a file made again after the last account went asks for a master password.
    TIniFile settings(core.Dirs.SettingsFile());
    ASSERT_TRUE(settings.Load());
    EXPECT_EQ(AccountProtection::StoredChoice(settings), AccountProtection::kMasterPassword);
    // Deleting from the last account to the first keeps each number valid; after the third
    // deletion the live file is gone.
    for (int n = 3; n >= 1; --n)
        ASSERT_TRUE(DeleteAccount(core, n, true));
    EXPECT_FALSE(QFile::exists(LiveFile()));
    editor.AddAccount();
    // Saving the new account creates the file again and, since the stored choice is the master
    // password, asks for a new one.
    port.passwords = {QStringLiteral("Wieder-2")};
    editor.Save();
    EXPECT_EQ(FileType(), 2);
    // The new file holds the one account, named Unbenannt with an empty password.
    EXPECT_EQ(NamesInFile({QStringLiteral("Wieder-2")}), QStringList{QStringLiteral("Unbenannt:")});

    // Back to the user account: no password any more.
    port.passwords = {QStringLiteral("Wieder-2")};
    ASSERT_TRUE(AccountProtection::ChangeProtection(core, AccountProtection::kBound));
    EXPECT_EQ(FileType(), 0);
    EXPECT_EQ(NamesInFile(), QStringList{QStringLiteral("Unbenannt:")});
}

} // namespace

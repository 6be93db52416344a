// SPDX-License-Identifier: GPL-3.0-or-later
#include "AccountFixture.h"
#include "crypto/StringCipher.h"
#include "storage/AccountFileFormat.h"

// The one definition of the fixture's static generator pointer; it starts null here.
THVPasswordGenerator* AccountFileTest::generator = nullptr;

namespace {

const QString kSecurity = QStringLiteral("Security");

// For each file mode: save two accounts, check the written keys, their order and the file
// permissions, then load them back and compare.
TEST_F(AccountFileTest, SaveAndLoadInEveryMode)
{
    struct Row
    {
        const char* name;
        TAccountFileMode mode;
        int type;
        QStringList keys;
    } rows[] = {
        {"normal", TAccountFileMode::Normal, 0, {QStringLiteral("EncryptedMaster")}},
        {"portable_plain", TAccountFileMode::PortablePlain, 1, {}},
        {"portable_password",
         TAccountFileMode::PortablePassword,
         2,
         {QStringLiteral("EncryptedMaster"), QStringLiteral("Salt"), QStringLiteral("Checksum")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes the previous mode's file, so each row writes a new file instead of saving into
        // an existing one.
        QFile::remove(Live());
        port.passwords.clear();
        // The password-protected mode asks for passwords. Both queued answers must be used up by
        // the time the reload finishes (see the check at the end of the loop).
        if (row.type == 2)
            port.passwords = {QStringLiteral("neu$41"), QStringLiteral("neuA")};
        const auto accounts = TwoAccounts();
        MakeFile(row.mode)->SaveAccounts(-1, accounts);

        const TIniFile ini = ReadIni(Live());
        // `ReadSection` lists keys in file order, so this also fixes the order: Version, Type,
        // then the mode's key entries.
        EXPECT_EQ(ini.ReadSection(kSecurity),
                  QStringList({QStringLiteral("Version"), QStringLiteral("Type")}) + row.keys);
        EXPECT_EQ(ini.ReadInteger(kSecurity, QStringLiteral("Type"), -1), row.type);
        EXPECT_EQ(
            ini.ReadSection(QStringLiteral("Account_1")),
            QStringList({QStringLiteral("Name"), QStringLiteral("Server"), QStringLiteral("Pop3Port"),
                         QStringLiteral("SSLType"), QStringLiteral("AuthType"), QStringLiteral("Login"),
                         QStringLiteral("Password"), QStringLiteral("Interval"), QStringLiteral("MailProg"),
                         QStringLiteral("SoundFile"), QStringLiteral("Color"), QStringLiteral("Active")}));
        // The password is never stored as the plain value.
        EXPECT_NE(ini.ReadString(QStringLiteral("Account_1"), QStringLiteral("Password")),
                  QStringLiteral("Gehé1m"));
        // Account 2's empty login is still written as a key with an empty value.
        EXPECT_TRUE(ini.ValueExists(QStringLiteral("Account_2"), QStringLiteral("Login")));
        EXPECT_TRUE(ini.ReadString(QStringLiteral("Account_2"), QStringLiteral("Login")).isEmpty());
        // The live file is readable and writable by its owner only.
        EXPECT_EQ(Mode(Live()), 0600u);
        if (row.type == 2) {
            QByteArray salt =
                QByteArray::fromBase64(ini.ReadString(kSecurity, QStringLiteral("Salt")).toLatin1());
            // The salt decodes from base64 to exactly 20 bytes.
            EXPECT_EQ(salt.size(), 20);
        }

        TAccountFile::TAccountList loaded;
        auto reader = MakeFile(row.mode);
        std::vector<int> tabs;
        // Records each account number as it is loaded. Numbering starts at 1 and follows file
        // order.
        port.Hooks.accountLoaded = [&](int number, TAccount&) { tabs.push_back(number); };
        EXPECT_TRUE(reader->LoadAccounts(-1, loaded));
        EXPECT_EQ(reader->FailureCode(), 0);
        ASSERT_EQ(loaded.size(), 2u);
        EXPECT_EQ(tabs, std::vector<int>({1, 2}));
        ExpectSameAccount(*loaded[0], *accounts[0]);
        ExpectSameAccount(*loaded[1], *accounts[1]);
        EXPECT_TRUE(port.passwords.empty()); // "neu$41" set the password, "neuA" is the same bytes
    }
}

TEST_F(AccountFileTest, MissingValuesTakeDefaultsAndAGapEndsTheList)
{
    const QByteArray key = Keys().PortableKey;
    // The hand-written file has an invalid SSLType, an empty AuthType, a login encrypted with the
    // portable key and an undecodable password. It announces three accounts, but Account_2 is
    // missing, so loading stops after Account_1.
    const QByteArray text = "[Security]\nVersion=300\nType=1\n[Base]\nNumAccounts=3\n"
                            "[Account_1]\nServer=pop.example.org\nSSLType=abc\nAuthType=\nLogin=" +
                            EncryptString("anna", key).toLatin1() +
                            "\nPassword=kaputt!\n"
                            "[Account_3]\nName=Drei\n[Foreign]\nKeep=1\n";
    dir.Write(QStringLiteral("Pravon.acc"), text);
    auto file = MakeFile(TAccountFileMode::PortablePlain);
    TAccountFile::TAccountList accounts;
    ASSERT_TRUE(file->LoadAccounts(-1, accounts));
    ASSERT_EQ(accounts.size(), 1u);
    const TAccount& a = *accounts[0];
    // Missing values take their defaults: the fixed placeholder name, port 110, interval 10,
    // enabled, no TLS and user/password login.
    EXPECT_EQ(a.AccountName, QStringLiteral("Unbenannt"));
    EXPECT_EQ(a.Pop3Port, QStringLiteral("110"));
    EXPECT_EQ(a.Interval, 10);
    EXPECT_TRUE(a.Enabled);
    EXPECT_EQ(a.SSLType, TSslType::None);
    EXPECT_EQ(a.AuthType, TAuthType::UserPass);
    EXPECT_EQ(a.Login, QStringLiteral("anna"));
    EXPECT_TRUE(a.Password.isEmpty()); // a damaged value reads empty, loading goes on

    // Saving writes the count as 1, drops Account_3, keeps the unrelated section and leaves no
    // temporary or safety file behind.
    file->SaveAccounts(-1, accounts);
    const TIniFile ini = ReadIni(Live());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Base"), QStringLiteral("NumAccounts"), 0), 1);
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Account_3"))); // stale credentials go
    EXPECT_EQ(ini.ReadString(QStringLiteral("Foreign"), QStringLiteral("Keep")), QStringLiteral("1"));
    EXPECT_FALSE(QFile::exists(file->TemporaryFile()));
    EXPECT_FALSE(QFile::exists(file->SafetyFile()));
}

TEST_F(AccountFileTest, SavingIntoAnExistingFileKeepsKeysAndForeignLines)
{
    auto accounts = TwoAccounts();
    MakeFile()->SaveAccounts(-1, accounts);
    TIniFile ini = ReadIni(Live());
    const QString master = ini.ReadString(kSecurity, QStringLiteral("EncryptedMaster"));
    // Extra keys are added by hand to the Security section and to an account section, to see
    // whether a later save keeps them.
    ini.WriteString(kSecurity, QStringLiteral("Extra"), QStringLiteral("x"));
    ini.WriteString(QStringLiteral("Account_2"), QStringLiteral("Custom"), QStringLiteral("y"));
    ASSERT_TRUE(ini.Save());

    auto file = MakeFile();
    TAccountFile::TAccountList loaded;
    ASSERT_TRUE(file->LoadAccounts(-1, loaded));
    loaded[1]->Password = QStringLiteral("neu");
    loaded[0]->AccountName = QStringLiteral("nicht gespeichert");
    // Only account 2 is written. Account 1's changed name stays in memory only.
    file->SaveAccounts(2, loaded);

    const TIniFile after = ReadIni(Live());
    EXPECT_EQ(after.ReadString(kSecurity, QStringLiteral("EncryptedMaster")), master);
    EXPECT_EQ(after.ReadString(kSecurity, QStringLiteral("Extra")), QStringLiteral("x"));
    EXPECT_EQ(after.ReadString(QStringLiteral("Account_2"), QStringLiteral("Custom")), QStringLiteral("y"));
    EXPECT_EQ(after.ReadString(QStringLiteral("Account_1"), QStringLiteral("Name")),
              QStringLiteral("Privat"));

    // Reloading one account restores what the file holds.
    loaded[0]->AccountName = QStringLiteral("verworfen");
    // Reloads account 1 alone into the existing list, replacing the unsaved name with the file's
    // value.
    EXPECT_TRUE(file->LoadAccounts(1, loaded));
    EXPECT_EQ(loaded[0]->AccountName, QStringLiteral("Privat"));
    // There is no account 3, so this load fails.
    EXPECT_FALSE(file->LoadAccounts(3, loaded));
    TAccountFile::TAccountList again;
    ASSERT_TRUE(MakeFile()->LoadAccounts(-1, again));
    EXPECT_EQ(again[1]->Password, QStringLiteral("neu"));
}

TEST_F(AccountFileTest, MasterPasswordAttempts)
{
    // The protected file is created with this single password.
    port.passwords = {QStringLiteral("richtig")};
    MakeFile(TAccountFileMode::PortablePassword)->SaveAccounts(-1, TwoAccounts());

    struct Row
    {
        const char* name;
        std::deque<QString> typed;
        bool loaded;
        int code;
        int prompts;
    } rows[] = {
        {"right_first", {QStringLiteral("richtig")}, true, 0, 1},
        {"right_on_third", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("richtig")}, true, 0, 3},
        {"wrong_three_times", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, false, 10, 3},
        {"cancelled_second", {QStringLiteral("a")}, false, 8, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        port.log.clear();
        port.dialogs.clear();
        port.passwords = row.typed;
        TAccountFile::TAccountList accounts;
        // Requesting Normal mode does not matter: the type stored in the file selects the password
        // path.
        auto file = MakeFile(TAccountFileMode::Normal); // the file's type decides, not the mode
        EXPECT_EQ(file->LoadAccounts(-1, accounts), row.loaded);
        EXPECT_EQ(file->FailureCode(), row.code);
        // Counts the prompts by their common prefix. Three wrong answers end with code 10, and a
        // cancel ends with code 8.
        EXPECT_EQ(port.Matching(QStringLiteral("password: Pravon Passwort: ")).size(), row.prompts);
        EXPECT_TRUE(port.Saw(QStringLiteral("password: Pravon Passwort: Versuch: 1 Pravon")));
        if (row.prompts > 1) {
            // From the second attempt on, the attempt number is wrapped in blink markup.
            EXPECT_TRUE(port.Saw(QStringLiteral("<BLINK> Versuch: 2 </BLINK>")));
        }
        // Only after three failures is a single closing dialog shown.
        if (row.code == 10) {
            ASSERT_EQ(port.dialogs.size(), 1u);
            EXPECT_EQ(port.dialogs[0].Message,
                      QStringLiteral("Sie haben das Passwort mehrfach falsch eingegeben!"
                                     "<br><br>Halvenstor Pravon wird beendet."));
        } else {
            EXPECT_TRUE(port.dialogs.empty());
        }
        // The master key is held only after a successful load.
        EXPECT_EQ(file->HasMasterKey(), row.loaded);
    }
}

// Files that cannot be used end loading with a failure code and exactly one dialog under the error
// title. A different program name or an unknown type or version gives code 12; a password file
// without its master key gives code 11, with an extra sentence before the common text.
TEST_F(AccountFileTest, UnusableFilesEndStartUpWithTheirCode)
{
    MakeFile()->SaveAccounts(-1, TwoAccounts());
    const QByteArray normalFile = dir.Read(QStringLiteral("Pravon.acc"));
    const QString invalid =
        QStringLiteral("Die Datei %1 ist ungültig! Bitte beenden Sie Pravon, löschen die Datei "
                       "und starten anschließend Pravon wieder neu!")
            .arg(Live());
    struct Row
    {
        const char* name;
        QByteArray content;
        QString program;
        int code;
        QString messageEnd;
    } rows[] = {
        {"renamed_program", normalFile, QStringLiteral("Pravon2"), 12, QStringLiteral("<br><br>") + invalid},
        {"password_keys_incomplete", "[Security]\nVersion=300\nType=2\nSalt=AAAA\nChecksum=AAAA\n",
         QStringLiteral("Pravon"), 11,
         QStringLiteral(
             "Die Account Datei enthält nicht alle erforderlichen Schlüsselinformationen!<br><br>") +
             invalid},
        {"unknown_type", "[Security]\nVersion=300\nType=7\n[Base]\nNumAccounts=0\n", QStringLiteral("Pravon"),
         12, invalid},
        {"other_version", "[Security]\nVersion=200\nType=1\n", QStringLiteral("Pravon"), 12, invalid},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        port.dialogs.clear();
        dir.Write(QStringLiteral("Pravon.acc"), row.content);
        TAccountFile::TAccountList accounts;
        auto file = MakeFile(TAccountFileMode::Normal, row.program);
        EXPECT_FALSE(file->LoadAccounts(-1, accounts));
        EXPECT_EQ(file->FailureCode(), row.code);
        ASSERT_EQ(port.dialogs.size(), 1u);
        EXPECT_TRUE(port.dialogs[0].Message.endsWith(row.messageEnd))
            << port.dialogs[0].Message.toStdString();
        EXPECT_EQ(port.dialogs[0].Title, QStringLiteral("Halvenstor Pravon - Fehler"));
    }
}

// A live file marked as type 3 is read like type 1, and the password decrypts to the saved value.
TEST_F(AccountFileTest, TypeThreeLiveFileReadsLikeTypeOne)
{
    MakeFile(TAccountFileMode::PortablePlain)->SaveAccounts(-1, TwoAccounts());
    TIniFile ini = ReadIni(Live());
    ini.WriteInteger(kSecurity, QStringLiteral("Type"), 3);
    ASSERT_TRUE(ini.Save());
    TAccountFile::TAccountList accounts;
    ASSERT_TRUE(MakeFile()->LoadAccounts(-1, accounts));
    EXPECT_EQ(accounts[0]->Password, QStringLiteral("Gehé1m"));
}

// A missing file loads nothing, with code 0 and no dialog, so a first start is not treated as an
// error.
TEST_F(AccountFileTest, MissingFileLoadsNothing)
{
    TAccountFile::TAccountList accounts;
    auto file = MakeFile();
    EXPECT_FALSE(file->LoadAccounts(-1, accounts));
    EXPECT_EQ(file->FailureCode(), 0);
    EXPECT_TRUE(port.dialogs.empty());
}

TEST_F(AccountFileTest, NewPasswordFileCancelledWritesNothing)
{
    // With no queued answer, the new-password prompt is cancelled and no file is written.
    port.passwords.clear();
    MakeFile(TAccountFileMode::PortablePassword)->SaveAccounts(-1, TwoAccounts());
    EXPECT_FALSE(QFile::exists(Live()));
    EXPECT_TRUE(port.Saw(QStringLiteral("password: Passwort Schutz")));
}

TEST_F(AccountFileTest, OldFormatLiveFileIsConvertedOnFirstSave)
{
    // An older file with no Security section. Its values are still read, including a password in
    // an older encoded form.
    dir.Write(QStringLiteral("Pravon.acc"),
              "[Base]\nNumAccounts=1\n[Account_1]\nName=Alt\nLogin=anna\nPassword=A57536D61A87E8B8D61C\n");
    auto file = MakeFile();
    TAccountFile::TAccountList accounts;
    ASSERT_TRUE(file->LoadAccounts(-1, accounts));
    EXPECT_EQ(accounts[0]->Login, QStringLiteral("anna"));
    EXPECT_EQ(accounts[0]->Password, QStringLiteral("Geheim!!ab"));

    // The first save turns it into a type 0 file whose login is no longer stored as plain text; a
    // fresh load still gives the same values.
    file->SaveAccounts(1, accounts);
    const TIniFile ini = ReadIni(Live());
    EXPECT_EQ(ini.ReadInteger(kSecurity, QStringLiteral("Type"), -1), 0);
    EXPECT_NE(ini.ReadString(QStringLiteral("Account_1"), QStringLiteral("Login")), QStringLiteral("anna"));
    TAccountFile::TAccountList again;
    ASSERT_TRUE(MakeFile()->LoadAccounts(-1, again));
    EXPECT_EQ(again[0]->Login, QStringLiteral("anna"));
    EXPECT_EQ(again[0]->Password, QStringLiteral("Geheim!!ab"));
}

TEST_F(AccountFileTest, InterruptedSaveLeavesOldOrNewFile)
{
    // A copy that stops after `cut` bytes and reports claimSuccess: the failing device of the swap.
    qsizetype cut = 0;
    bool claimSuccess = true;
    TAccountFileSettings settings = Settings();
    settings.Replace.copyFile = [&](const QString& source, const QString& destination) {
        QFile in(source);
        QFile out(destination);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        // The source permissions are copied, so the 0600 check below holds even after a partial
        // copy.
        out.setPermissions(in.permissions());
        const QByteArray content = in.readAll();
        out.write(content.left(cut));
        return claimSuccess;
    };
    TAccountFile file(port, *generator, settings);
    auto accounts = TwoAccounts();
    // 1 << 20 is 1048576 bytes, far more than the file, so `left()` copies all of it.
    cut = 1 << 20;
    file.SaveAccounts(-1, accounts);
    const QByteArray before = dir.Read(QStringLiteral("Pravon.acc"));
    ASSERT_FALSE(before.isEmpty());
    // A longer password makes the new file differ from `before` in both content and size.
    accounts[0]->Password = QStringLiteral("ein viel längeres neues Passwort");

    struct Row
    {
        const char* name;
        qsizetype cut;
        bool claimSuccess;
        bool replaced;
    } rows[] = {
        {"nothing_written", 0, false, false},
        {"one_byte", 1, false, false},
        {"half_claimed_success", before.size() / 2, true, false},
        {"all_but_last_byte_claimed_success", -1, true, false},
        {"complete_but_failed", 1 << 20, false, false},
        {"complete", 1 << 20, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        port.dialogs.clear();
        dir.Write(QStringLiteral("Pravon.acc"), before);
        cut = row.cut;
        // The measuring save below must succeed, so success is forced here before the row's own
        // setting is applied.
        claimSuccess = true;
        // For the "all but last byte" row, a full save first gives the new file's size, and the
        // cut is set one byte short. The live file is then restored to `before`.
        if (row.cut < 0) {
            cut = 1 << 20;
            file.SaveAccounts(-1, accounts); // learn the new size
            cut = dir.Read(QStringLiteral("Pravon.acc")).size() - 1;
            dir.Write(QStringLiteral("Pravon.acc"), before);
        }
        claimSuccess = row.claimSuccess;
        port.dialogs.clear();
        file.SaveAccounts(-1, accounts);
        // Whatever happened, no temporary or safety file remains, the permissions stay 0600 and
        // the file still loads.
        EXPECT_FALSE(QFile::exists(file.TemporaryFile()));
        EXPECT_FALSE(QFile::exists(file.SafetyFile()));
        EXPECT_EQ(Mode(Live()), 0600u);
        TAccountFile::TAccountList loaded;
        ASSERT_TRUE(MakeFile()->LoadAccounts(-1, loaded));
        if (row.replaced) {
            EXPECT_TRUE(port.dialogs.empty());
            EXPECT_EQ(loaded[0]->Password, accounts[0]->Password);
        } else {
            // On failure, the live file is byte for byte the old one, and one dialog names the
            // temporary file.
            EXPECT_EQ(dir.Read(QStringLiteral("Pravon.acc")), before);
            ASSERT_EQ(port.dialogs.size(), 1u);
            EXPECT_EQ(port.dialogs[0].Message,
                      QStringLiteral("Die Kontodaten konnten nicht nach %1 gesichert werden!")
                          .arg(file.TemporaryFile()));
        }
    }
}

// Every damaged variant is refused as unreadable with the same single dialog, and the file is left
// exactly as it was.
TEST_F(AccountFileTest, DamagedFilesAreRefusedAndKeptAsTheyAre)
{
    MakeFile()->SaveAccounts(-1, TwoAccounts());
    const QByteArray whole = dir.Read(QStringLiteral("Pravon.acc"));
    const qsizetype base = whole.indexOf("[Base]");
    ASSERT_GT(base, 0);
    QByteArray garbage;
    for (int i = 0; i < 600; ++i)
        garbage += static_cast<char>((i * 167 + 13) % 256);
    struct Row
    {
        const char* name;
        QByteArray content;
    } rows[] = {
        {"empty", ""},
        {"blank_lines", "\r\n\r\n  \r\n"},
        {"cut_in_a_line", whole.left(whole.size() - 3)},
        {"cut_before_base", whole.left(base)},
        {"cut_after_base", whole.left(whole.indexOf('\n', base + 6) + 1)},
        {"garbage", garbage},
        {"garbage_text", "Das ist keine Kontodatei.\n"},
        {"header_without_num_accounts", "[Security]\nVersion=300\nType=1\n[Base]\n"},
        {"num_accounts_no_number", "[Security]\nVersion=300\nType=1\n[Base]\nNumAccounts=zwei\n"},
        {"num_accounts_negative", "[Base]\nNumAccounts=-1\n"},
        {"accounts_announced_none_there", "[Security]\nVersion=300\nType=1\n[Base]\nNumAccounts=2\n"},
    };
    const QString invalid =
        QStringLiteral("Die Datei %1 ist ungültig! Bitte beenden Sie Pravon, löschen die Datei "
                       "und starten anschließend Pravon wieder neu!")
            .arg(Live());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        port.dialogs.clear();
        dir.Write(QStringLiteral("Pravon.acc"), row.content);
        TAccountFile::TAccountList accounts;
        auto file = MakeFile(TAccountFileMode::PortablePlain);
        EXPECT_FALSE(file->LoadAccounts(-1, accounts));
        EXPECT_EQ(file->FailureCode(), AccountFileFailure::Unreadable);
        ASSERT_EQ(port.dialogs.size(), 1u);
        EXPECT_EQ(port.dialogs[0].Message, invalid);
        EXPECT_EQ(dir.Read(QStringLiteral("Pravon.acc")), row.content);
    }

    // The file as written, and one of the previous version without key information, still load.
    dir.Write(QStringLiteral("Pravon.acc"), whole);
    TAccountFile::TAccountList accounts;
    EXPECT_TRUE(MakeFile()->LoadAccounts(-1, accounts));
    // An older file with CRLF line endings and zero accounts loads no accounts, but that is not a
    // failure: the code stays None.
    dir.Write(QStringLiteral("Pravon.acc"), "[Base]\r\nNumAccounts=0\r\n");
    auto file = MakeFile();
    EXPECT_FALSE(file->LoadAccounts(-1, accounts));
    EXPECT_EQ(file->FailureCode(), AccountFileFailure::None);
}

TEST_F(AccountFileTest, AForgedLineInANameIsNeverSaved)
{
    auto file = MakeFile();
    auto accounts = TwoAccounts();
    file->SaveAccounts(-1, accounts);
    const QByteArray before = dir.Read(QStringLiteral("Pravon.acc"));
    port.dialogs.clear();
    // A name containing line breaks would add its own section and keys to the file.
    accounts[1]->AccountName = QStringLiteral("e\n[Base]\nNumAccounts=0");
    file->SaveAccounts(-1, accounts);
    // The save is refused as a whole: the file is unchanged, no temporary file remains, and the
    // dialog mentions the line break.
    EXPECT_EQ(dir.Read(QStringLiteral("Pravon.acc")), before);
    EXPECT_FALSE(QFile::exists(file->TemporaryFile()));
    ASSERT_EQ(port.dialogs.size(), 1u);
    EXPECT_TRUE(port.dialogs[0].Message.contains(QStringLiteral("Zeilenumbruch")))
        << port.dialogs[0].Message.toStdString();

    // A new file is not created either.
    QFile::remove(Live());
    // With no live file, the refused save creates no file either.
    MakeFile()->SaveAccounts(-1, accounts);
    EXPECT_FALSE(QFile::exists(Live()));
}

} // namespace

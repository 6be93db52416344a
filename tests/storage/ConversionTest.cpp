// SPDX-License-Identifier: GPL-3.0-or-later
#include "AccountFixture.h"
#include "platform/Directories.h"
#include "storage/AccountFileFormat.h"
#include "storage/AccountFileMigration.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Names the section whose Version and Type keys are checked after each conversion, and which
// WriteSource patches for types 3 and 4.
const QString kSecurity = QStringLiteral("Security");

// Writes a source file of the given type holding accounts in sections 1, 2 and 4 (NumAccounts 4).
class ConversionTest : public AccountFileTest
{
protected:
    // Type -1 writes a hand-made file with no Security section. Types 0 to 4 are saved through
    // TAccountFile: 0 in Normal mode, 2 and 4 in PortablePassword, 1 and 3 in PortablePlain. For 3
    // and 4 the Type key is then overwritten with the requested number.
    QString WriteSource(int type, const QString& password = QStringLiteral("alt"))
    {
        const QString path = dir.File(QStringLiteral("source.acc"));
        // Removing the old source first means the writer never starts from the previous call's
        // file, since every call reuses the name source.acc.
        QFile::remove(path);
        if (type < 0) {
            dir.Write(QStringLiteral("source.acc"),
                      "[Base]\nNumAccounts=4\n[Account_1]\nName=Eins\nLogin=eins\nPassword=A54209CF39A9F394\n"
                      "[Account_2]\nName=Zwei\n[Account_4]\nName=Vier\nLogin=vier\n");
            return path;
        }
        const TAccountFileMode mode = type == 0                ? TAccountFileMode::Normal
                                      : type == 2 || type == 4 ? TAccountFileMode::PortablePassword
                                                               : TAccountFileMode::PortablePlain;
        TAccountFileSettings settings = Settings(mode);
        settings.LiveFile = path;
        TAccountFile writer(port, *generator, settings);
        // Answers the password prompt that a PortablePassword save is expected to raise; in the
        // other modes the queued answer is left unused.
        port.passwords = {password};
        TAccountFile::TAccountList list;
        list.push_back(
            MakeAccount(QStringLiteral("Eins"), QStringLiteral("eins"), QStringLiteral("Geheim!!")));
        list.push_back(MakeAccount(QStringLiteral("Zwei"), QString(), QString()));
        list.push_back(MakeAccount(QStringLiteral("Drei"), QString(), QString()));
        list.push_back(MakeAccount(QStringLiteral("Vier"), QStringLiteral("vier"), QString()));
        // Four accounts are saved so that erasing Account_3 below leaves a gap. NumAccounts stays
        // 4 while only sections 1, 2 and 4 exist, and the conversion tests expect exactly three
        // accounts to come out.
        writer.SaveAccounts(-1, list);
        TIniFile ini = ReadIni(path);
        ini.EraseSection(QStringLiteral("Account_3"));
        // Only the Type value changes here. The body was written as a type 1 or 2 file, depending
        // on the mode chosen above.
        if (type == 3 || type == 4)
            ini.WriteInteger(kSecurity, QStringLiteral("Type"), type);
        EXPECT_TRUE(ini.Save());
        return path;
    }

    // Loads a converted target as the live file of the matching mode.
    TAccountFile::TAccountList LoadTarget(const QString& target, const QString& password = {})
    {
        // The reader always uses the Normal-mode settings. Targets of types 0 to 4 are all loaded
        // this way, so the test relies on the stored file, not the settings mode, deciding how it
        // is read.
        TAccountFileSettings settings = Settings();
        settings.LiveFile = target;
        TAccountFile reader(port, *generator, settings);
        // An empty password queues nothing, so a target that should need no password has no answer
        // waiting if it prompts anyway.
        if (!password.isEmpty())
            port.passwords = {password};
        TAccountFile::TAccountList list;
        EXPECT_TRUE(reader.LoadAccounts(-1, list));
        return list;
    }
};

// Six sources times five targets, minus the 0 to 0 pair, gives 29 conversions. Each rebuilds its
// source and removes the old target, so no case depends on the one before.
TEST_F(ConversionTest, EverySourceToEveryTarget)
{
    for (int sourceType : {-1, 0, 1, 2, 3, 4}) {
        for (int targetType : {0, 1, 2, 3, 4}) {
            // The 0 to 0 pair is left out because it hands the file on unchanged and reports
            // false, as RefusalsWriteNothing shows.
            if (sourceType == 0 && targetType == 0)
                continue;
            SCOPED_TRACE(testing::Message() << sourceType << " -> " << targetType);
            const QString source = WriteSource(sourceType);
            const QString target = dir.File(QStringLiteral("target.acc"));
            QFile::remove(target);
            // Clearing the queue means no prompt can be answered. Every password in the loop has
            // to come through the ConvertAccountFile arguments.
            port.passwords.clear();
            auto file = MakeFile();
            // Only types 2 and 4 carry a password. "alt" matches WriteSource's default, and "neu"
            // protects the target.
            const bool needsOld = sourceType == 2 || sourceType == 4;
            const bool needsNew = targetType == 2 || targetType == 4;
            ASSERT_TRUE(file->ConvertAccountFile(source, target, needsOld ? QByteArray("alt") : QByteArray(),
                                                 needsNew ? QByteArray("neu") : QByteArray(), false,
                                                 targetType));
            const TIniFile ini = ReadIni(target);
            // Whatever the source type, each target is expected to carry Version 300 and the
            // requested Type.
            EXPECT_EQ(ini.ReadInteger(kSecurity, QStringLiteral("Version"), 0), 300);
            EXPECT_EQ(ini.ReadInteger(kSecurity, QStringLiteral("Type"), -1), targetType);
            // The count is 3, not the source's 4, so the missing Account_3 is not carried over as
            // an account.
            EXPECT_EQ(ini.ReadInteger(QStringLiteral("Base"), QStringLiteral("NumAccounts"), 0), 3);
            // Every target is expected to be readable and writable by its owner only.
            EXPECT_EQ(Mode(target), 0600u);

            // The new password is queued only for targets of type 2 or 4, the same ones that
            // received "neu" above.
            const auto list = LoadTarget(target, needsNew ? QStringLiteral("neu") : QString());
            ASSERT_EQ(list.size(), 3u);
            // The order Eins, Zwei, Vier must survive, and the password of the first account must
            // decrypt to the text it was saved with.
            EXPECT_EQ(list[0]->AccountName, QStringLiteral("Eins"));
            EXPECT_EQ(list[0]->Login, QStringLiteral("eins"));
            EXPECT_EQ(list[0]->Password, QStringLiteral("Geheim!!"));
            EXPECT_EQ(list[1]->AccountName, QStringLiteral("Zwei"));
            EXPECT_EQ(list[2]->AccountName, QStringLiteral("Vier"));
            EXPECT_EQ(list[2]->Login, QStringLiteral("vier"));
        }
    }
}

// Both password arguments are empty and the flag is true, so both passwords come from prompts in
// queue order: "alt" answers the old one, then "neu" the new one.
TEST_F(ConversionTest, AsksForMissingPasswords)
{
    const QString source = WriteSource(2);
    const QString target = dir.File(QStringLiteral("target.acc"));
    port.log.clear();
    port.passwords = {QStringLiteral("alt"), QStringLiteral("neu")};
    ASSERT_TRUE(MakeFile()->ConvertAccountFile(source, target, {}, {}, true, 4));
    // The prompt texts show which question each queued answer was given to.
    EXPECT_TRUE(port.Saw(QStringLiteral("password: Pravon Passwort: Passwort für Kontodaten ALT")));
    EXPECT_TRUE(port.Saw(QStringLiteral("password: Passwort Schutz")));
    EXPECT_EQ(LoadTarget(target, QStringLiteral("neu")).size(), 3u);

    // Only the old password is queued, so the prompt for the new one gets no answer and counts as
    // cancelled.
    port.passwords = {QStringLiteral("alt")}; // the new password is cancelled
    QFile::remove(target);
    // A cancelled new password must end the conversion before any target file exists.
    EXPECT_FALSE(MakeFile()->ConvertAccountFile(source, target, {}, {}, true, 2));
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(ConversionTest, RefusalsWriteNothing)
{
    const QString source = WriteSource(2);
    const QString target = dir.File(QStringLiteral("target.acc"));
    auto file = MakeFile();

    port.dialogs.clear();
    // "falsch" does not match the source's "alt", so exactly one dialog with the wrong-password
    // message is expected.
    EXPECT_FALSE(file->ConvertAccountFile(source, target, "falsch", "neu", true, 2));
    ASSERT_EQ(port.dialogs.size(), 1u);
    EXPECT_EQ(port.dialogs[0].Message,
              QStringLiteral("Sie haben das Passwort falsch eingegeben!<br><br><b>Die "
                             "Umwandlung der Kontodaten kann nicht durchgeführt werden.</b>"));
    EXPECT_FALSE(QFile::exists(target));

    // With nothing queued, the prompt for the missing old password is cancelled.
    port.passwords.clear(); // old password prompt cancelled
    EXPECT_FALSE(file->ConvertAccountFile(source, target, {}, "neu", true, 2));
    // A missing source file is refused before anything is written.
    EXPECT_FALSE(file->ConvertAccountFile(dir.File(QStringLiteral("missing.acc")), target, {}, {}, true, 1));
    // Type 5 lies outside the types 0 to 4 used in the other tests and is refused.
    EXPECT_FALSE(file->ConvertAccountFile(source, target, "alt", {}, true, 5));
    EXPECT_FALSE(QFile::exists(target));

    // An existing target is only replaced after the warning is answered with "Yes".
    dir.Write(QStringLiteral("target.acc"), "[Foreign]\nx=1\n");
    port.dialogs.clear();
    // Answering No must keep the foreign target byte for byte.
    port.answers = {{TDialogResult::No, false}};
    EXPECT_FALSE(file->ConvertAccountFile(source, target, "alt", {}, false, 1));
    ASSERT_EQ(port.dialogs.size(), 1u);
    EXPECT_EQ(port.dialogs[0].Title, QStringLiteral("Halvenstor Pravon - Warnung"));
    EXPECT_TRUE(
        port.dialogs[0].Message.startsWith(QStringLiteral("Die Kontodatei im Zielverzeichnis existiert")));
    EXPECT_EQ(dir.Read(QStringLiteral("target.acc")), "[Foreign]\nx=1\n");
    // With Yes the foreign file is replaced, so its [Foreign] section is gone.
    port.answers = {{TDialogResult::Yes, false}};
    EXPECT_TRUE(file->ConvertAccountFile(source, target, "alt", {}, false, 1));
    EXPECT_FALSE(ReadIni(target).SectionExists(QStringLiteral("Foreign")));

    // Type 0 to type 0 hands the file on unchanged and reports false.
    const QString protectedSource = WriteSource(0);
    // A type-0 source to type 0 is expected to report false, yet the target afterwards equals the
    // source byte for byte.
    EXPECT_FALSE(file->ConvertAccountFile(protectedSource, target, {}, {}, true, 0));
    EXPECT_EQ(dir.Read(QStringLiteral("target.acc")), dir.Read(QStringLiteral("source.acc")));
}

TEST_F(ConversionTest, ProtectedSourceOfAnotherProgramFails)
{
    // The source is written under the program name "Pravon" and read by a file set up for
    // "Anders". The test expects that mismatch to be reported as an invalid file, with nothing
    // written.
    const QString source = WriteSource(0);
    port.dialogs.clear();
    auto renamed = MakeFile(TAccountFileMode::Normal, QStringLiteral("Anders"));
    EXPECT_FALSE(renamed->ConvertAccountFile(source, dir.File(QStringLiteral("t.acc")), {}, {}, true, 1));
    ASSERT_EQ(port.dialogs.size(), 1u);
    // The end of the message must name the source path, which is inserted through arg.
    EXPECT_TRUE(port.dialogs[0].Message.endsWith(
        QStringLiteral(
            "<br><br>Die Datei %1 ist ungültig!<br>Bitte beenden Sie Pravon, löschen die Datei und "
            "starten anschließend Pravon wieder neu!")
            .arg(source)));
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("t.acc"))));
}

// The old data folder holds a hand-written account file and a rul file, and the new data folder
// starts empty.
TEST_F(ConversionTest, MigrationImportsThePreviousVersionsFile)
{
    TDirectories dirs;
    dirs.DataDir = dir.File(QStringLiteral("HVPravon3/"));
    dirs.OldDataDir = dir.File(QStringLiteral("HVPravon/"));
    dirs.ProgramName = QStringLiteral("Pravon");
    QDir().mkpath(dirs.DataDir);
    dir.Write(QStringLiteral("HVPravon/Pravon.acc"),
              "[Base]\nNumAccounts=1\n[Account_1]\nName=Alt\nLogin=anna\nPassword=A54209CF39A9F394\n");
    dir.Write(QStringLiteral("HVPravon/Pravon.rul"), "x");

    TAccountFileSettings settings = Settings();
    settings.LiveFile = dirs.DataFile(QStringLiteral("Pravon.acc"));
    TAccountFile file(port, *generator, settings);
    // Answers the import question that migration is expected to ask.
    port.answers = {{TDialogResult::Yes, false}};
    const TAccountMigrationResult result = MigrateOldAccountFile(file, dirs, port);
    EXPECT_TRUE(result.Imported);
    // Besides importing, the result asks for the old files to be deleted. Both old files and the
    // temporary file must be gone afterwards.
    EXPECT_TRUE(result.DeleteOldFiles);
    EXPECT_TRUE(port.Saw(QStringLiteral("wurden <u>importiert</u>")));
    EXPECT_FALSE(QFile::exists(dirs.OldDataDir + QStringLiteral("Pravon.acc")));
    EXPECT_FALSE(QFile::exists(dirs.OldDataDir + QStringLiteral("Pravon.rul")));
    EXPECT_FALSE(QFile::exists(file.TemporaryFile()));

    TAccountFile::TAccountList list;
    ASSERT_TRUE(file.LoadAccounts(-1, list));
    EXPECT_EQ(list[0]->Login, QStringLiteral("anna"));
    EXPECT_EQ(list[0]->Password, QStringLiteral("Geheim!!"));
    // The imported file is stored as type 0, the Normal mode.
    EXPECT_EQ(ReadIni(settings.LiveFile).ReadInteger(kSecurity, QStringLiteral("Type"), -1), 0);

    // Nothing to migrate when the data folder already has its file.
    EXPECT_FALSE(MigrateOldAccountFile(file, dirs, port).Imported);
}

// The independent reader and writer in tests/storage/account_file_tool.py works from the file format
// alone (hashlib and the openssl command).
class IndependentToolTest : public ConversionTest
{
protected:
    // PRAVON_SOURCE_DIR is a string macro joined to the literal at compile time, so the script is
    // found in the source tree, not beside the test binary.
    QString Tool() const { return QStringLiteral(PRAVON_SOURCE_DIR "/tests/storage/account_file_tool.py"); }

    // Runs python3 with the script and the arguments and waits up to 120 s. A crash maps the exit
    // code to -1. Only standard output is returned, because the read command prints its JSON
    // result there.
    QByteArray Run(const QStringList& arguments, int* exitCode)
    {
        QProcess process;
        process.start(QStringLiteral("python3"), QStringList{Tool()} + arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return process.readAllStandardOutput();
    }
};

// Fails rather than skips when python3 is missing, so the cross-check cannot be silently left out.
TEST_F(IndependentToolTest, ForeignTypeTwoFileOpensOnlyWithItsPassword)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_FAIL() << "python3 is needed for the cross-check";
    // The second entry has only a name, so loading it shows the defaults the reader fills in, such
    // as port "110".
    const QString json =
        dir.Write(QStringLiteral("accounts.json"),
                  R"([{"Name":"Privat","Server":"pop.example.org","Pop3Port":"995","SSLType":1,
                                        "AuthType":2,"Login":"anna@example.org","Password":"Gehé1m$","Interval":15,
                                        "Active":0},{"Name":"Leer"}])");
    int exitCode = -1;
    // The tool writes a type-2 file with password "pässwort" straight into the live path, which
    // MakeFile then loads.
    Run({QStringLiteral("write"), Live(), QStringLiteral("pässwort"), QStringLiteral("2"), json}, &exitCode);
    ASSERT_EQ(exitCode, 0);

    port.passwords = {QStringLiteral("pässwort")};
    TAccountFile::TAccountList list;
    auto file = MakeFile();
    ASSERT_TRUE(file->LoadAccounts(-1, list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->Login, QStringLiteral("anna@example.org"));
    EXPECT_EQ(list[0]->Password, QStringLiteral("Gehé1m$"));
    // The JSON numbers SSLType 1 and AuthType 2 must come back as ImplicitTls and Sasl, and
    // "Active":0 as a disabled account.
    EXPECT_EQ(list[0]->SSLType, TSslType::ImplicitTls);
    EXPECT_EQ(list[0]->AuthType, TAuthType::Sasl);
    EXPECT_EQ(list[0]->Interval, 15);
    EXPECT_FALSE(list[0]->Enabled);
    EXPECT_EQ(list[1]->Pop3Port, QStringLiteral("110"));

    // Every queued answer is wrong, so however many of them the load uses, it must end with
    // WrongPassword.
    port.passwords = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    auto wrong = MakeFile();
    EXPECT_FALSE(wrong->LoadAccounts(-1, list));
    EXPECT_EQ(wrong->FailureCode(), AccountFileFailure::WrongPassword);
}

TEST_F(IndependentToolTest, TypeFourBackupOpensInTheIndependentReader)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_FAIL() << "python3 is needed for the cross-check";
    const QString source = WriteSource(0);
    const QString backup = dir.File(QStringLiteral("backup.acc"));
    // A type-0 source is turned into a type-4 backup under a non-ASCII password, so the tool has
    // to derive the key from the same bytes.
    ASSERT_TRUE(MakeFile()->ConvertAccountFile(source, backup, {}, "Sicherung€", true, 4));

    int exitCode = -1;
    const QByteArray output = Run({QStringLiteral("read"), backup, QStringLiteral("Sicherung€")}, &exitCode);
    ASSERT_EQ(exitCode, 0) << output.toStdString();
    const QJsonObject result = QJsonDocument::fromJson(output).object();
    EXPECT_EQ(result.value(QStringLiteral("Type")).toInt(), 4);
    // The tool reports the file's salt length, and 20 is expected.
    EXPECT_EQ(result.value(QStringLiteral("SaltLength")).toInt(), 20);
    const QJsonArray accounts = result.value(QStringLiteral("Accounts")).toArray();
    ASSERT_EQ(accounts.size(), 3);
    const QJsonObject first = accounts[0].toObject();
    EXPECT_EQ(first.value(QStringLiteral("Name")).toString(), QStringLiteral("Eins"));
    EXPECT_EQ(first.value(QStringLiteral("Login")).toString(), QStringLiteral("eins"));
    EXPECT_EQ(first.value(QStringLiteral("Password")).toString(), QStringLiteral("Geheim!!"));
    EXPECT_EQ(accounts[2].toObject().value(QStringLiteral("Name")).toString(), QStringLiteral("Vier"));

    // Exit code 2 is how the tool reports that a wrong password failed to open the file.
    Run({QStringLiteral("read"), backup, QStringLiteral("falsch")}, &exitCode);
    EXPECT_EQ(exitCode, 2);
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Startup.h"

#include "AccountFiles.h"
#include "FolderSnapshot.h"
#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "TempDir.h"
#include "app/ExitSaving.h"
#include "app/StartupInstance.h"
#include "classify/Classifier.h"
#include "core/PravonCore.h"
#include "crypto/THVPasswordGenerator.h"
#include "model/TAccount.h"
#include "storage/AccountFile.h"
#include "storage/IniFile.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// The shipped defaults in the source tree; Options() uses this as the program folder unless a test
// passes another.
const QString kShipped = QStringLiteral(PRAVON_SOURCE_DIR "/data");

// A data folder, a lock folder and a user key folder of their own for each test.
class StartupTest : public ::testing::Test
{
protected:
    TStartupOptions Options(const QString& programDir = kShipped) const
    {
        TStartupOptions options;
        options.DataDir = DataDir();
        options.ProgramDir = programDir;
        options.ProgramName = QStringLiteral("Pravon");
        // Points the account file's key file into the test's own folder, so the run reads and
        // writes no key outside it.
        options.adjustAccountFile = [this](TAccountFileSettings& settings) {
            settings.Protection.KeyFile = dir.File(QStringLiteral("config/Kalvo/user.key"));
        };
        // Timers stay off unless a test turns them on, as TheWindowsRunArmsTheCheckTimers does.
        options.ArmTimers = false;
        return options;
    }
    QString DataDir() const { return dir.File(QStringLiteral("data/")); }
    QString Data(const QString& name) const { return DataDir() + name; }

    // A password-protected account file (type 2) with one account, written by the program's own code.
    void WriteProtectedAccountFile(const QString& password)
    {
        QDir().mkpath(DataDir());
        TAccountFile::TAccountList accounts;
        accounts.push_back(std::make_unique<TAccount>());
        accounts.back()->AccountName = QStringLiteral("Privat");
        accounts.back()->Login = QStringLiteral("anna");
        accounts.back()->Password = QStringLiteral("pop-geheim");
        // The leading `::` calls the free function of the same name rather than this member.
        ASSERT_TRUE(::WriteProtectedAccountFile(Data(QStringLiteral("Pravon.acc")), password, accounts));
    }

    TTempDir dir;
    TRecordingUiPort port;
};

} // namespace

TEST_F(StartupTest, FirstStartInstallsTheShippedDefaultsAndTheNextStartReadsTheUsersFiles)
{
    {
        TPravonCore core(port);
        // A fixed clock lets the Last Used marker be checked exactly.
        core.Clock = [] { return QDateTime(QDate(2026, 12, 15), QTime(9, 0)); };
        TInstanceLock lock(dir.File(QStringLiteral("run")));
        ASSERT_EQ(RunStartup(core, Options(), lock), TStartupResult::Ok);
        EXPECT_TRUE(core.FFirstStart);
        EXPECT_TRUE(core.FStartupComplete);
        EXPECT_FALSE(core.FRules.empty());
        // On a first start the shipped rules, signatures and blocklist servers are loaded, and the
        // Macros and MailDB folders are made.
        EXPECT_GT(core.Classifier().FSignatures.Count(), 0);
        EXPECT_FALSE(core.Options.BlocklistServers.isEmpty());
        EXPECT_TRUE(QFileInfo(Data(QStringLiteral("Macros"))).isDir());
        EXPECT_TRUE(QFileInfo(Data(QStringLiteral("MailDB"))).isDir());
        // The shipped rules and signatures became the user's files.
        EXPECT_TRUE(QFile::exists(Data(QStringLiteral("Pravon.rul"))));
        QFile def(Data(QStringLiteral("Dangerous.def")));
        ASSERT_TRUE(def.open(QIODevice::ReadOnly));
        QFile original(kShipped + QStringLiteral("/Redistribute.def"));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        // The user's Dangerous.def must equal the shipped Redistribute.def, apart from whitespace
        // at either end.
        EXPECT_EQ(def.readAll().trimmed(), original.readAll().trimmed());
        // The markers reached the disk at start.
        TIniFile ini(Data(QStringLiteral("Pravon.ini")));
        ASSERT_TRUE(ini.Load());
        // Crash is already set on disk while the run goes on, and FirstStart is already cleared,
        // so the next start is not a first start.
        EXPECT_TRUE(ini.ReadBool(QStringLiteral("Access"), QStringLiteral("Crash"), false));
        EXPECT_EQ(ini.ReadString(QStringLiteral("Access"), QStringLiteral("Last Used")),
                  QStringLiteral("15.12.2026 09:00:00"));
        EXPECT_FALSE(ini.ReadBool(QStringLiteral("General"), QStringLiteral("FirstStart"), true));
        // Closing the block destroys the first core and its lock, which leaves the data folder
        // free for the second run.
        SaveOnExit(core);
    }
    // The user's rules file wins from now on.
    QFile rules(Data(QStringLiteral("Pravon.rul")));
    ASSERT_TRUE(rules.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A rules file with one active rule of the user's own; the second start must load just this
    // rule, not the shipped ones.
    rules.write("[Options]\r\nAnzRegeln=1\r\n[Regeln1]\r\nName=Eigene Regel\r\nAktiv=1\r\n");
    rules.close();
    TPravonCore core(port);
    TInstanceLock lock(dir.File(QStringLiteral("run")));
    ASSERT_EQ(RunStartup(core, Options(), lock), TStartupResult::Ok);
    EXPECT_FALSE(core.FFirstStart);
    ASSERT_EQ(core.FRules.size(), 1u);
    EXPECT_EQ(core.FRules.front().Name, QStringLiteral("Eigene Regel"));
    SaveOnExit(core);
}

TEST_F(StartupTest, FirstStartWithoutShippedSignaturesLeavesTheSignatureFileAlone)
{
    TTempDir program;
    // The program folder holds only base rules and blocklist servers, without shipped signatures.
    // So no Dangerous.def is made and the signature count stays 0.
    QFile::copy(kShipped + QStringLiteral("/BaseRules.rul"), program.File(QStringLiteral("BaseRules.rul")));
    QFile::copy(kShipped + QStringLiteral("/BaseServ.bls"), program.File(QStringLiteral("BaseServ.bls")));
    TPravonCore core(port);
    TInstanceLock lock(dir.File(QStringLiteral("run")));
    ASSERT_EQ(RunStartup(core, Options(program.Path()), lock), TStartupResult::Ok);
    EXPECT_FALSE(core.FRules.empty());
    EXPECT_FALSE(QFile::exists(Data(QStringLiteral("Dangerous.def"))));
    EXPECT_EQ(core.Classifier().FSignatures.Count(), 0);
}

TEST_F(StartupTest, AccountFileThatCannotBeOpenedEndsTheRunWithoutWritingAnything)
{
    struct Case
    {
        const char* name;
        std::vector<QString> answers;
        int failure;
        const char* message; // empty: no message
    };
    const Case cases[] = {
        {"three wrong passwords",
         {QStringLiteral("falsch1"), QStringLiteral("falsch2"), QStringLiteral("falsch3")},
         AccountFileFailure::WrongPassword,
         "Sie haben das Passwort mehrfach falsch eingegeben!"},
        {"prompt cancelled", {QStringLiteral("falsch1")}, AccountFileFailure::PasswordCancelled, ""},
    };
    // The password is "richtig"; every answer in the cases below is wrong.
    WriteProtectedAccountFile(QStringLiteral("richtig"));
    // One earlier run left its settings and lists behind.
    {
        TPravonCore core(port);
        TInstanceLock lock(dir.File(QStringLiteral("run")));
        port.passwords = {QStringLiteral("richtig")};
        // A run with the right password leaves settings, lists and the account file behind, so the
        // snapshots below compare a folder that is not empty.
        ASSERT_EQ(RunStartup(core, Options(), lock), TStartupResult::Ok);
        core.Classifier().Lists.FFriends.Add(QStringLiteral("freund@example.org"));
        SaveOnExit(core);
    }
    for (const Case& c : cases) {
        // Taken before each case; after the failed start and SaveOnExit the folder must be
        // unchanged, file by file.
        const QStringList before = FolderSnapshot(DataDir());
        TRecordingUiPort casePort;
        // The first case gives three wrong answers and expects WrongPassword. The second gives
        // only one and expects PasswordCancelled.
        casePort.passwords = std::deque<QString>(c.answers.begin(), c.answers.end());
        TPravonCore core(casePort);
        TInstanceLock lock(dir.File(QStringLiteral("run")));
        EXPECT_EQ(RunStartup(core, Options(), lock), TStartupResult::AccountFileFailed) << c.name;
        EXPECT_EQ(core.FAccountFile->FailureCode(), c.failure) << c.name;
        EXPECT_TRUE(core.FAbort) << c.name;
        // The run learned and changed lists before it ended; still nothing reaches the disk.
        core.Classifier().Lists.FFriends.Add(QStringLiteral("neu@example.org"));
        SaveOnExit(core);
        EXPECT_EQ(FolderSnapshot(DataDir()), before) << c.name;
        if (*c.message)
            EXPECT_TRUE(casePort.Saw(QString::fromUtf8(c.message))) << c.name;
        else
            EXPECT_TRUE(casePort.Matching(QStringLiteral("dialog")).isEmpty()) << c.name;
    }
}

TEST_F(StartupTest, RightPasswordOnTheThirdAttemptOpensTheAccounts)
{
    WriteProtectedAccountFile(QStringLiteral("richtig"));
    // The third answer is right, so the accounts open after three logged prompts.
    port.passwords = {QStringLiteral("falsch"), QStringLiteral("auch falsch"), QStringLiteral("richtig")};
    TPravonCore core(port);
    TInstanceLock lock(dir.File(QStringLiteral("run")));
    ASSERT_EQ(RunStartup(core, Options(), lock), TStartupResult::Ok);
    ASSERT_EQ(core.AccountCount(), 1);
    EXPECT_EQ(core.AccountByNumber(1)->Password, QStringLiteral("pop-geheim"));
    EXPECT_EQ(port.Matching(QStringLiteral("password:")).size(), 3);
}

TEST_F(StartupTest, CommandsWithoutAccountsNeverAskForTheMasterPassword)
{
    WriteProtectedAccountFile(QStringLiteral("richtig"));
    TStartupOptions options = Options();
    // With LoadAccounts off no prompt is shown and no account is loaded, but the rules still are.
    options.LoadAccounts = false;
    TPravonCore core(port);
    TInstanceLock lock(dir.File(QStringLiteral("run")));
    ASSERT_EQ(RunStartup(core, options, lock), TStartupResult::Ok);
    EXPECT_TRUE(port.Matching(QStringLiteral("password:")).isEmpty());
    EXPECT_EQ(core.AccountCount(), 0);
    EXPECT_FALSE(core.FRules.empty());
}

TEST_F(StartupTest, ReadOnlyStartWritesNothingButLoadsTheDefaults)
{
    QDir().mkpath(DataDir());
    TStartupOptions options = Options();
    // The data folder is made beforehand and must still be empty at the end. Rules and signatures
    // still load from the shipped defaults.
    options.ReadOnly = true;
    TPravonCore core(port);
    TInstanceLock lock(dir.File(QStringLiteral("run")));
    ASSERT_EQ(RunStartup(core, options, lock), TStartupResult::Ok);
    EXPECT_FALSE(core.FRules.empty());
    EXPECT_GT(core.Classifier().FSignatures.Count(), 0);
    core.FAbort = true;
    SaveOnExit(core);
    EXPECT_TRUE(FolderSnapshot(DataDir()).isEmpty())
        << FolderSnapshot(DataDir()).join(QLatin1Char('\n')).toStdString();
}

TEST_F(StartupTest, SecondRunOnTheSameDataFolderTouchesNothing)
{
    TPravonCore first(port);
    TInstanceLock firstLock(dir.File(QStringLiteral("run")));
    ASSERT_EQ(RunStartup(first, Options(), firstLock), TStartupResult::Ok);
    // The snapshot is taken while the first run still holds the lock.
    const QStringList before = FolderSnapshot(DataDir());

    // Another spelling of the same folder meets the same lock.
    TStartupOptions options = Options();
    // "data/../data" spells the same folder a second way; it must still meet the first run's lock.
    options.DataDir = dir.File(QStringLiteral("data/../data"));
    TRecordingUiPort secondPort;
    TPravonCore second(secondPort);
    TInstanceLock secondLock(dir.File(QStringLiteral("run")));
    EXPECT_EQ(RunStartup(second, options, secondLock), TStartupResult::AlreadyRunning);
    // SaveOnExit on the refused core must change nothing on disk.
    SaveOnExit(second);
    EXPECT_EQ(FolderSnapshot(DataDir()), before);

    // A different data folder runs beside it.
    TStartupOptions other = Options();
    // A separate data folder has a lock of its own, so this run starts while the first still holds
    // its lock.
    other.DataDir = dir.File(QStringLiteral("other"));
    TPravonCore third(secondPort);
    TInstanceLock thirdLock(dir.File(QStringLiteral("run")));
    EXPECT_EQ(RunStartup(third, other, thirdLock), TStartupResult::Ok);
}

TEST_F(StartupTest, OldLocalCopiesArePurged)
{
    // Relative to the fixed clock, the first name lies before the five-day cut and the second
    // exactly on it. The third name has no date form.
    dir.Write(QStringLiteral("data/MailDB/261209235959000.eml"), "alt");
    dir.Write(QStringLiteral("data/MailDB/261210000000000.eml"), "grenze");
    dir.Write(QStringLiteral("data/MailDB/kein-datum.eml"), "fremd");
    TPravonCore core(port);
    core.Clock = [] { return QDateTime(QDate(2026, 12, 15), QTime(9, 0)); };
    TInstanceLock lock(dir.File(QStringLiteral("run")));
    ASSERT_EQ(RunStartup(core, Options(), lock), TStartupResult::Ok);
    // Five days ("OldMailsDelete" default): copies from before 10 December go.
    EXPECT_FALSE(QFile::exists(Data(QStringLiteral("MailDB/261209235959000.eml"))));
    EXPECT_TRUE(QFile::exists(Data(QStringLiteral("MailDB/261210000000000.eml"))));
    EXPECT_TRUE(QFile::exists(Data(QStringLiteral("MailDB/kein-datum.eml"))));
}

TEST_F(StartupTest, TheWindowsRunArmsTheCheckTimers)
{
    {
        QDir().mkpath(DataDir());
        THVPasswordGenerator generator;
        TAccountFileSettings settings;
        settings.LiveFile = Data(QStringLiteral("Pravon.acc"));
        // Uses the same key file setting that RunStartup will get, so the saved file can be opened
        // there.
        Options().adjustAccountFile(settings);
        settings.Protection.ProgramFileName =
            QStringLiteral("Pravon"); // the key is bound to the program's name
        TAccountFile file(port, generator, settings);
        TAccountFile::TAccountList accounts;
        for (const bool enabled : {true, false}) {
            accounts.push_back(std::make_unique<TAccount>());
            accounts.back()->AccountName = enabled ? QStringLiteral("aktiv") : QStringLiteral("ruht");
            accounts.back()->Interval = 7;
            accounts.back()->Enabled = enabled;
        }
        // Writes both accounts, each with an interval of 7; only the first is enabled.
        file.SaveAccounts(-1, accounts);
    }
    // Turns off the global check and the check at program start, so only the per-account timers
    // can be armed.
    dir.Write(QStringLiteral("data/Pravon.ini"), "[Options]\r\nCheckGlobal=0\r\nCheckOnProgramStart=0\r\n");
    TStartupOptions options = Options();
    options.ArmTimers = true;
    TPravonCore core(port);
    TInstanceLock lock(dir.File(QStringLiteral("run")));
    ASSERT_EQ(RunStartup(core, options, lock), TStartupResult::Ok);
    ASSERT_EQ(core.AccountCount(), 2);
    EXPECT_TRUE(core.AccountByNumber(1)->Timer.isActive());
    // 7 minutes times 60000 gives 420000 ms. The disabled account's timer and the global timer
    // stay inactive.
    EXPECT_EQ(core.AccountByNumber(1)->Timer.interval(), 7 * 60000);
    EXPECT_FALSE(core.AccountByNumber(2)->Timer.isActive());
    EXPECT_FALSE(core.Check.GlobalTimer.isActive());
}

TEST_F(StartupTest, PortableCopyUsesTheFolderBesideItsProgramAndItsKindOfAccountFile)
{
    struct Case
    {
        const char* name;
        const char* trailer;
        TAccountFileMode mode;
    };
    // The bytes after "ELF" in the program file decide which kind of portable account file each
    // case expects.
    const Case cases[] = {
        {"with password", "AD198900", TAccountFileMode::PortablePassword},
        {"without password", "964E7E00", TAccountFileMode::PortablePlain},
    };
    // The old value is kept for restoring at the end. The folder it now points to is created empty
    // and checked to stay empty.
    const QByteArray oldAppData = qgetenv("PRAVON_APPDATA");
    qputenv("PRAVON_APPDATA", QFile::encodeName(dir.File(QStringLiteral("appdata"))));
    QDir().mkpath(dir.File(QStringLiteral("appdata")));
    for (const Case& c : cases) {
        TTempDir program;
        // The program folder gets the base rules, the blocklist servers and the key file from the
        // shipped defaults.
        for (const char* name : {"BaseRules.rul", "BaseServ.bls", "Pravon.keys"})
            QFile::copy(kShipped + QLatin1Char('/') + QLatin1String(name), program.File(QLatin1String(name)));
        TStartupOptions options = Options(program.Path());
        // With no data folder given, RunStartup takes the folder from the program file.
        options.DataDir.clear();
        options.ProgramFile = program.Write(QStringLiteral("Pravon"), "ELF" + QByteArray::fromHex(c.trailer));
        TPravonCore core(port);
        TInstanceLock lock(dir.File(QStringLiteral("run")));
        ASSERT_EQ(RunStartup(core, options, lock), TStartupResult::Ok) << c.name;
        EXPECT_TRUE(core.IsPortable()) << c.name;
        EXPECT_TRUE(core.Dirs.IsPortable) << c.name;
        EXPECT_EQ(core.FPortableEncrypted, c.mode == TAccountFileMode::PortablePassword) << c.name;
        EXPECT_EQ(core.Dirs.DataDir, program.File(QStringLiteral("HVPravon3/"))) << c.name;
        EXPECT_EQ(core.FAccountFile->Settings().Mode, c.mode) << c.name;
        SaveOnExit(core);
        // SaveOnExit wrote the settings into the folder beside the program.
        EXPECT_TRUE(program.Exists(QStringLiteral("HVPravon3/Pravon.ini"))) << c.name;
    }
    // The user's own data folder was never touched.
    EXPECT_TRUE(QDir(dir.File(QStringLiteral("appdata"))).isEmpty());
    qputenv("PRAVON_APPDATA", oldAppData);
}

TEST_F(StartupTest, PortableCopyThatCannotWriteBesideItselfEndsBeforeWritingAnything)
{
    TStartupOptions options = Options(QStringLiteral("/proc")); // no file can be made there, also as root
    // The trailer is the one the earlier table gives for a portable copy without password, so the
    // run needs to write beside the program in /proc.
    options.ProgramFile = dir.Write(QStringLiteral("Pravon"), "ELF" + QByteArray::fromHex("964E7E00"));
    TPravonCore core(port);
    TInstanceLock lock(dir.File(QStringLiteral("run")));
    EXPECT_EQ(RunStartup(core, options, lock), TStartupResult::ProgramFolderNotWritable);
    EXPECT_TRUE(port.Saw(QStringLiteral("Die mobile Version benötigt uneingeschränkte Zugriffsrechte")));
    // The run ends before anything is written: not even the data folder is created.
    EXPECT_FALSE(QFileInfo::exists(DataDir()));
}

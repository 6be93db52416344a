// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ExitSaving.h"

#include "PrintTo.h"
#include "SettingsFixture.h"
#include "storage/IniFile.h"

#include <QDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Counts write positions; at the chosen one the process dies on the spot, as if killed.
struct TCrashPoint
{
    // Write positions count from 1; the process dies when count reaches at.
    int at = 0; // 0: never
    int count = 0;
    void Tick()
    {
        // Nothing is counted until a position is set, so the parent never dies and its count stays
        // at 0.
        if (at > 0 && ++count == at)
            _exit(3);
    }
};

// A single global, so the fixture's hooks and the forked child share it; only the child sets a
// position, after the fork.
TCrashPoint gCrash;

// Each byte is written and flushed on its own, with a tick after the open and after every byte, so
// every partial length becomes a separate crash position, including an empty but existing file. A
// failed write or flush returns false.
bool WriteSlowly(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    gCrash.Tick();
    for (const char c : bytes) {
        if (file.write(&c, 1) != 1 || !file.flush())
            return false;
        gCrash.Tick();
    }
    return true;
}

// Each line is followed by CRLF; an empty list gives an empty array.
QByteArray Lines(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines)
        out += line.toUtf8() + "\r\n";
    return out;
}

// The contents before the exit; a check compares a file with these to tell whether the exit
// rewrote it.
const QByteArray kOldSettings =
    "[Access]\r\nLast Used=13.03.2026 08:00:00\r\nCrash=1\r\n[Options]\r\nInterval=7\r\n";
const QByteArray kOldFilter = "alt\r\n1\r\n0\r\n";
const QByteArray kOldFoes = "spam@alt.example\r\n";
const QByteArray kOldFriends = "freund@alt.example\r\n";

// A run that has loaded its settings, filter and lists and changed them.
struct TExitFixture : TSettingsFixture
{
    // Three words against one in the old table, so the filter counts as changed; the first word
    // repeats the old one.
    QStringList filterWords{QStringLiteral("alt"), QStringLiteral("neu"), QStringLiteral("wort")};
    QStringList foes{QStringLiteral("spam@neu.example"), QStringLiteral("werbung.example")};
    QStringList friends{QStringLiteral("freund@neu.example"), QStringLiteral("kollege@neu.example")};
    // Counters for how often the save and release hooks ran, checked by the cases to prove a step
    // was skipped or not repeated.
    int filterSaves = 0, listSaves = 0, releases = 0;
    bool brokenFoeWriter = false;

    // The old files must exist before the settings are opened and loaded; only then is the run
    // marked complete and changed, so the saved interval 11 differs from the stored 7. The queued
    // event and the added account let the tests see that the exit clears them.
    TExitFixture()
    {
        WriteOldFiles();
        EXPECT_TRUE(OpenSettingsFile(core));
        LoadSettings(core);
        core.FStartupComplete = true;
        core.Options.Interval = 11;
        core.EnqueueEvent({});
        core.AddAccount();

        TExitSaveHooks& h = core.ExitHooks;
        h.stopSpeech = [] { gCrash.Tick(); };
        h.filterWordCount = [this] { return static_cast<int>(filterWords.size()); };
        // The load-time count is 1 and the current count is 3; the "filter learned nothing" case
        // makes both 3 and expects no save.
        h.FilterWordsAtLoad = 1;
        // Each word becomes three lines, the word, 1 and 0, the old table's form; three words give
        // the nine lines expected after a normal exit.
        h.saveFilter = [this](const QString& path) {
            ++filterSaves;
            QByteArray table;
            for (const QString& word : std::as_const(filterWords))
                table += word.toUtf8() + "\r\n1\r\n0\r\n";
            return WriteSlowly(path, table);
        };
        h.FoeList.isEmpty = [this] { return foes.isEmpty(); };
        h.FoeList.saveToFile = [this](const QString& path) {
            ++listSaves;
            // With brokenFoeWriter set, the file is written empty although the list still has
            // entries.
            return WriteSlowly(path, brokenFoeWriter ? QByteArray() : Lines(foes));
        };
        h.FriendList.isEmpty = [this] { return friends.isEmpty(); };
        h.FriendList.saveToFile = [this](const QString& path) {
            ++listSaves;
            return WriteSlowly(path, Lines(friends));
        };
        h.releaseObjects = [this] {
            ++releases;
            gCrash.Tick();
        };
        // The tests place leftover Ind*.tmp helper files in this folder.
        h.TempFolder = dir.File(QStringLiteral("tmp"));
        // The copy also goes through WriteSlowly, so the copy steps of a swap add crash positions.
        h.ReplaceOptions.copyFile = [](const QString& source, const QString& destination) {
            QFile in(source);
            return in.open(QIODevice::ReadOnly) && WriteSlowly(destination, in.readAll());
        };
        // The call is recorded as "autostart 0" or "autostart 1", so a test can tell whether the
        // exit turned autostart off.
        core.SettingsHooks.setAutostart = [this](bool on) {
            calls.append(QStringLiteral("autostart %1").arg(on ? 1 : 0));
            gCrash.Tick();
            return true;
        };
    }

    void WriteOldFiles() const
    {
        // Removing the whole folder first also deletes helper files a killed child left behind, so
        // each round starts from the four old files only.
        QDir(core.Dirs.DataDir).removeRecursively();
        QDir().mkpath(core.Dirs.DataDir);
        dir.Write(QStringLiteral("HVPravon3/Pravon.ini"), kOldSettings);
        dir.Write(QStringLiteral("HVPravon3/Pravon.afi"), kOldFilter);
        dir.Write(QStringLiteral("HVPravon3/Pravon.blf"), kOldFoes);
        dir.Write(QStringLiteral("HVPravon3/Pravon.wlf"), kOldFriends);
    }

    QByteArray Data(const char* name) const
    {
        return dir.Read(QStringLiteral("HVPravon3/") + QLatin1String(name));
    }
    bool DataExists(const char* name) const
    {
        return dir.Exists(QStringLiteral("HVPravon3/") + QLatin1String(name));
    }
    // Files only, sorted by name, to compare with kDataFiles.
    QStringList DataFiles() const { return QDir(core.Dirs.DataDir).entryList(QDir::Files, QDir::Name); }
};

// Sorted by name in the same order that DataFiles returns.
const QStringList kDataFiles = {QStringLiteral("Pravon.afi"), QStringLiteral("Pravon.blf"),
                                QStringLiteral("Pravon.ini"), QStringLiteral("Pravon.wlf")};
} // namespace

TEST(SaveOnExit, NormalExitWritesEverythingAndLeavesNoHelperFiles)
{
    TExitFixture f;
    // Left behind by a run that died during a swap.
    f.dir.Write(QStringLiteral("HVPravon3/Pravon.tbf"), "half");
    f.dir.Write(QStringLiteral("HVPravon3/Pravon.dmy"), "half");
    // Ind12.tmp, IndAB.tmp and ind7.TMP are removed; Other.tmp lacks the prefix, Ind.tmp.bak does
    // not end in .tmp, IndFolder.tmp is a folder and IndLink.tmp is a link, so those four stay.
    f.dir.Write(QStringLiteral("tmp/Ind12.tmp"), "x");
    f.dir.Write(QStringLiteral("tmp/IndAB.tmp"), "x");
    f.dir.Write(QStringLiteral("tmp/Other.tmp"), "x");
    f.dir.Write(QStringLiteral("tmp/ind7.TMP"), "x"); // the name test ignores case
    f.dir.Write(QStringLiteral("tmp/Ind.tmp.bak"), "x");
    f.dir.Write(QStringLiteral("tmp/IndFolder.tmp/keep"), "x");
    // A link named like a helper file must survive, and the file it points to must survive with
    // it.
    ASSERT_TRUE(QFile::link(f.dir.File(QStringLiteral("tmp/Other.tmp")),
                            f.dir.File(QStringLiteral("tmp/IndLink.tmp"))));

    SaveOnExit(f.core);

    TIniFile settings(f.SettingsPath());
    ASSERT_TRUE(settings.Load());
    // The default is true, so a missing key also fails the check.
    EXPECT_FALSE(settings.ReadBool(QStringLiteral("Access"), QStringLiteral("Crash"), true));
    EXPECT_EQ(settings.ReadInteger(QStringLiteral("Options"), QStringLiteral("Interval"), 0), 11);
    EXPECT_EQ(f.Data("Pravon.afi"), QByteArray("alt\r\n1\r\n0\r\nneu\r\n1\r\n0\r\nwort\r\n1\r\n0\r\n"));
    EXPECT_EQ(f.Data("Pravon.blf"), QByteArray("spam@neu.example\r\nwerbung.example\r\n"));
    EXPECT_EQ(f.Data("Pravon.wlf"), QByteArray("freund@neu.example\r\nkollege@neu.example\r\n"));
    EXPECT_EQ(f.DataFiles(), kDataFiles);
    // QDir::System is needed for the link to be listed.
    EXPECT_EQ(QDir(f.dir.File(QStringLiteral("tmp")))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              (QStringList{QStringLiteral("Ind.tmp.bak"), QStringLiteral("IndFolder.tmp"),
                           QStringLiteral("IndLink.tmp"), QStringLiteral("Other.tmp")}));
    // Besides the files, the exit turns autostart off, releases the objects once, drops queued
    // events and accounts, and closes the settings file.
    EXPECT_TRUE(f.calls.contains(QStringLiteral("autostart 0")));
    EXPECT_EQ(f.releases, 1);
    EXPECT_TRUE(f.core.FMailEvents.empty());
    EXPECT_EQ(f.core.AccountCount(), 0);
    EXPECT_FALSE(f.core.FSettingsFile);
}

TEST(SaveOnExit, WhatIsWrittenDependsOnTheRunsState)
{
    // Each case runs on a fresh fixture, changes one thing, saves and checks; every case must
    // still end with exactly the four data files.
    const struct
    {
        const char* name;
        std::function<void(TExitFixture&)> arrange;
        std::function<void(TExitFixture&)> check;
    } cases[] = {
        {"filter learned nothing", [](TExitFixture& f) { f.core.ExitHooks.FilterWordsAtLoad = 3; },
         [](TExitFixture& f) {
             EXPECT_EQ(f.Data("Pravon.afi"), kOldFilter);
             EXPECT_EQ(f.filterSaves, 0);
         }},
        {"no filter file yet",
         [](TExitFixture& f) {
             // Without a table file and with zero words both before and after, the file is still
             // created, empty.
             QFile::remove(f.core.Dirs.DataFile(QStringLiteral("Pravon.afi")));
             f.filterWords.clear();
             f.core.ExitHooks.FilterWordsAtLoad = 0;
         },
         [](TExitFixture& f) {
             EXPECT_TRUE(f.DataExists("Pravon.afi"));
             EXPECT_EQ(f.Data("Pravon.afi"), QByteArray());
         }},
        {"foe list emptied", [](TExitFixture& f) { f.foes.clear(); },
         [](TExitFixture& f) {
             EXPECT_TRUE(f.DataExists("Pravon.blf"));
             EXPECT_EQ(f.Data("Pravon.blf"), QByteArray());
         }},
        {"foe list written empty although it has entries", [](TExitFixture& f) { f.brokenFoeWriter = true; },
         [](TExitFixture& f) {
             EXPECT_EQ(f.Data("Pravon.blf"), kOldFoes);
             EXPECT_EQ(f.Data("Pravon.wlf"), Lines(f.friends));
         }},
        {"no friend list file yet",
         [](TExitFixture& f) { QFile::remove(f.core.Dirs.DataFile(QStringLiteral("Pravon.wlf"))); },
         [](TExitFixture& f) { EXPECT_EQ(f.Data("Pravon.wlf"), Lines(f.friends)); }},
        {"a failing step leaves the others",
         [](TExitFixture& f) {
             // A step that throws does not stop the later steps.
             f.core.ExitHooks.FoeList.saveToFile = [](const QString&) -> bool {
                 throw std::runtime_error("gone");
             };
         },
         [](TExitFixture& f) {
             EXPECT_EQ(f.Data("Pravon.blf"), kOldFoes);
             EXPECT_EQ(f.Data("Pravon.wlf"), Lines(f.friends));
         }},
        {"start-up did not complete: only the settings",
         [](TExitFixture& f) { f.core.FStartupComplete = false; },
         [](TExitFixture& f) {
             EXPECT_EQ(f.Data("Pravon.afi"), kOldFilter);
             EXPECT_EQ(f.Data("Pravon.blf"), kOldFoes);
             EXPECT_EQ(f.Data("Pravon.wlf"), kOldFriends);
             EXPECT_NE(f.Data("Pravon.ini"), kOldSettings);
         }},
        {"settings imported: nothing", [](TExitFixture& f) { MarkSettingsImported(f.core); },
         [](TExitFixture& f) {
             EXPECT_EQ(f.Data("Pravon.ini"), kOldSettings);
             EXPECT_EQ(f.Data("Pravon.afi"), kOldFilter);
             EXPECT_EQ(f.Data("Pravon.blf"), kOldFoes);
             EXPECT_EQ(f.Data("Pravon.wlf"), kOldFriends);
             EXPECT_EQ(f.filterSaves + f.listSaves, 0);
             EXPECT_FALSE(f.calls.contains(QStringLiteral("autostart 0")));
             EXPECT_EQ(f.releases, 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TExitFixture f;
        c.arrange(f);
        SaveOnExit(f.core);
        c.check(f);
        EXPECT_EQ(f.DataFiles(), kDataFiles);
    }
}

// A second exit, even after the files are reset and a word is added, writes nothing and calls no
// hook again.
TEST(SaveOnExit, SecondRunWritesNothing)
{
    TExitFixture f;
    SaveOnExit(f.core); // the end of the desktop session
    f.WriteOldFiles();
    f.filterWords.append(QStringLiteral("später"));
    SaveOnExit(f.core); // the window is destroyed
    EXPECT_EQ(f.Data("Pravon.ini"), kOldSettings);
    EXPECT_EQ(f.Data("Pravon.afi"), kOldFilter);
    EXPECT_EQ(f.Data("Pravon.blf"), kOldFoes);
    EXPECT_EQ(f.Data("Pravon.wlf"), kOldFriends);
    // One filter save, two list saves, one release: the counts of the first exit alone.
    EXPECT_EQ(f.filterSaves, 1);
    EXPECT_EQ(f.listSaves, 2);
    EXPECT_EQ(f.releases, 1);
}

// The exit dies at every write position in turn (a forked child stands in for the program); afterwards
// every data file holds either its old or its new content.
TEST(SaveOnExit, KilledAtAnyWritePositionLeavesEveryFileOldOrNew)
{
    // Short contents keep the number of positions small; a lost power supply is not simulated here.
    const auto arrange = [](TExitFixture& f) {
        f.filterWords = {QStringLiteral("ab"), QStringLiteral("cd")};
        f.foes = {QStringLiteral("x@y.de")};
        f.friends = {QStringLiteral("f@g.de")};
        f.core.ExitHooks.ReplaceOptions.SyncToDisk = false;
    };
    // A first run without a crash records what each file holds after a complete exit.
    QHash<QString, QByteArray> newContent;
    {
        TExitFixture f;
        arrange(f);
        SaveOnExit(f.core);
        for (const QString& name : kDataFiles)
            newContent[name] = f.dir.Read(QStringLiteral("HVPravon3/") + name);
    }

    const QHash<QString, QByteArray> oldContent = {{QStringLiteral("Pravon.ini"), kOldSettings},
                                                   {QStringLiteral("Pravon.afi"), kOldFilter},
                                                   {QStringLiteral("Pravon.blf"), kOldFoes},
                                                   {QStringLiteral("Pravon.wlf"), kOldFriends}};
    // One fixture is loaded once; each round resets the files and forks, so every child starts
    // from the same loaded run.
    TExitFixture f;
    arrange(f);
    int crashes = 0;
    // The position rises from 1 until a child finishes without reaching it: exit code 0 ends the
    // loop, and 3 means it was killed at that position.
    for (int at = 1;; ++at) {
        f.WriteOldFiles();
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child inherits the loaded run and dies at write position "at".
            gCrash = {at, 0};
            SaveOnExit(f.core);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The child must end through _exit, not by a signal, or its exit code would mean nothing.
        ASSERT_TRUE(WIFEXITED(status));
        for (const QString& name : kDataFiles) {
            const QByteArray now = f.dir.Read(QStringLiteral("HVPravon3/") + name);
            // A file holding anything other than the complete old or the complete new content,
            // such as a partly written one, fails this check.
            EXPECT_TRUE(now == newContent[name] || now == oldContent[name])
                << name.toStdString() << " at write " << at;
        }
        if (WEXITSTATUS(status) == 0)
            break;
        ASSERT_EQ(WEXITSTATUS(status), 3);
        ++crashes;
    }
    // More than 50 kills shows that the byte-wise writes really produced many positions.
    EXPECT_GT(crashes, 50);
}

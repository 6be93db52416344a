// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintTo.h"
#include "SettingsFixture.h"
#include "storage/IniFile.h"

#include <gtest/gtest.h>

namespace {
// The dialog lines the port logs are compared exactly, so the title, the kind of message and the
// HTML markup must match letter for letter.
const QString kSaved =
    QStringLiteral("dialog: Halvenstor Pravon - Info: Die Einstellungen wurden <b>erfolgreich</b> "
                   "gespeichert!");
const QString kFailed =
    QStringLiteral("dialog: Halvenstor Pravon - Fehler: Beim Speichern der Einstellungen ist ein "
                   "<b>Fehler</b> aufgetreten!");
const QString kImported =
    QStringLiteral("dialog: Halvenstor Pravon - Warnung: <b>Sie haben Einstellungen "
                   "importiert!</b><br><br>Neue Einstellungen sind erst nach einem Neustart "
                   "möglich!");
} // namespace

TEST(LoadSettings, FillsTheOptionsAndRunsEachStepGuarded)
{
    TSettingsFixture f;
    // The text uses CR LF line ends. tmrCheckAll=3 in [Popup] must come back as PopupDisplayMs()
    // of 3000, seconds times 1000.
    f.WriteSettingsText("[Options]\r\nInterval=12\r\nFilterLevel=2\r\n[Popup]\r\ntmrCheckAll=3\r\n");
    ASSERT_TRUE(OpenSettingsFile(f.core));
    // The layout hook records its name and then throws. The expected call list still goes on past
    // "layout" to "filter" and later steps, so LoadSettings must catch a failing step and run the
    // rest.
    f.port.Hooks.Settings.applyLayout = [&f](const TOptions&) {
        f.calls.append(QStringLiteral("layout"));
        throw std::runtime_error("panel missing");
    };
    LoadSettings(f.core);
    EXPECT_EQ(f.core.Options.Interval, 12);
    EXPECT_EQ(f.core.Options.FilterLevel, 2);
    EXPECT_EQ(f.core.Options.PopupDisplayMs(), 3000);
    EXPECT_EQ(f.calls, QStringLiteral("speech,columns,layout,filter,classification,hotkeys,timers,icon")
                           .split(QLatin1Char(',')));
    // Besides the recorded hooks, the port itself must have logged a "tray" entry.
    EXPECT_TRUE(f.port.Saw(QStringLiteral("tray")));
}

TEST(LoadSettings, CancelRestoresTheFileValues)
{
    TSettingsFixture f;
    f.WriteSettingsText("[Options]\r\nSpamPointLimit=120\r\n[Popup]\r\ntmrCheckAll=7\r\n");
    ASSERT_TRUE(OpenSettingsFile(f.core));
    LoadSettings(f.core);
    const TOptions fromFile = f.core.Options;
    // Every change made after the first load, including an appended blocklist server, must be
    // undone by loading again: the whole TOptions must compare equal to the copy taken from the
    // file.
    f.core.Options.SpamPointLimit = 20;
    f.core.Options.PopupSeconds = 1;
    f.core.Options.BlocklistServers.append({QStringLiteral("neu.example"), true});
    LoadSettings(f.core);
    EXPECT_TRUE(f.core.Options == fromFile);
    EXPECT_EQ(f.core.Options.PopupDisplayMs(), 7000);
}

TEST(SaveSettingsCommand, SavesOnceAndReportsSuccess)
{
    TSettingsFixture f;
    // [Eigenes] X=y is a section the options don't know, and Access/Crash=1 is a marker; both are
    // checked after the save to show it keeps entries it does not manage.
    f.WriteSettingsText("[Access]\r\nCrash=1\r\n[Eigenes]\r\nX=y\r\n");
    ASSERT_TRUE(OpenSettingsFile(f.core));
    LoadSettings(f.core);
    // Drops the calls made by LoadSettings, so the list below holds only the save's steps.
    f.calls.clear();
    f.core.Options.Interval = 9;
    f.core.Options.AutoStart = true;
    f.core.Options.NoneIsFoe = true;
    f.core.Options.AutoCleanSpam = true;

    EXPECT_TRUE(SaveSettingsCommand(f.core));
    // Friend/foe on with "Wer nicht Freund ist, ist Feind", foes marked as spam, spam deleted automatically.
    EXPECT_TRUE(f.port.Saw(QStringLiteral("hint: 2 1")));
    EXPECT_TRUE(f.port.Saw(QStringLiteral("hint: 3 0")));
    EXPECT_TRUE(f.port.Saw(QStringLiteral("hint: 4 1")));
    // The order is fixed: the changed mark is cleared first, the layout is applied before the UI
    // is collected, autostart gets the new value 1, and the check timers are armed twice.
    EXPECT_EQ(f.calls,
              QStringLiteral("unchanged,layout,collect,timers,hotkeys,autostart 1,columns,icon,timers")
                  .split(QLatin1Char(',')));
    EXPECT_EQ(f.port.log.last(), kSaved);
    TIniFile onDisk(f.SettingsPath());
    ASSERT_TRUE(onDisk.Load());
    EXPECT_EQ(onDisk.ReadInteger(QStringLiteral("Options"), QStringLiteral("Interval"), 0), 9);
    // This placement is the fixed text the fixture's collectFromUi hook writes, so finding it on
    // disk shows the UI was collected before the file was written.
    EXPECT_EQ(onDisk.ReadString(QStringLiteral("Layout"), QStringLiteral("Placement")),
              QStringLiteral("0, 1, -1, -1, -1, -1, 10, 20, 810, 620"));
    EXPECT_EQ(onDisk.ReadString(QStringLiteral("Eigenes"), QStringLiteral("X")), QStringLiteral("y"));
    EXPECT_TRUE(onDisk.ReadBool(QStringLiteral("Access"), QStringLiteral("Crash"), false));
    // Nothing but the file itself is left in the data folder.
    EXPECT_EQ(QDir(f.core.Dirs.DataDir).entryList(QDir::Files), QStringList{QStringLiteral("Pravon.ini")});
}

TEST(SaveSettingsCommand, RefusesAfterARestoredBackup)
{
    TSettingsFixture f;
    f.WriteSettingsText("[Options]\r\nInterval=7\r\n");
    ASSERT_TRUE(OpenSettingsFile(f.core));
    LoadSettings(f.core);
    f.calls.clear();
    // After MarkSettingsImported the save refuses: only the changed mark is cleared, the import
    // warning is shown, the file keeps Interval=7 byte for byte, and FAbort is set.
    MarkSettingsImported(f.core);
    f.core.Options.Interval = 30;
    EXPECT_FALSE(SaveSettingsCommand(f.core));
    EXPECT_EQ(f.calls, QStringList{QStringLiteral("unchanged")});
    EXPECT_EQ(f.port.log.last(), kImported);
    EXPECT_EQ(f.SettingsText(), QByteArray("[Options]\r\nInterval=7\r\n"));
    EXPECT_TRUE(f.core.FAbort);
}

TEST(SaveSettingsCommand, FailuresShowTheErrorMessage)
{
    // Two ways to fail: a folder stands where the settings file belongs, or setAutostart reports
    // false. Both must end with the error dialog and no success dialog.
    for (const bool unwritableFile : {true, false}) {
        TSettingsFixture f;
        ASSERT_TRUE(OpenSettingsFile(f.core));
        LoadSettings(f.core);
        if (unwritableFile) // a folder where the file should be
            QDir().mkpath(f.SettingsPath());
        else
            f.autostartResult = false;
        EXPECT_FALSE(SaveSettingsCommand(f.core)) << unwritableFile;
        EXPECT_EQ(f.port.log.last(), kFailed) << unwritableFile;
        EXPECT_FALSE(f.port.Saw(kSaved));
    }
}

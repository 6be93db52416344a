// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "TempDir.h"
#include "platform/Directories.h"
#include "app/Lifecycle.h"
#include "core/PravonCore.h"
#include "core/DateText.h"
#include "platform/OsVersion.h"
#include "storage/IniFile.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(Directories, DataFolderBelowApplicationData)
{
    TTempDir dir;
    QDir().mkpath(dir.File(QStringLiteral("appdata")));
    // Application data exists and the run is not portable, so the data folder lies below
    // application data. The old folder sits beside it, the mail copies and macros go inside it,
    // and the sounds stay in the program folder.
    const TDirectories dirs = ResolveDirectories(dir.File(QStringLiteral("prog")), dir.File(QStringLiteral("appdata")),
                                                 QStringLiteral("Pravon"), false, nullptr);
    EXPECT_EQ(dirs.DataDir, dir.File(QStringLiteral("appdata/HVPravon3/")));
    EXPECT_EQ(dirs.OldDataDir, dir.File(QStringLiteral("appdata/HVPravon/")));
    EXPECT_EQ(dirs.LocalCopyDir, dirs.DataDir + QStringLiteral("MailDB/"));
    EXPECT_EQ(dirs.MacroDir, dirs.DataDir + QStringLiteral("Macros/"));
    EXPECT_EQ(dirs.SoundDir, dir.File(QStringLiteral("prog/Sound/")));
    EXPECT_EQ(dirs.SettingsFile(), dirs.DataDir + QStringLiteral("Pravon.ini"));
    // ResolveDirectories also creates the data folder, not only its path.
    EXPECT_TRUE(QFileInfo(dirs.DataDir).isDir());
}

TEST(Directories, WithoutApplicationDataOrPortableTheProgramFolderIsUsed)
{
    for (bool portable : {false, true}) {
        TTempDir dir;
        // Without portable mode the application data path is one never created. With portable mode
        // it exists but is passed over. Both cases fall back to "prog/HVPravon3/".
        const QString appData = portable ? dir.Path() : dir.File(QStringLiteral("missing"));
        const TDirectories dirs =
            ResolveDirectories(dir.File(QStringLiteral("prog")), appData, QStringLiteral("Pravon"), portable, nullptr);
        EXPECT_EQ(dirs.DataDir, dir.File(QStringLiteral("prog/HVPravon3/"))) << portable;
        EXPECT_TRUE(QFileInfo(dirs.DataDir).isDir());
    }
}

TEST(Directories, UncreatableDataFolderIsReportedAndStartGoesOn)
{
    TTempDir dir;
    // A plain file named "prog" stands where the program folder would be, so no data folder can be
    // made below it.
    const QString blocker = dir.Write(QStringLiteral("prog"), "a file, not a folder");
    TRecordingUiPort port;
    const TDirectories dirs =
        ResolveDirectories(blocker, dir.File(QStringLiteral("missing")), QStringLiteral("Pravon"), false, &port);
    // The port must get the message naming the data folder, and ResolveDirectories still returns
    // normally.
    EXPECT_TRUE(port.Saw(QStringLiteral("Beenden Sie bitte die Anwendung. Sie benötigen Schreibrechte in ") +
                         dirs.DataDir));
}

TEST(Directories, MigrateAndDeleteOldFiles)
{
    TTempDir dir;
    QDir().mkpath(dir.File(QStringLiteral("HVPravon")));
    dir.Write(QStringLiteral("HVPravon/Pravon.rul"), "old rules");
    dir.Write(QStringLiteral("HVPravon/Pravon.wlf"), "old friends");
    // Program folder and application data are the same temporary folder, so the old "HVPravon/"
    // and the new "HVPravon3/" lie side by side.
    TDirectories dirs = ResolveDirectories(dir.Path(), dir.Path(), QStringLiteral("Pravon"), false, nullptr);
    dir.Write(QStringLiteral("HVPravon3/Pravon.wlf"), "new friends");

    // No new rules file exists yet, so the old one is copied across and the call returns true.
    EXPECT_TRUE(MigrateOldFile(dirs, dirs.DataFile(QStringLiteral("Pravon.rul"))));
    EXPECT_EQ(dir.Read(QStringLiteral("HVPravon3/Pravon.rul")), QByteArray("old rules"));
    // A new file already exists: the call returns false and the new content stays.
    EXPECT_FALSE(MigrateOldFile(dirs, dirs.DataFile(QStringLiteral("Pravon.wlf"))));
    EXPECT_EQ(dir.Read(QStringLiteral("HVPravon3/Pravon.wlf")), QByteArray("new friends"));
    // The old folder has no such file, so the call returns false.
    EXPECT_FALSE(MigrateOldFile(dirs, dirs.DataFile(QStringLiteral("Pravon.blf"))));

    // In portable mode DeleteOldFile leaves the old file in place; only the non-portable call
    // removes it.
    dirs.IsPortable = true;
    DeleteOldFile(dirs, dirs.DataFile(QStringLiteral("Pravon.rul")));
    EXPECT_TRUE(dir.Exists(QStringLiteral("HVPravon/Pravon.rul")));
    dirs.IsPortable = false;
    DeleteOldFile(dirs, dirs.DataFile(QStringLiteral("Pravon.rul")));
    EXPECT_FALSE(dir.Exists(QStringLiteral("HVPravon/Pravon.rul")));
}

TEST(Lifecycle, MarkersAndFirstStart)
{
    TIniFile ini;
    const QDateTime now(QDate(2026, 12, 15), QTime(8, 5, 3));
    // Last Used is written as day.month.year hours:minutes:seconds and Crash is set. The
    // lower-case section and key still find Crash, so reads here don't depend on case.
    Lifecycle::WriteStartMarkers(ini, now);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Access"), QStringLiteral("Last Used")), QStringLiteral("15.12.2026 08:05:03"));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("access"), QStringLiteral("crash"), false));
    // A clean exit writes Crash back as "0".
    Lifecycle::WriteCleanExitMarker(ini);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Access"), QStringLiteral("Crash")), QStringLiteral("0"));

    // The first call returns true and the second false, so taking the first start also records it
    // in the file.
    EXPECT_TRUE(Lifecycle::TakeFirstStart(ini));
    EXPECT_FALSE(Lifecycle::TakeFirstStart(ini));
}

TEST(DateText, GermanFormWithoutMidnightTime)
{
    // A midnight time is left out; any other time is shown with seconds.
    EXPECT_EQ(DateText::FormatDateTime(QDateTime(QDate(2024, 2, 29), QTime(0, 0))), QStringLiteral("29.02.2024"));
    EXPECT_EQ(DateText::FormatDateTime(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 1))),
              QStringLiteral("29.02.2024 23:59:01"));
    EXPECT_EQ(DateText::ParseDateTime(QStringLiteral("29.02.2024 23:59:01")),
              QDateTime(QDate(2024, 2, 29), QTime(23, 59, 1)));
    // Parsing accepts one-digit day and month and gives midnight when no time is given; text that
    // is not a date gives an invalid QDateTime.
    EXPECT_EQ(DateText::ParseDateTime(QStringLiteral("1.3.2024")), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    EXPECT_FALSE(DateText::ParseDateTime(QStringLiteral("gestern")).isValid());
}

TEST(OsVersion, Classification)
{
    struct Case
    {
        int major, minor;
        bool workstation;
        TOsVersion expected;
    };
    // The workstation flag splits equal version numbers into desktop and server names, except that
    // 5.2 as a workstation still counts as XP. Numbers outside the table, such as 11.0 and 6.4,
    // give WindowsNTNew; 4.0 gives WindowsNT4.
    const Case cases[] = {
        {5, 0, true, TOsVersion::Windows2000},   {5, 1, true, TOsVersion::WindowsXP},
        {5, 2, true, TOsVersion::WindowsXP},     {5, 2, false, TOsVersion::Windows2003},
        {6, 0, true, TOsVersion::WindowsVista},  {6, 0, false, TOsVersion::Windows2008},
        {6, 1, true, TOsVersion::Windows7},      {6, 1, false, TOsVersion::Windows2008R2},
        {6, 3, true, TOsVersion::Windows81},     {6, 3, false, TOsVersion::Windows2012R2},
        {10, 0, true, TOsVersion::Windows10},    {11, 0, true, TOsVersion::WindowsNTNew},
        {4, 0, true, TOsVersion::WindowsNT4},    {6, 4, true, TOsVersion::WindowsNTNew},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyWindowsNT(c.major, c.minor, c.workstation), c.expected) << c.major << "." << c.minor;
    // Windows2000 and WindowsNTNew are not supported. The machine running the test must classify
    // as supported.
    EXPECT_FALSE(IsSupportedOs(TOsVersion::Windows2000));
    EXPECT_TRUE(IsSupportedOs(TOsVersion::WindowsXP));
    EXPECT_TRUE(IsSupportedOs(TOsVersion::Windows10));
    EXPECT_FALSE(IsSupportedOs(TOsVersion::WindowsNTNew));
    EXPECT_TRUE(IsSupportedOs(CurrentOsVersion()));
}

TEST(PravonCore, PendingDeletesAndSeenIndex)
{
    TRecordingUiPort port;
    TPravonCore core(port);
    core.AddPendingDelete(3);
    core.AddPendingDelete(1);
    // Adding 3 a second time leaves the list as {3, 1}: duplicates are ignored and the first order
    // is kept.
    core.AddPendingDelete(3);
    EXPECT_EQ(core.FPendingDeletes, (TIntArray{3, 1}));

    core.FSeenIndex.insert(QStringLiteral("A"), 0);
    // A UID with index entry 0 counts as new; a UID missing from the index does not.
    EXPECT_TRUE(core.IsNewByIndex(QStringLiteral("A"), false));
    EXPECT_FALSE(core.IsNewByIndex(QStringLiteral("unknown"), false));
    port.mailPageInFront = false;
    // With the mail page not in front, MarkAllSeen leaves the index entry at 0. With the page in
    // front, the same call makes "A" no longer new.
    core.MarkAllSeen();
    EXPECT_EQ(core.FSeenIndex.value(QStringLiteral("A")), 0);
    port.mailPageInFront = true;
    core.MarkAllSeen();
    EXPECT_FALSE(core.IsNewByIndex(QStringLiteral("A"), true));

    core.AddAccount().AccountName = QStringLiteral("eins");
    core.AddAccount().AccountName = QStringLiteral("zwei");
    // Account numbers start at 1; both 0 and one past the count give nullptr.
    EXPECT_EQ(core.AccountByNumber(2)->AccountName, QStringLiteral("zwei"));
    EXPECT_EQ(core.AccountByNumber(0), nullptr);
    EXPECT_EQ(core.AccountByNumber(3), nullptr);
}

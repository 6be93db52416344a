// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/LogBook.h"

#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(LogBook, EntriesAreAddedNewestOnTop)
{
    TRecordingUiPort port;
    // An empty file name is passed, so only the entries the port records are checked here.
    ASSERT_TRUE(LogBook::WriteLog(port, QString(), QStringLiteral("Fehlertext"), 12, LogBook::Error, true,
                                  QStringLiteral("Zusatz")));
    // Each entry goes on top, so the marker ends up below its text and the extra line above it.
    EXPECT_EQ(port.log,
              (QStringList{QStringLiteral("logbook: 12 !FEHLER!"), QStringLiteral("logbook: 12 Fehlertext"),
                           QStringLiteral("logbook: 10 Zusatz")}));
    // Clearing the record lets the next expectation see only the second call's entries.
    port.log.clear();
    ASSERT_TRUE(LogBook::WriteLog(port, QString(), QStringLiteral("Achtung"), 11, LogBook::Warning));
    EXPECT_EQ(port.log,
              (QStringList{QStringLiteral("logbook: 11 !WARNUNG!"), QStringLiteral("logbook: 11 Achtung")}));
}

// The header row, with six tab-separated column names, is written once when the file is first
// created. Every later entry adds exactly one line.
TEST(LogBook, FileGetsHeaderOnceAndOneLinePerEntry)
{
    TRecordingUiPort port;
    TTempDir dir;
    const QString logFile = dir.File(QStringLiteral("Pravon.log"));
    ASSERT_TRUE(LogBook::WriteLog(port, logFile, QStringLiteral("eins"), 14));
    // The CR LF inside the text becomes a single space, so the entry still takes one line: "zwei
    // mit Umbruch".
    ASSERT_TRUE(LogBook::WriteLog(port, logFile, QStringLiteral("zwei\r\nmit Umbruch"), 14));
    EXPECT_EQ(dir.Read(QStringLiteral("Pravon.log")),
              QByteArray("Datum\tAktion\tRegel\tVon\tBetreff\tKonto\neins\nzwei mit Umbruch\n"));
}

TEST(LogBook, UnwritableFileFailsBeforeTheLogBook)
{
    TRecordingUiPort port;
    TTempDir dir;
    // A folder where the file should be cannot be opened for appending.
    const QString logFile = dir.File(QStringLiteral("Pravon.log"));
    // A directory now stands at the log file's path, so opening it for appending fails.
    QDir().mkpath(logFile);
    QString error;
    EXPECT_FALSE(
        LogBook::WriteLog(port, logFile, QStringLiteral("eins"), 14, LogBook::Plain, false, {}, &error));
    // The error text names the path that failed, so the user can tell which file to check.
    EXPECT_TRUE(error.contains(logFile)) << error.toStdString();
    // The page still shows it: an error on a full disk must not vanish with the file.
    EXPECT_TRUE(port.Saw(QStringLiteral("eins"))) << port.log.join(QLatin1Char('|')).toStdString();
}

TEST(LogBook, AFailingFileIsToldOncePerRun)
{
    // The "already told" notice is per-run state shared by all tests. Resetting it here and again
    // at the end makes the result independent of test order.
    LogBook::ForgetFileErrorNotice();
    TRecordingUiPort port;
    TTempDir dir;
    const QString logFile = dir.File(QStringLiteral("Pravon.log"));
    QDir().mkpath(logFile);
    for (const QString& text : {QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei")}) {
        QString error;
        EXPECT_FALSE(LogBook::WriteLog(port, logFile, text, 14, LogBook::Plain, false, {}, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    const auto told = [&port] {
        return port.log.filter(QStringLiteral("kann nicht geschrieben werden")).size();
    };
    // Three failing writes produce only one mini-log line.
    EXPECT_EQ(port.log.filter(QStringLiteral("minilog")).size(), 1) << port.log.join(u'|').toStdString();
    // told counts every recorded line that contains the failure phrase.
    EXPECT_EQ(told(), 2); // one mini-log line and one log book entry
    // Each of the three entries still reaches the log book even though its file write failed.
    EXPECT_EQ(port.log.filter(QStringLiteral("logbook: 14")).size(), 3); // every entry is still shown

    LogBook::ForgetFileErrorNotice();
    // After the reset, the next failure is reported again, so told goes from 2 to 4.
    EXPECT_FALSE(LogBook::WriteLog(port, logFile, QStringLiteral("vier"), 14));
    EXPECT_EQ(told(), 4);
    LogBook::ForgetFileErrorNotice();
}

TEST(LogBook, AFullFileMovesAsideAndTheNewOneStartsWithItsHeader)
{
    TTempDir dir;
    const QString logFile = dir.File(QStringLiteral("Pravon.log"));
    const QByteArray header("Datum\tAktion\tRegel\tVon\tBetreff\tKonto\n");
    // The limit is 45 octets, and the header alone is 37. After "eins\n" the file holds 42 octets.
    // After "zwei\n" it holds 47, which is over the limit but still kept, because the size is
    // checked before an append, not after.
    ASSERT_TRUE(LogBook::AppendLogLine(logFile, QStringLiteral("eins"), 45));
    ASSERT_TRUE(LogBook::AppendLogLine(logFile, QStringLiteral("zwei"), 45)); // 37 + 5 + 5 octets: now over 45
    EXPECT_EQ(dir.Read(QStringLiteral("Pravon.log")), header + "eins\nzwei\n");
    // The file is already at 47 octets, over 45, so this append first moves it to .1. It then
    // starts a fresh file with the header and "drei".
    ASSERT_TRUE(LogBook::AppendLogLine(logFile, QStringLiteral("drei"), 45));
    EXPECT_EQ(dir.Read(QStringLiteral("Pravon.log.1")), header + "eins\nzwei\n");
    EXPECT_EQ(dir.Read(QStringLiteral("Pravon.log")), header + "drei\n");
    // The freshly created file has no group or other read permission.
    EXPECT_EQ(QFile(logFile).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // The next rotation replaces the older part.
    ASSERT_TRUE(LogBook::AppendLogLine(logFile, QStringLiteral("vier"), 45));
    // The file holds 37 + 5 + 5 = 47 octets, so it rotates again and overwrites the existing .1.
    // Only one older part is kept.
    ASSERT_TRUE(LogBook::AppendLogLine(logFile, QStringLiteral("fünf"), 45));
    EXPECT_EQ(dir.Read(QStringLiteral("Pravon.log.1")), header + "drei\nvier\n");
    EXPECT_EQ(dir.Read(QStringLiteral("Pravon.log")), header + QByteArray("fünf\n"));
}

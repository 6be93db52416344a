// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Autostart.h"

#include "PrintTo.h"
#include "TempDir.h"

#include <gtest/gtest.h>

TEST(Autostart, EntryIsWrittenAndRemoved)
{
    TTempDir dir;
    const QString entry = dir.File(QStringLiteral("config/autostart/HVPravon.desktop"));
    // Turning the entry off when no file exists still reports success and leaves nothing behind.
    EXPECT_TRUE(Autostart::SetAutostartAt(entry, false, QStringLiteral("/opt/pravon/Pravon")));
    EXPECT_FALSE(QFile::exists(entry));

    // Enabling writes the desktop entry; ASSERT stops the test here because every check below
    // reads that file.
    ASSERT_TRUE(Autostart::SetAutostartAt(entry, true, QStringLiteral("/opt/pravon/Pravon")));
    const QByteArray text = dir.Read(QStringLiteral("config/autostart/HVPravon.desktop"));
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Application\n"));
    // Exec carries the program path in double quotes, while TryExec gets the same path bare.
    EXPECT_TRUE(text.contains("\nExec=\"/opt/pravon/Pravon\"\n"));
    EXPECT_TRUE(text.contains("\nTryExec=/opt/pravon/Pravon\n"));
    EXPECT_TRUE(text.contains("\nIcon=de.halvenstor.Pravon\n"));

    EXPECT_TRUE(Autostart::SetAutostartAt(entry, false, QStringLiteral("/opt/pravon/Pravon")));
    EXPECT_FALSE(QFile::exists(entry));
}

TEST(Autostart, FailureIsReported)
{
    TTempDir dir;
    // A plain file named autostart takes the place of the folder, so the entry beneath it cannot
    // be created.
    const QString blocker = dir.Write(QStringLiteral("autostart"), "a file, not a folder");
    QString error;
    EXPECT_FALSE(Autostart::SetAutostartAt(blocker + QStringLiteral("/HVPravon.desktop"), true,
                                           QStringLiteral("/opt/Pravon"), &error));
    // On failure the error text is filled in and begins with the German prefix shown to the user;
    // the text is printed if the check fails.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Der Autostart-Eintrag "))) << error.toStdString();
}

TEST(Autostart, ExecLineQuotesTheProgramPath)
{
    // Each case pairs a program path with its expected Exec value: the path is wrapped in double
    // quotes, a double quote, dollar sign or backtick gets two backslashes in front, a single
    // backslash becomes four, and a percent sign is doubled.
    const struct
    {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/opt/pravon/Pravon", "\"/opt/pravon/Pravon\""},
        {"/home/a b/Pravon", "\"/home/a b/Pravon\""},
        {"/x/\"q\"/$HOME/`id`", "\"/x/\\\\\"q\\\\\"/\\\\$HOME/\\\\`id\\\\`\""},
        {"/x/back\\slash", "\"/x/back\\\\\\\\slash\""},
        {"/x/100%/Pravon", "\"/x/100%%/Pravon\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Autostart::ExecLine(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/SafeReplaceFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

// SafeReplaceFile gets the target, the temporary file with the new content, a helper path and a
// condition; with true it returns true, the target holds the temporary file's bytes, and neither
// the temporary nor the helper file is left behind.
TEST(SafeReplaceFile, ReplacesAndLeavesNoHelperFiles)
{
    TTempDir dir;
    const QString target = dir.Write(QStringLiteral("Pravon.blf"), "old\n");
    const QString temp = dir.Write(QStringLiteral("Pravon.tbf"), "new content\n");
    const QString dmy = dir.File(QStringLiteral("Pravon.dmy"));
    EXPECT_TRUE(SafeReplaceFile(target, temp, dmy, true));
    EXPECT_EQ(dir.Read(QStringLiteral("Pravon.blf")), QByteArray("new content\n"));
    EXPECT_FALSE(dir.Exists(QStringLiteral("Pravon.tbf")));
    EXPECT_FALSE(dir.Exists(QStringLiteral("Pravon.dmy")));
}

TEST(SafeReplaceFile, FalseConditionDeletesOnlyTheTemporaryFile)
{
    TTempDir dir;
    const QString target = dir.Write(QStringLiteral("Pravon.wlf"), "friends\n");
    const QString temp = dir.Write(QStringLiteral("Pravon.twf"), "");
    // A false condition makes the call return false without touching the target; the temporary
    // file is removed all the same, here an empty one.
    EXPECT_FALSE(SafeReplaceFile(target, temp, dir.File(QStringLiteral("Pravon.dmy")), false));
    EXPECT_EQ(dir.Read(QStringLiteral("Pravon.wlf")), QByteArray("friends\n"));
    EXPECT_FALSE(dir.Exists(QStringLiteral("Pravon.twf")));
}

TEST(SafeReplaceFile, ShortCopyRestoresTheOldContent)
{
    TTempDir dir;
    const QString target = dir.Write(QStringLiteral("Pravon.afi"), "learned table\n");
    const QString temp = dir.Write(QStringLiteral("Pravon.tfi"), "a longer learned table\n");
    TSafeReplaceOptions options;
    // The stub writes 5 of the 23 bytes yet returns true, so the expected false shows the short
    // copy is caught by more than the callback's return value.
    options.copyFile = [](const QString&, const QString& destination) {
        QFile file(destination);
        return file.open(QIODevice::WriteOnly) && file.write("a lon") == 5; // the disk filled up
    };
    EXPECT_FALSE(SafeReplaceFile(target, temp, dir.File(QStringLiteral("Pravon.dmy")), true, options));
    // After the failed copy the target has its old bytes again, and the helper and temporary files
    // are both gone.
    EXPECT_EQ(dir.Read(QStringLiteral("Pravon.afi")), QByteArray("learned table\n"));
    EXPECT_FALSE(dir.Exists(QStringLiteral("Pravon.dmy")));
    EXPECT_FALSE(dir.Exists(QStringLiteral("Pravon.tfi")));
}

TEST(SafeReplaceFile, MissingTargetIsCreated)
{
    TTempDir dir;
    const QString temp = dir.Write(QStringLiteral("Pravon.tcc"), "accounts");
    // Without an existing target the temporary content still becomes the target, and the call
    // returns true.
    EXPECT_TRUE(SafeReplaceFile(dir.File(QStringLiteral("Pravon.acc")), temp,
                                dir.File(QStringLiteral("Pravon.dmy")), true));
    EXPECT_EQ(dir.Read(QStringLiteral("Pravon.acc")), QByteArray("accounts"));
}

TEST(SafeReplaceFile, TargetKeepsItsOldContentUntilTheNewOneIsComplete)
{
    TTempDir dir;
    const QString target = dir.Write(QStringLiteral("Pravon.blf"), "old\n");
    const QString temp = dir.Write(QStringLiteral("Pravon.tbf"), "new content\n");
    TSafeReplaceOptions options;
    QByteArray targetDuringCopy;
    // The callback reads the target while the copy runs; getting the old bytes shows the new
    // content is copied elsewhere first and reaches the target only after that copy has completed.
    options.copyFile = [&](const QString& source, const QString& destination) {
        targetDuringCopy = dir.Read(QStringLiteral("Pravon.blf"));
        return QFile::copy(source, destination);
    };
    EXPECT_TRUE(SafeReplaceFile(target, temp, dir.File(QStringLiteral("Pravon.dmy")), true, options));
    EXPECT_EQ(targetDuringCopy, QByteArray("old\n"));
    EXPECT_EQ(dir.Read(QStringLiteral("Pravon.blf")), QByteArray("new content\n"));
}

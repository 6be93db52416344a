// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintTo.h"
#include "TempDir.h"
#include "platform/PortablePath.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(PortablePath, LeadingComponentsFollowTheMountRoot)
{
    TTempDir dir;
    // The drive is now mounted at <tmp>/media/NEW; the path was stored while it was at /media/OLD.
    const QString root = dir.File(QStringLiteral("media/NEW"));
    dir.Write(QStringLiteral("media/NEW/Pravon/Sound/nmG.wav"), "RIFF");
    // Counts the path components of the root, for example 4 for /tmp/x/media/NEW, so stored[depth
    // - 1] is its last one, NEW.
    const int depth = QDir::cleanPath(root).split(QLatin1Char('/'), Qt::SkipEmptyParts).size();
    QStringList stored = QDir::cleanPath(root).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    stored[depth - 1] = QStringLiteral("OLD");
    // The same file as it was stored while mounted at .../media/OLD, a path that does not exist.
    const QString storedPath = QLatin1Char('/') + stored.join(QLatin1Char('/')) + QStringLiteral("/Pravon/Sound/nmG.wav");

    struct Case
    {
        const char* name;
        QString path;
        QString expected;
    };
    // Only a missing absolute path whose tail exists below the new root is rewritten; paths that
    // exist, still cannot be found, are relative or are empty come back unchanged.
    const Case cases[] = {
        {"moved drive found", storedPath, root + QStringLiteral("/Pravon/Sound/nmG.wav")},
        {"existing path kept", root + QStringLiteral("/Pravon/Sound/nmG.wav"), root + QStringLiteral("/Pravon/Sound/nmG.wav")},
        {"still missing stays", storedPath + QStringLiteral(".x"), storedPath + QStringLiteral(".x")},
        {"relative stays", QStringLiteral("Sound/nmG.wav"), QStringLiteral("Sound/nmG.wav")},
        {"empty stays", QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdjustPortablePathToRoot(c.path, root), c.expected) << c.name;
    // With / as the root, the missing stored path is returned unchanged.
    EXPECT_EQ(AdjustPortablePathToRoot(storedPath, QStringLiteral("/")), storedPath);
}

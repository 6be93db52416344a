// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PortablePath.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringList>

QString AdjustPortablePathToRoot(const QString& path, const QString& mountRoot)
{
    // Only a missing absolute path is adjusted; an empty, existing or relative path comes back as
    // it is.
    if (path.isEmpty() || QFileInfo::exists(path) || !QDir::isAbsolutePath(path))
        return path;
    const QStringList rootParts = QDir::cleanPath(mountRoot).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A root with no components, such as "/", changes nothing. The path must keep at least one
    // component of its own past the root.
    if (rootParts.isEmpty() || parts.size() <= rootParts.size())
        return path;
    // Example: path /media/old/a.txt with root /media/new replaces media and old, giving
    // /media/new/a.txt. That result is used only if it exists.
    for (qsizetype i = 0; i < rootParts.size(); ++i)
        parts[i] = rootParts.at(i);
    const QString adjusted = QLatin1Char('/') + parts.join(QLatin1Char('/'));
    return QFileInfo::exists(adjusted) ? adjusted : path;
}

QString AdjustPortablePath(const QString& path, const QString& programDir)
{
    return AdjustPortablePathToRoot(path, QStorageInfo(programDir).rootPath());
}

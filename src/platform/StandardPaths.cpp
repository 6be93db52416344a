// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/StandardPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace StandardPaths {

namespace {
// An unset variable and an empty one both give an empty string, and the callers treat them alike
// as not set.
QString EnvPath(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}
} // namespace

// Picks PRAVON_APPDATA first, then XDG_DATA_HOME, then ~/.local/share. cleanPath removes trailing
// and doubled slashes.
QString ApplicationDataFolder()
{
    QString folder = EnvPath("PRAVON_APPDATA");
    if (folder.isEmpty())
        folder = EnvPath("XDG_DATA_HOME");
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(folder);
}

QString ConfigFolder()
{
    QString folder = EnvPath("XDG_CONFIG_HOME");
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(folder);
}

QString RuntimeFolder()
{
    const QString folder = EnvPath("XDG_RUNTIME_DIR");
    // XDG_RUNTIME_DIR is used only when it names an existing directory. Otherwise Qt's temporary
    // folder is returned.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return QDir::cleanPath(folder);
    return QDir::tempPath();
}

QString ProgramFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString ProgramName()
{
    // completeBaseName drops only the last suffix, so "a.b.c" gives "a.b".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString UserName()
{
    // The password entry for the real user id comes first. USER is read only when that lookup
    // fails or has no name.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::fromLocal8Bit(qgetenv("USER"));
}

QString ComputerName()
{
    return QSysInfo::machineHostName();
}

} // namespace StandardPaths

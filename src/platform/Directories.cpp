// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Directories.h"

#include "core/UiPort.h"
#include "platform/StandardPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace {
QString OldDataPath(const TDirectories& dirs, const QString& dataPath)
{
    // Only the file name of dataPath is kept, so the old file is always looked for directly in the
    // old data folder.
    return dirs.OldDataDir + QFileInfo(dataPath).fileName();
}
} // namespace

QString FolderWithSlash(const QString& folder)
{
    QString out = QDir::cleanPath(folder);
    if (!out.endsWith(QLatin1Char('/')))
        out += QLatin1Char('/');
    return out;
}

TDirectories ResolveDirectories(const QString& programDir, const QString& appDataDir,
                                const QString& programName, bool portable, TUiPort* port)
{
    TDirectories dirs;
    dirs.ProgramDir = FolderWithSlash(programDir);
    dirs.AppDataDir = FolderWithSlash(appDataDir);
    dirs.ProgramName = programName;
    dirs.IsPortable = portable;
    // A portable run, or an application-data folder that does not exist, puts all data below the
    // program folder.
    const QString base = (!portable && QFileInfo(appDataDir).isDir()) ? dirs.AppDataDir : dirs.ProgramDir;
    // With appDataDir /home/u/.config/x existing and portable false, DataDir is
    // /home/u/.config/x/HVPravon3/.
    dirs.DataDir = base + QStringLiteral("HVPravon3/");
    dirs.OldDataDir = base + QStringLiteral("HVPravon/");
    dirs.LocalCopyDir = dirs.DataDir + QStringLiteral("MailDB/");
    dirs.MacroDir = dirs.DataDir + QStringLiteral("Macros/");
    // Sounds ship with the program, so they stay below the program folder even when the data lives
    // elsewhere.
    dirs.SoundDir = dirs.ProgramDir + QStringLiteral("Sound/");

    // tightenExisting is true, so an existing data folder is reset to owner-only rights at every
    // start. The table is returned even when this fails.
    if (!MakePrivateFolder(dirs.DataDir, true) && port) {
        port->ShowError(QStringLiteral("Beenden Sie bitte die Anwendung. Sie benötigen Schreibrechte in %1")
                            .arg(dirs.DataDir));
    }
    return dirs;
}

TDirectories ResolveStandardDirectories(bool portable, TUiPort* port)
{
    return ResolveDirectories(StandardPaths::ProgramFolder(), StandardPaths::ApplicationDataFolder(),
                              StandardPaths::ProgramName(), portable, port);
}

bool MigrateOldFile(const TDirectories& dirs, const QString& dataPath)
{
    // An existing current file is never overwritten, and portable copies never migrate.
    if (dirs.IsPortable || QFile::exists(dataPath))
        return false;
    const QString oldPath = OldDataPath(dirs, dataPath);
    if (!QFile::exists(oldPath))
        return false;
    // QFile::copy refuses to overwrite an existing target, so the target is removed first.
    QFile::remove(dataPath);
    return QFile::copy(oldPath, dataPath);
}

void DeleteOldFile(const TDirectories& dirs, const QString& dataPath)
{
    // This deletes without checking dataPath. Call it only after the migrated file has been saved,
    // or the old data is lost.
    if (!dirs.IsPortable)
        QFile::remove(OldDataPath(dirs, dataPath));
}

bool EnsureWritableFolder(const QString& folder, TUiPort* port)
{
    // Both the creation and the write check must pass. An existing folder is tightened to
    // owner-only as well.
    if (MakePrivateFolder(folder, true) && QFileInfo(folder).isWritable())
        return true;
    if (port) {
        port->ShowError(
            QStringLiteral("Beenden Sie bitte die Anwendung. Sie benötigen Schreibrechte im Verzeichnis: ") +
            folder);
    }
    return false;
}

bool MakePrivateFolder(const QString& folder, bool tightenExisting)
{
    const QString path = QDir::cleanPath(folder);
    const bool existed = QFileInfo(path).isDir();
    if (!existed && !QDir().mkpath(path))
        return false;
    // Without tightenExisting, a folder that already exists keeps its rights untouched.
    if (existed && !tightenExisting)
        return true;
    // The folder holds mail and credentials; chmod because mkdir's mode is cut by the umask. A folder
    // on a file system without modes (or not ours) keeps what it has.
    ::chmod(QFile::encodeName(path).constData(), S_IRWXU);
    return true;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ExitSaving.h"

#include "app/Lifecycle.h"
#include "app/Settings.h"
#include "core/PravonCore.h"
#include "storage/SafeReplaceFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
qint64 FileSize(const QString& path)
{
    return QFileInfo(path).size();
}

QString WithExtension(const QString& path, const QString& extension)
{
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + extension;
}

void SaveSettingsStep(TPravonCore& core, QStringList* failures)
{
    if (!core.FSettingsFile || core.FAbort)
        return;
    WriteSettings(core);
    core.Guarded([&] { ApplyAutostart(core); });
    Lifecycle::WriteCleanExitMarker(*core.FSettingsFile);
    QString error;
    if (!core.FSettingsFile->Save(&error))
        failures->append(QStringLiteral("Die Einstellungen wurden nicht gespeichert: %1").arg(error));
    core.FSettingsFile.reset();
}

// Written through the temporary file and the swap; a missing target is created the same way, so even
// the first file is never left half written.
void SaveFilterStep(TPravonCore& core, QStringList* failures)
{
    const TExitSaveHooks& hooks = core.ExitHooks;
    if (!hooks.filterWordCount || !hooks.saveFilter)
        return;
    const TDirectories& dirs = core.Dirs;
    const QString target = dirs.DataFile(QStringLiteral("Pravon.afi"));
    const QString temporary = dirs.ProgramNamedDataFile(QStringLiteral(".tfi"));
    const QString safetyCopy = dirs.ProgramNamedDataFile(QStringLiteral(".dmy"));
    const int words = hooks.filterWordCount();
    const bool exists = QFileInfo::exists(target);
    // A filter that learned nothing in this run is not rewritten.
    if (exists && words <= hooks.FilterWordsAtLoad)
        return;
    const QString failed =
        QStringLiteral("Der Inhaltsfilter wurde nicht gespeichert: %1 kann nicht geschrieben werden.")
            .arg(target);
    if (!hooks.saveFilter(temporary)) {
        QFile::remove(temporary);
        failures->append(failed);
        return;
    }
    const bool condition = !exists || words == 0 || FileSize(temporary) > 0;
    if (!SafeReplaceFile(target, temporary, safetyCopy, condition, hooks.ReplaceOptions))
        failures->append(failed);
}

void SaveListStep(TPravonCore& core, const TExitSaveList& list, const QString& targetName,
                  const QString& temporaryExtension, QStringList* failures)
{
    if (!list.isEmpty || !list.saveToFile)
        return;
    const QString target = core.Dirs.DataFile(targetName);
    const QString temporary = core.Dirs.ProgramNamedDataFile(temporaryExtension);
    const bool exists = QFileInfo::exists(target);
    const QString failed = QStringLiteral("Die Liste %1 wurde nicht gespeichert.").arg(target);
    if (!list.saveToFile(temporary)) {
        QFile::remove(temporary);
        failures->append(failed);
        return;
    }
    // An emptied list is written as an empty file; an empty temporary file for a list that has entries
    // means the write failed, and the old file stays.
    const bool condition = !exists || list.isEmpty() || FileSize(temporary) > 0;
    if (!SafeReplaceFile(target, temporary, WithExtension(target, QStringLiteral(".dmy")), condition,
                         core.ExitHooks.ReplaceOptions))
        failures->append(failed);
}

// Helper files of a swap that an earlier run did not finish; the swap never leaves the target depending
// on them.
void RemoveStaleHelpers(const TDirectories& dirs)
{
    for (const char* extension : {".tfi", ".tbf", ".twf", ".dmy"})
        QFile::remove(dirs.ProgramNamedDataFile(QString::fromLatin1(extension)));
}

void ReleaseObjects(TPravonCore& core)
{
    if (core.FExitReleased)
        return;
    core.FExitReleased = true;
    core.FMailEvents.clear();
    core.FPendingDeletes.clear();
    core.FSeenIndex.clear();
    core.FAccounts.clear();
    if (core.ExitHooks.releaseObjects)
        core.Guarded(core.ExitHooks.releaseObjects);
    core.FSettingsFile.reset();
}

// Read with readdir, the name tested before anything else: the temporary folder may hold thousands of
// files, and this runs at the end of every run, also of a one-message classify. Like the folder's
// "Ind*.tmp" with case-insensitive names: regular files only, no links.
void RemoveIndexTemporaries(const QString& folder)
{
    DIR* dir = opendir(QFile::encodeName(folder.isEmpty() ? QDir::tempPath() : folder).constData());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        const size_t length = std::strlen(name);
        if (length < 7 || strncasecmp(name, "ind", 3) != 0 || strcasecmp(name + length - 4, ".tmp") != 0)
            continue;
        struct stat info;
        if (fstatat(dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            unlinkat(dirfd(dir), name, 0);
    }
    closedir(dir);
}
} // namespace

QStringList SaveOnExit(TPravonCore& core)
{
    QStringList failures;
    core.Guarded([&] {
        if (core.ExitHooks.stopSpeech)
            core.ExitHooks.stopSpeech();
    });
    core.FMailEvents.clear();

    core.Guarded([&] { SaveSettingsStep(core, &failures); });

    // Once released, the filter and the lists are gone: a second run must not write them as empty.
    if (core.FStartupComplete && !core.FAbort && !core.FExitReleased) {
        core.Guarded([&] { SaveFilterStep(core, &failures); });
        core.Guarded([&] {
            SaveListStep(core, core.ExitHooks.FoeList, QStringLiteral("Pravon.blf"), QStringLiteral(".tbf"),
                         &failures);
        });
        core.Guarded([&] {
            SaveListStep(core, core.ExitHooks.FriendList, QStringLiteral("Pravon.wlf"),
                         QStringLiteral(".twf"), &failures);
        });
        core.Guarded([&] { RemoveStaleHelpers(core.Dirs); });
    }

    core.Guarded([&] { ReleaseObjects(core); });
    core.Guarded([&] { RemoveIndexTemporaries(core.ExitHooks.TempFolder); });
    return failures;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/SafeReplaceFile.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
bool CopyOver(const QString& source, const QString& destination)
{
    QFile::remove(destination);
    return QFile::copy(source, destination);
}

bool SyncPath(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
} // namespace

bool SafeReplaceFile(const QString& target, const QString& temporary, const QString& safetyCopy,
                     bool condition, const TSafeReplaceOptions& options)
{
    const auto copy = options.copyFile ? options.copyFile : CopyOver;
    const qint64 size = QFileInfo(temporary).size();
    if (!condition) {
        QFile::remove(temporary);
        return false;
    }

    // Moving the old file aside and copying the new one in would leave a damaged or missing target if the
    // program died in between; a rename over the target is atomic, so the old content is never at risk.
    QFile::remove(safetyCopy);
    bool replaced = copy(temporary, safetyCopy) && QFileInfo(safetyCopy).size() == size;
    if (replaced) // the program's files are its user's alone, whatever the umask gave the temporary file
        QFile::setPermissions(safetyCopy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    replaced =
        replaced && SyncPath(safetyCopy) &&
        std::rename(QFile::encodeName(safetyCopy).constData(), QFile::encodeName(target).constData()) == 0;
    if (replaced && options.SyncToDisk)
        SyncPath(QFileInfo(target).absolutePath());
    QFile::remove(temporary);
    QFile::remove(safetyCopy);
    return replaced;
}

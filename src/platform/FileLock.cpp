// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileLock.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool TFileLock::TryLock(const QString& path)
{
    Release();
    const QByteArray name = QFile::encodeName(path);
    // O_CLOEXEC: a program started by a rule must not inherit the lock and keep it after Pravon ends.
    const int fd = QFileInfo(path).isDir()
                       ? ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                       : ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    FFd = fd;
    return true;
}

void TFileLock::Release()
{
    if (FFd >= 0) {
        ::close(FFd); // closing the last descriptor releases the lock
        FFd = -1;
    }
}

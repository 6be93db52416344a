// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/CompleteFile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The C library's text for an errno code, decoded from the local 8-bit encoding.
QString SystemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool WriteAll(int fd, const QByteArray& content)
{
    qsizetype done = 0;
    // write() may take fewer bytes than asked, so it is called again from the first unwritten
    // byte. A signal interruption is retried, and a write of zero bytes is given ENOSPC so the
    // caller still gets a reason.
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, static_cast<size_t>(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

void SyncFolder(const QByteArray& folder)
{
    // Syncing the folder makes the new name itself durable; a folder that cannot be opened is left
    // unsynced without failing.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool WriteCompleteFile(const QString& path, const QByteArray& content, QString* error, bool exclusive)
{
    // A link to the real file stays a link: the file it points to is replaced.
    const QFileInfo info(path);
    const QString resolved = !exclusive && info.isSymLink() && !info.canonicalFilePath().isEmpty()
                                 ? info.canonicalFilePath()
                                 : path;
    const QByteArray target = QFile::encodeName(resolved);
    // mkostemp replaces the six X characters with a unique suffix, so the temporary file lies in
    // the target's own folder and rename() stays on one file system.
    QByteArray temp = target + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC); // mode 0600
    if (fd < 0) {
        if (error)
            *error = SystemError(errno);
        return false;
    }
    struct stat written = {};
    // errno is cleared so that code holds the error of whichever call failed.
    errno = 0;
    bool ok = WriteAll(fd, content) && ::fsync(fd) == 0 && ::fstat(fd, &written) == 0;
    int code = errno;
    // A file shorter than content after fsync counts as a full disk.
    if (ok && written.st_size != content.size()) {
        ok = false;
        code = ENOSPC;
    }
    // close() may report a deferred write error; only the first error is kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    bool renamed = false;
    if (ok) {
        // link() refuses an existing name; rename() replaces it atomically.
        ok = exclusive ? ::link(temp.constData(), target.constData()) == 0
                       : ::rename(temp.constData(), target.constData()) == 0;
        code = errno;
        // After link() the temporary name still exists; only a successful rename() consumed it.
        renamed = ok && !exclusive;
    }
    if (!renamed)
        ::unlink(temp.constData()); // after link() the copy lives on under its own name
    if (!ok) {
        if (error)
            *error = SystemError(code);
        return false;
    }
    // The folder of the resolved path is synced, since that is where the new entry lives.
    SyncFolder(QFile::encodeName(QFileInfo(resolved).absolutePath()));
    return true;
}

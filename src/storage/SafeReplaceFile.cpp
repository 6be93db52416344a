#include "storage/SafeReplaceFile.h"

#include <QFile>
#include <QFileInfo>

namespace {
bool CopyOver(const QString& source, const QString& destination)
{
    QFile::remove(destination);
    return QFile::copy(source, destination);
}
} // namespace

bool SafeReplaceFile(const QString& target, const QString& temporary, const QString& safetyCopy, bool condition,
                     const TSafeReplaceOptions& options)
{
    const auto copy = options.copyFile ? options.copyFile : CopyOver;
    const qint64 size = QFileInfo(temporary).size();
    if (!condition) {
        QFile::remove(temporary);
        return false;
    }

    bool replaced = false;
    QFile::remove(safetyCopy);
    const bool hadTarget = QFile::exists(target);
    if (!hadTarget || QFile::rename(target, safetyCopy)) {
        const bool copied = copy(temporary, target);
        replaced = copied && QFileInfo(target).size() == size;
        if (!replaced) {
            // The old content must survive a failed write.
            if (hadTarget)
                CopyOver(safetyCopy, target);
            else
                QFile::remove(target);
        }
    }
    QFile::remove(temporary);
    QFile::remove(safetyCopy);
    return replaced;
}

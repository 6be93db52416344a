// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartupInstance.h"

#include "platform/SingleInstance.h"
#include "platform/StandardPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

TInstanceLock::TInstanceLock(QString runtimeFolder) : FRuntimeFolder(std::move(runtimeFolder))
{
    if (FRuntimeFolder.isEmpty())
        FRuntimeFolder = StandardPaths::RuntimeFolder();
}

TInstanceLock::~TInstanceLock()
{
    // The folder is named after the data folder; runs on ever new folders (the demo) must not leave one each.
    if (FData) {
        FData.reset();
        QDir().rmdir(FDataFolder);
    }
}

QString TInstanceLock::DataLockFolder(const QString& dataDir) const
{
    // The canonical path, so that two spellings of one folder meet at the same lock.
    QString path = QFileInfo(dataDir).canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(QFileInfo(dataDir).absoluteFilePath());
    const QByteArray hash =
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QDir(FRuntimeFolder).filePath(QStringLiteral("Pravon-") + QString::fromLatin1(hash));
}

bool TInstanceLock::Acquire(const QString& dataDir, bool standardDataDir)
{
    if (standardDataDir) {
        FUser = std::make_unique<TSingleInstance>(FRuntimeFolder);
        if (!FUser->Acquire()) {
            FUser.reset();
            return false;
        }
    }
    FDataFolder = DataLockFolder(dataDir);
    FData = std::make_unique<TSingleInstance>(FDataFolder);
    if (!FData->Acquire()) {
        FData.reset();
        FUser.reset();
        return false;
    }
    return true;
}

bool TInstanceLock::SendWakeUp() const
{
    return TSingleInstance(FRuntimeFolder).SendWakeUp();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartupInstance.h"

#include "platform/SingleInstance.h"
#include "platform/StandardPaths.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

// An empty argument is replaced by StandardPaths::RuntimeFolder(). TryAcquire and SendWakeUp both
// use the folder that results.
TInstanceLock::TInstanceLock(QString runtimeFolder) : FRuntimeFolder(std::move(runtimeFolder))
{
    if (FRuntimeFolder.isEmpty())
        FRuntimeFolder = StandardPaths::RuntimeFolder();
}

TInstanceLock::~TInstanceLock() = default;

bool TInstanceLock::Acquire(const QString& dataDir, bool standardDataDir)
{
    // With the default FWaitMs of 0 the deadline has already expired, so one failed attempt
    // returns false. With kRestartWaitMs the loop retries every 100 ms for about 10 s.
    QDeadlineTimer deadline(FWaitMs);
    while (!TryAcquire(dataDir, standardDataDir)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

bool TInstanceLock::TryAcquire(const QString& dataDir, bool standardDataDir)
{
    if (standardDataDir) {
        FUser = std::make_unique<TSingleInstance>(FRuntimeFolder);
        // A refused per-user lock is dropped at once, so UserInstance() returns nullptr.
        if (!FUser->Acquire()) {
            FUser.reset();
            return false;
        }
    }
    // A missing data folder skips the data lock. A refused data lock also releases the per-user
    // lock just taken, so this run holds neither.
    if (QFileInfo(dataDir).isDir() && !FData.TryLock(dataDir)) {
        FUser.reset();
        return false;
    }
    return true;
}

bool TInstanceLock::SendWakeUp() const
{
    return TSingleInstance(FRuntimeFolder).SendWakeUp();
}

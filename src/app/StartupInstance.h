// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileLock.h"

#include <QString>
#include <memory>

class TSingleInstance;

// One running program per data folder: every run holds a kernel lock on the data folder itself, so runs
// with different runtime folders (a cron job and the desktop) still exclude each other and a killed run
// leaves nothing behind. A run on the standard data folder also holds the per-user lock whose message
// slot wakes the running desktop program.
class TInstanceLock
{
public:
    // runtimeFolder: where the per-user lock and its message slot live; empty: the user's runtime folder.
    explicit TInstanceLock(QString runtimeFolder = {});
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // False when another run holds either lock; this one then holds none. A data folder that does not
    // exist (a run that writes nothing) has nothing to lock.
    bool Acquire(const QString& dataDir, bool standardDataDir);
    // Acquire keeps trying this long before it gives up (a restart waits for the old run to end).
    void SetWaitForLock(int msecs) { FWaitMs = msecs; }
    // The argument of a restart: the new run waits for the lock instead of waking the old run.
    static QString WaitArgument() { return QStringLiteral("--wait-for-instance"); }
    static constexpr int kRestartWaitMs = 10000;
    // The per-user lock with its message slot; nullptr unless held.
    TSingleInstance* UserInstance() const { return FUser.get(); }
    // Asks the desktop program on the standard data folder to come to the front.
    bool SendWakeUp() const;

private:
    bool TryAcquire(const QString& dataDir, bool standardDataDir);

    QString FRuntimeFolder;
    int FWaitMs = 0;
    std::unique_ptr<TSingleInstance> FUser;
    TFileLock FData;
};

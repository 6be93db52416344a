// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <memory>

class TSingleInstance;

// One running program per data folder. Every run holds a lock named after its data folder; a run on the
// standard data folder also holds the per-user lock whose message slot wakes the running desktop program.
class TInstanceLock
{
public:
    // runtimeFolder: where the locks live; empty: the user's runtime folder.
    explicit TInstanceLock(QString runtimeFolder = {});
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // False when another run holds either lock; this one then holds none.
    bool Acquire(const QString& dataDir, bool standardDataDir);
    // The per-user lock with its message slot; nullptr unless held.
    TSingleInstance* UserInstance() const { return FUser.get(); }
    // Asks the desktop program on the standard data folder to come to the front.
    bool SendWakeUp() const;
    // The folder of the lock for this data folder.
    QString DataLockFolder(const QString& dataDir) const;

private:
    QString FRuntimeFolder;
    std::unique_ptr<TSingleInstance> FUser;
    std::unique_ptr<TSingleInstance> FData;
    QString FDataFolder;
};

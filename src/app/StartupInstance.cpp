// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartupInstance.h"

#include "platform/SingleInstance.h"
#include "platform/StandardPaths.h"

#include <QFileInfo>

TInstanceLock::TInstanceLock(QString runtimeFolder) : FRuntimeFolder(std::move(runtimeFolder))
{
    if (FRuntimeFolder.isEmpty())
        FRuntimeFolder = StandardPaths::RuntimeFolder();
}

TInstanceLock::~TInstanceLock() = default;

bool TInstanceLock::Acquire(const QString& dataDir, bool standardDataDir)
{
    if (standardDataDir) {
        FUser = std::make_unique<TSingleInstance>(FRuntimeFolder);
        if (!FUser->Acquire()) {
            FUser.reset();
            return false;
        }
    }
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

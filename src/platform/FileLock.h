// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A kernel lock (flock) held until Release, destruction or the end of the process, however it ends: a
// killed run never leaves a lock behind, and there is no content that could be half written. The path may
// be a folder (nothing is created: a run that must write nothing can still hold it) or a file, which is
// created (mode 0600) when missing and never removed, since removing a locked file lets a second run lock
// a new file of the same name.
class TFileLock
{
public:
    TFileLock() = default;
    ~TFileLock() { Release(); }
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    // False when another process (or another lock in this one) holds it, or the path cannot be opened.
    bool TryLock(const QString& path);
    void Release();
    bool IsHeld() const { return FFd >= 0; }

private:
    int FFd = -1;
};

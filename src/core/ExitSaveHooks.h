// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/SafeReplaceFile.h"

#include <QString>
#include <functional>

// The parts of a run that the exit writes back besides the settings. Each is optional: a part whose
// functions are unset is skipped, so the exit works before every subsystem is wired in.
struct TExitSaveList
{
    std::function<bool()> isEmpty;
    // Writes the list, one entry per line, into path (replacing the file); false on failure.
    std::function<bool(const QString& path)> saveToFile;
};

struct TExitSaveHooks
{
    // Stops speech output (the queued events are discarded by the exit itself).
    std::function<void()> stopSpeech;

    // The content filter: words it knows now, words it knew when loaded, and writing its table.
    std::function<int()> filterWordCount;
    int FilterWordsAtLoad = 0;
    std::function<bool(const QString& path)> saveFilter;

    TExitSaveList FoeList;
    TExitSaveList FriendList;

    // Releases the lists, the filter, buffers and the single-instance lock.
    std::function<void()> releaseObjects;

    // Where "Ind*.tmp" files are removed; empty: the system's temporary folder.
    QString TempFolder;
    // Tests simulate short writes of the swap here.
    TSafeReplaceOptions ReplaceOptions;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

// Swaps a freshly written temporary file in for target. The new content is staged under the safety-copy
// name (".dmy") beside target, checked for the temporary file's size, flushed to disk and renamed over
// target in one step: whenever the program dies, target holds either its old or its new content. With
// condition false (an empty temporary file where something should have been written) the temporary file
// is deleted and target stays as it was. Returns true when target now holds the temporary file's content.
struct TSafeReplaceOptions
{
    // Copies source onto destination; replaceable so tests can simulate a short write.
    std::function<bool(const QString& source, const QString& destination)> copyFile;
    // Flushes the new content to the disk before it replaces target (survives a power failure too).
    bool SyncToDisk = true;
};

bool SafeReplaceFile(const QString& target, const QString& temporary, const QString& safetyCopy,
                     bool condition, const TSafeReplaceOptions& options = {});

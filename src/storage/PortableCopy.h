// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Directories.h"

#include <QString>
#include <QtGlobal>
#include <functional>

// The portable copy: the program with its shipped files and the user's data in a folder of its own, often
// on a removable drive. The copy's program file ends with a marker that tells it at start-up that it is
// portable and whether its account file is protected by a password.
namespace PortableCopy {

// Little-endian trailers of a copy's program file.
constexpr quint32 kEncryptedMarker = 8985005; // bytes AD 19 89 00
constexpr quint32 kPlainMarker = 8277654;     // bytes 96 4E 7E 00

enum class TKind
{
    None,
    Plain,     // copy without password: account file type 1
    Encrypted, // copy with password: account file type 2
};

// Results of CreatePortableCopy.
constexpr int kOk = 0;
constexpr int kCancelled = 201;
constexpr int kFailed = -1;

QString RootFolderName();
QString DataFolderName();

// The kind named by the last four bytes of programFile; None when it has no marker or cannot be read.
TKind DetectPortableMode(const QString& programFile);
// True when a file can be created in folder (it is removed at once).
bool CanWriteProgramFolder(const QString& folder);
QString ProgramFolderNotWritableText();

// Called after each block with the file's total and copied bytes; false cancels the copy.
using TProgress = std::function<bool(qint64 total, qint64 done)>;
// Copies in blocks of 64 KiB and flushes the target to the disk before closing it. A cancelled or failed
// copy removes the target. With trailer, the marker's four bytes follow the content.
bool CopyFileWithProgress(const QString& source, const QString& target, const TProgress& progress,
                          QString* error = nullptr, TKind trailer = TKind::None);

// Whether a program copied into folder could be started from there: FAT volumes mounted with "showexec"
// or any "noexec" mount keep the copy from being executable.
enum class TTargetProbe
{
    Executable,
    NotExecutable,
    NotWritable,
};
TTargetProbe ProbeTarget(const QString& folder);

struct TJob
{
    QString ProgramFile;  // the running program file
    TDirectories Dirs;    // the running program's folders
    QString TargetFolder; // the folder chosen by the user; the copy's root folder goes below it
    bool WithPassword = false;
    TProgress progress;   // between blocks; false cancels
    std::function<bool()> cancelled; // asked after each file
    // The copy's root folder exists already: true replaces it once the new copy is complete.
    std::function<bool(const QString& root)> replaceExisting;
    // Writes the live account file converted to type (1 or 2) as target; false on failure (told already).
    std::function<bool(const QString& target, int type)> convertAccounts;
};

struct TResult
{
    int Code = kFailed;
    QString Root;  // the copy's root folder
    QString Error; // what failed; empty when cancelled or refused
};

// Builds the copy in a hidden folder beside its final place and moves it there at the end, so that
// a cancel or an error removes exactly what this run created and an existing copy is never half
// overwritten.
TResult CreatePortableCopy(const TJob& job);

} // namespace PortableCopy

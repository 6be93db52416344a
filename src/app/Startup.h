// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Directories.h"

#include <QDateTime>
#include <QString>
#include <functional>

class TPravonCore;
class TInstanceLock;
class TUiPort;
struct TAccountFileSettings;

// How a run starts. The desktop program and the headless commands share one sequence and differ only here.
struct TStartupOptions
{
    // The data folder itself (the folder holding "Pravon.acc", "Pravon.ini", ...); empty: the standard one.
    QString DataDir;
    // The folder of the shipped defaults; empty: the executable's folder.
    QString ProgramDir;
    // The program's name for its own files ("Pravon.ini", "Pravon.log"); empty: the executable's name.
    QString ProgramName;
    // The running program file, whose last bytes mark a portable copy; empty: this executable.
    QString ProgramFile;
    bool Portable = false;
    // Load the accounts, asking for the master password of a protected account file. Commands that work
    // on message files need no account and skip this.
    bool LoadAccounts = true;
    // Arm the check timers and, with "Bei Programmstart E-Mails abrufen", the check 10 seconds after the
    // start, and the password generator's entropy timer (the window's run); a headless command checks once
    // by itself.
    bool ArmTimers = true;
    // How long after the start "Bei Programmstart E-Mails abrufen" checks.
    int StartCheckDelayMs = 10000;
    // Write nothing during start-up (lifecycle markers, first-start files, folders); the caller also skips
    // the exit-time saving.
    bool ReadOnly = false;
    // The account file of this run (tests point the user key elsewhere); unset: the standard one.
    std::function<void(TAccountFileSettings&)> adjustAccountFile;
};

enum class TStartupResult
{
    Ok,
    AlreadyRunning,    // another run holds this data folder; nothing was touched
    AccountFileFailed, // the account file could not be opened; the abort flag is set, nothing is written
    ProgramFolderNotWritable, // a portable copy cannot write beside itself; told, nothing was written
};

namespace Startup {

// The data folder a run without DataDir uses (not created here).
QString StandardDataDir(const QString& programDir, bool portable);
// The folder table for an explicit data folder: the shipped defaults come from programDir, the previous
// version's folder "HVPravon" is looked for beside the data folder. create: make the data folder.
TDirectories DirectoriesFor(const QString& dataDir, const QString& programDir, const QString& programName,
                            bool create, TUiPort* port);

} // namespace Startup

// Runs the start-up sequence on core: data folder, single instance, signatures, settings file, migration
// of older files, content filter, lifecycle markers, settings, friend/foe lists, first-start flag, accounts
// with the master password, rules, signatures and zones from the shipped defaults on the first start, and
// the purge of old local copies. The lifecycle markers reach the disk only once the accounts are open, so a
// run that ends at the master password leaves every file as it was.
// The application's name and version for Qt (settings paths, --version of Qt's own options).
void SetApplicationNames();

TStartupResult RunStartup(TPravonCore& core, const TStartupOptions& options, TInstanceLock& lock);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class TUiPort;

// The folders and file names of one run; every folder ends with "/".
struct TDirectories
{
    QString ProgramDir;   // the executable's folder: shipped defaults, sounds, help
    QString AppDataDir;   // the user's application-data folder
    QString DataDir;      // "HVPravon3" below it (or below the program folder)
    QString OldDataDir;   // "HVPravon": the previous major version's data, only migrated from
    QString LocalCopyDir; // "MailDB" below the data folder
    QString MacroDir;     // "Macros" below the data folder
    QString SoundDir;     // "Sound" below the program folder
    QString ProgramName;  // the executable's name without extension: "Pravon"
    bool IsPortable = false;

    QString DataFile(const QString& name) const { return DataDir + name; }
    QString ProgramFile(const QString& name) const { return ProgramDir + name; }
    // The data-folder file named like the program with this extension (".ini", ".log", ".dic", ...).
    QString ProgramNamedDataFile(const QString& extension) const { return DataDir + ProgramName + extension; }
    QString SettingsFile() const { return ProgramNamedDataFile(QStringLiteral(".ini")); }
};

// The folder path cleaned and ending with "/", as the folder table keeps its folders.
QString FolderWithSlash(const QString& folder);

// Fills the folder table and creates the data folder with its parents. When it can neither be found nor
// created the user is told (through port, when given) and start-up goes on.
TDirectories ResolveDirectories(const QString& programDir, const QString& appDataDir,
                                const QString& programName, bool portable, TUiPort* port);
// The folder table of this run, from the platform's standard places.
TDirectories ResolveStandardDirectories(bool portable, TUiPort* port);

// Unless portable: copies the old data folder's file of the same name when dataPath is missing.
// Returns true when it copied.
bool MigrateOldFile(const TDirectories& dirs, const QString& dataPath);
// Unless portable: deletes the old data folder's file of the same name.
void DeleteOldFile(const TDirectories& dirs, const QString& dataPath);
// Creates a folder with its parents; when that fails, the write-rights message names it.
bool EnsureWritableFolder(const QString& folder, TUiPort* port);
// Creates folder (and missing parents) so that only its owner can enter it, whatever the umask; with
// tightenExisting a folder that is already there loses its group and other rights as well.
bool MakePrivateFolder(const QString& folder, bool tightenExisting);

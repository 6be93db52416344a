// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TAccountFile;
class TUiPort;
struct TDirectories;

struct TAccountMigrationResult
{
    bool Imported = false;       // the previous version's accounts are now in the live file
    bool DeleteOldFiles = false; // the user agreed; the caller deletes the friend, foe and filter files later
};

// Start-up: when the previous version's "Pravon.acc" was copied into the data folder, it is moved to
// "Pravon.tcc" and imported into a new live file of type 0. On success the user is asked whether the old
// files go; the account, signature, settings and rules files are then deleted here.
TAccountMigrationResult MigrateOldAccountFile(TAccountFile& accountFile, const TDirectories& dirs,
                                              TUiPort& port);

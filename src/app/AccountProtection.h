// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/AccountFile.h"

class TIniFile;
class TPravonCore;

// How the account file is protected: bound to this user account (a portable copy: its own key, type 1)
// or by a master password (type 2). The choice is kept in the settings file, so a file made again later
// (after the last account was removed) is protected the same way.
namespace AccountProtection {

constexpr int kBound = 0;
constexpr int kMasterPassword = 2;

// The mode a new live file is made in for this choice.
TAccountFileMode ModeFor(int choice, bool portable);
// The choice kept in the settings (kBound when none).
int StoredChoice(const TIniFile& settings);
// The protection of the live file now; without a file, the stored choice.
int CurrentChoice(const TPravonCore& core);

// Converts the live file to the chosen protection (asking "Passwort für Kontodaten ALT" for a file under a
// master password and the new password for kMasterPassword; kMasterPassword again sets a new one) into
// the temporary file, puts it live safely and lets the account file use the new master key. A wrong old
// password or any failure leaves the live file as it was. True when done.
bool ChangeProtection(TPravonCore& core, int choice);

} // namespace AccountProtection

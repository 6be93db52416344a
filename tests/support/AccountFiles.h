// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/AccountFile.h"

#include <QString>

// Writes a password-protected account file (type 2, as a portable copy keeps it) holding these accounts,
// through the program's own code. True when the file exists afterwards.
bool WriteProtectedAccountFile(const QString& path, const QString& masterPassword,
                               TAccountFile::TAccountList& accounts);

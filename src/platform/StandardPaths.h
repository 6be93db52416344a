// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where this platform keeps the folders the program asks the system for.
namespace StandardPaths {

// The per-user application-data folder: PRAVON_APPDATA, else $XDG_DATA_HOME, else ~/.local/share.
QString ApplicationDataFolder();
// The per-user configuration folder: $XDG_CONFIG_HOME, else ~/.config.
QString ConfigFolder();
// The user's runtime folder for locks and sockets: $XDG_RUNTIME_DIR, else the temporary folder.
QString RuntimeFolder();
// The folder of the running executable, and its name without extension ("Pravon").
QString ProgramFolder();
QString ProgramName();
QString UserName();
// The machine's host name (uname's node name, what gethostname gives); also the default mail greeting name.
QString ComputerName();

} // namespace StandardPaths

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Starting the program with the desktop session: the XDG autostart entry "HVPravon.desktop" in
// $XDG_CONFIG_HOME/autostart whose Exec line is the program path.
namespace Autostart {

// The entry's path for this user.
QString EntryPath();
// on: writes the entry for programPath (replacing an older one); off: removes it when present.
// False with the reason in error when the entry cannot be written or removed.
bool SetAutostartAt(const QString& entryPath, bool on, const QString& programPath, QString* error = nullptr);
// The same for this user's entry and the running program. A portable copy never touches the entry.
bool SetAutostart(bool on, bool portable, QString* error = nullptr);
// The Exec value that starts programPath: quoted and escaped as desktop entries require.
QString ExecLine(const QString& programPath);

} // namespace Autostart

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>

class TIniFile;

// The lifecycle markers in section "Access" of the settings file and the first-start flag.
namespace Lifecycle {

// "Last Used" = now, "Crash" = true: a start whose settings are never written at exit leaves them so.
void WriteStartMarkers(TIniFile& settings, const QDateTime& now);
// "Crash" = false after the settings were written at a clean exit.
void WriteCleanExitMarker(TIniFile& settings);
// Reads "General"/"FirstStart" (default true) and, when true, writes false.
bool TakeFirstStart(TIniFile& settings);

} // namespace Lifecycle

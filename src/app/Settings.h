// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class TPravonCore;

// The settings file of a run, kept open in the core from start-up until the exit has written it.

// Migrates the file from the old data folder when needed and opens it. A file that cannot be read is
// reported in error and replaced by an empty one in memory, so the run goes on with the defaults.
bool OpenSettingsFile(TPravonCore& core, QString* error = nullptr);
// Writes the open file to disk as it stands (the lifecycle markers at start-up).
bool FlushSettingsFile(TPravonCore& core, QString* error = nullptr);

// Reads every option of the open settings file into core.Options, then does what loading does beyond the
// values (speech, columns, layout, content filter, tray icon, classification, hot keys, timers), each
// step guarded. Also the options page's "Abbruch".
void LoadSettings(TPravonCore& core);
// Puts every option into the open settings file in memory (nothing is written to disk).
void WriteSettings(TPravonCore& core);
// WriteSettings, re-arms the check timers and hot keys, and writes the file once, atomically.
bool SaveSettings(TPravonCore& core, QString* error = nullptr);
// The button "&Speichere Einstellungen", with its messages. True when the options were saved.
bool SaveSettingsCommand(TPravonCore& core);
// Shows or hides the three red links of the main page that point at risky settings.
void RefreshSettingHints(TPravonCore& core);
// Applies "Mit Windows starten"; never for a portable copy. False when the entry could not be changed.
bool ApplyAutostart(TPravonCore& core);
// A settings backup was restored: nothing is written at exit and saving refuses until the next start.
void MarkSettingsImported(TPravonCore& core);

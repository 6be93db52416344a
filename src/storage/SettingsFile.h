// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/Options.h"

#include <QDateTime>
#include <QString>
#include <functional>

class TIniFile;

// What reading the settings needs from the running program.
struct TSettingsEnvironment
{
    QString ProgramDir; // a portable copy repairs stored paths onto the drive it runs from
    QString SoundDir;   // holds the default new-mail sound "nmG.wav"
    bool IsPortable = false;
    QDateTime Now; // "LastCheck" when the key is missing or unreadable
    // The system's default mail client command; empty when there is none.
    std::function<QString()> DefaultMailClient;
};

// Reads every option of the settings file into options. Never fails: a missing key or a value of the wrong
// form gives the default, values outside a control's range are repaired, the blocklist zones are read from
// "Blacklistet", and the mail client and sound paths fall back as the environment allows.
void ReadOptions(const TIniFile& ini, const TSettingsEnvironment& env, TOptions* options);
// Writes every option except "MaxFilterBodySize" into ini (in memory), in the order of a save.
void WriteOptions(TIniFile& ini, const TOptions& options, const QDateTime& now);

// Whether a "Standard E-Mail Programm" text names a program that can be started: an existing file, or a
// command whose first word is an existing file or a program found on the search path.
bool IsStartableProgram(const QString& command);

// The zone list of "Blacklisted"/"Num" and "Blacklistet" (also of a zone file such as "BaseServ.bls")
// replaces options->BlocklistServers.
void ReadBlocklistZones(const TIniFile& ini, TOptions* options);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class TPravonCore;
struct TOptions;

// Levels 1 to 4 set the four stage switches of the options; level 5 keeps the user's own choice.
// Loading the settings runs this too, so at levels 1 to 4 the stored level wins over the stored switches.
void ApplyLevelToSwitches(TOptions& options);

// The level's track bar moved (or the settings were loaded): sets the switches, then refreshes the warnings
// of the lists and zones when their stage is on.
void ApplyProtectionLevel(TPravonCore& core);

// "&Hinzu" of "Externe Quellen": asks for a zone and adds it ticked unless it is listed already.
// True when a zone was added.
bool AddBlocklistZoneCommand(TPravonCore& core);
// The typed text as the list stores it; empty when it is no domain name (a comma would break the stored
// "zone,state" entry).
QString NormalizeBlocklistZone(const QString& text);
// "&Löschen": removes the selected zone (0-based row; outside the list nothing happens).
void RemoveBlocklistZoneCommand(TPravonCore& core, int row);

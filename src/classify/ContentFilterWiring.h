// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class TPravonCore;

// Makes the core's content filter part of the run: it keeps the interface responsive through the core's
// UI port, loading the settings pushes the "Brain" values into it, and the exit writes its table back
// when it has grown. Call once after the core is created, before the settings are loaded.
void WireContentFilter(TPravonCore& core);

// The start-up step after the settings: loads "Pravon.afi" from the data folder when it exists and
// remembers its size for the exit (readOnly: writes nothing, not even the table's index). Returns the text
// of the label "lblKI" ("Die K.I. kennt N Begriffe").
QString LoadContentFilterAtStart(TPravonCore& core, bool readOnly = false);

// "Inhaltsfilter zurücksetzen": asks, and on "Ja" deletes the table file, forgets everything learned and
// sets the remembered count to 0. Returns true when reset; the label then reads "Die K.I. kennt 0 Begriffe".
bool AskAndResetContentFilter(TPravonCore& core);

class TMailInformation;

// "Lerne" / "unerwünschte Mail" (good = false) and "erwünschte Mail" (good = true) of the mail list: learns
// the focused message when its row is selected (none focused: "Keine Nachricht ausgewählt!"), then scores
// every message again, shows the new knowledge and refreshes the mail list.
void LearnFromMailList(TPravonCore& core, const TMailInformation* focused, bool rowSelected, bool good);

// "Bewertung": switches how the content score is computed and scores every message again. The learned
// table stays as it is, so switching back needs no retraining.
void SetContentScoring(TPravonCore& core, int scoring);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TAccount;
class TPravonCore;

// The check timers: one global timer ("Alle Postfächer in gleichem Zeitabstand prüfen") or one timer per
// active account with its own interval. Call ArmCheckTimers at start, when the global interval option
// changes and when accounts are saved.
void ArmCheckTimers(TPravonCore& core);
// The global timer's tick: nothing while the user works in the mail list; with "Autocheck" on, a check
// of all accounts.
void GlobalTimerTick(TPravonCore& core);
// An account timer's tick: a check of that account unless the user works in the mail list, "Autocheck"
// is off, a check runs or the computer is offline; then the mail list, automatic spam deletion and
// MarkAllSeen.
void AccountTimerTick(TPravonCore& core, TAccount& account);

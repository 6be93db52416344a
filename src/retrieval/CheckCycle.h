// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "retrieval/Pop3Setup.h"

#include <QString>
#include <vector>

class TAccount;
class TPravonCore;

// The check cycle: log into an account, list its messages, capture the new ones (TOP 100, or RETR when
// the content filter is on and the message is small), classify each with all stages, delete what
// classification marked, and report through the UI port.
//
// What the caller sets up before the first check:
// - core.Options (loaded settings: "&Online Status Prüfen", content filter, "MaxSize", sounds, ...),
// - the accounts (core.AddAccount / LoadAccounts) with server, port, login and password,
// - the classifier's lists, rules and content filter as far as they are wanted,
// - optionally core.Check.Hooks (mail list, "STOP" button, tray hint, online check) and core.Check.Pop3
//   (read timeout, extra trusted certificates).
// Everything runs on the calling (UI) thread; POP3 commands pump the UI port while they wait.

// Account numbers are 1-based. Result: MailCount after a check that captured new messages, -1 after an
// error while capturing or "STOP", 0 otherwise (nothing new, not online, already checking, connect or
// listing error). full = false is the quick re-check after deletions.
int CheckAccount(TPravonCore& core, int accountNumber, bool full = true);

// Queues the account's sound (or the default sound) unless sounds are off or the file is missing.
void QueueNewMailSound(TPravonCore& core, const TAccount& account);

// The check button, "ALLE", the global timer and the start-up check: every active account in turn,
// then the mail list, the automatic spam deletion and MarkAllSeen. False when it did not run (a check
// is running, or not online).
bool CheckAllAccounts(TPravonCore& core);
// The same for one account, by its 0-based position.
bool CheckOneAccount(TPravonCore& core, int accountPosition);

// Forgets every captured message of the account, so the next check captures and classifies all again.
void ResetAccount(TPravonCore& core, int accountNumber);

// The "STOP" button: cuts the connection (no QUIT, so nothing is deleted), sets the stop flag and clears
// the checking and deleting flags.
void PressStop(TPravonCore& core);

// The online check with the options (or the hook that replaces it).
bool IsOnline(TPravonCore& core);
// The POP3 options of this run: the connect timeout from the settings, the rest from core.Check.Pop3.
TPop3Options Pop3OptionsOf(const TPravonCore& core);

// The "Prüfe Konto" menu of the button and the tray, as data.
struct TAccountMenuItem
{
    enum TKind
    {
        CheckAll,
        Separator,
        CheckAccount,
        Submenu,
        ResetAccount
    };
    TKind Kind = Separator;
    QString Caption;
    int AccountPosition = -1;               // CheckAccount and ResetAccount
    std::vector<TAccountMenuItem> Children; // Submenu ("Zurücksetzen")
};
// "ALLE" and a separator with more than one account, one entry per active account, and (not for the
// tray) a separator and "Zurücksetzen" with one entry per active account when that gives more than two
// entries.
std::vector<TAccountMenuItem> AccountMenuItems(const TPravonCore& core, bool trayMenu);
// Runs a menu entry.
void ActivateAccountMenuItem(TPravonCore& core, const TAccountMenuItem& item);

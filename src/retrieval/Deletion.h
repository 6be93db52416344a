// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/UiHooks.h"
#include "retrieval/CheckState.h"

#include <QString>

class TPravonCore;

// Deletion on the server. Messages are numbered by their 1-based position in the account's Mails; each
// is found again on the server through its UIDL, so a mailbox renumbered by another client loses only
// the messages that were meant. Deletions take effect with QUIT: a session whose connection breaks
// deletes nothing, and the messages come back as new at the next check.

struct TDeleteResult
{
    bool Ok = true;   // the session ran to its end
    QString Error;    // "Kann UIDL nicht abrufen", "Nachricht nicht abrufbar", ... when not ok
    int Deleted = 0;  // DELE accepted and committed by QUIT
    int Vanished = 0; // already gone from the server ("Nicht mehr verfügbar ")
};

// One POP3 session for account accountNumber (1-based) that deletes the given messages, highest first,
// with a local copy first when "Nachrichten vor dem Löschen lokal sichern" is on.
TDeleteResult DeleteMessages(TPravonCore& core, int accountNumber, const TIntArray& numbers,
                             bool showProgress);
// The messages classification marked during a check (core.FPendingDeletes).
void DeletePendingMessages(TPravonCore& core, int accountNumber);

// The rows the mail list would show for the accounts as they are (active accounts, in order), with the
// status image of each message's category and no tick.
TMailRows MailRowsFromAccounts(TPravonCore& core);
// The rows of the window's mail list (hook) or, without a window, MailRowsFromAccounts.
TMailRows CurrentMailRows(TPravonCore& core);

// Deletes every ticked row that is not protected (image 10), asking first when "Löschen von Nachrichten
// bestätigen" is on; quick re-check of the accounts afterwards. Clears the busy flag at its end.
void DeleteSelected(TPravonCore& core, TMailRows& rows);
// "Lösche Auswahl": nothing while busy; otherwise holds the busy flag and runs DeleteSelected.
void DeleteSelectedCommand(TPravonCore& core, TMailRows& rows);
// "Lösche Spam": ticks the rows shown as spam, foe or virus suspicion, then DeleteSelected.
void DeleteSpam(TPravonCore& core, TMailRows& rows);
// After a check, when "Spam automatisch löschen" is on: ticks the spam rows (image 16) of the current
// mail list and deletes them with a local copy and without asking; both options are restored afterwards.
void AutoDeleteSpam(TPravonCore& core);

// The local copies of this run (folder "MailDB" and "Pravon.dic" of core.Dirs).
TLocalMailStore& LocalMailStoreOf(TPravonCore& core);
// Start-up: deletes the local copies older than "OldMailsDelete" days. Returns how many.
int PurgeOldLocalCopies(TPravonCore& core);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TMailInformation;
class TPravonCore;

// Starts the mail program of the account at position (0-based), or the default mail client of the
// settings for -1 or an account without one. Without any client it says "Kein E-Mail Client festgelegt".
// True when a program was started.
bool StartMailClient(TPravonCore& core, int accountPosition);

// "Antw." of the mail list: a new message to the sender with "Re: " before the subject, no body. Without a
// message: "<b>Keine Nachricht ausgewählt!</b>".
void ReplyToMail(TPravonCore& core, const TMailInformation* mail);

// "Neu": an empty new message (never the direct path: it has no recipient). Sets FSelfMinimized; the
// window minimises itself.
void NewMailCommand(TPravonCore& core);

// "E-Mail Client ...": after a self-minimisation the default client; otherwise, unless busy, the client of
// the current row's account (rowCurrent: a row is current; accountPosition: its account, -1 for a row
// without a message). True when the window is to minimise (FSelfMinimized is then set).
bool StartProgramCommand(TPravonCore& core, bool rowCurrent, int accountPosition);

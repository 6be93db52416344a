// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TPravonCore;

// Starts the mail program of the account at position (0-based), or the default mail client of the
// settings for -1 or an account without one. Without any client it says "Kein E-Mail Client festgelegt".
// True when a program was started.
bool StartMailClient(TPravonCore& core, int accountPosition);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TPravonCore;

// Plays the queued sounds, popups and announcements one after the other once the mail list has been
// rebuilt. The "STOP" button ends the playback meanwhile (StopMailEvents); what is left is discarded.
// Nothing happens while other work holds the busy flag: its events wait for the next rebuild.
void ProcessMailEvents(TPravonCore& core);
// "STOP" during the playback: the sentence being spoken is cut and no further event is played.
void StopMailEvents(TPravonCore& core);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// One queued output, played after the mail list has been rebuilt.
struct TMailEvent
{
    enum Kind : quint8 { PlaySound = 0, ShowPopup = 1, SpeakText = 2 };

    quint8 EventKind = PlaySound;
    QString EventText;   // sound file path, or the text to speak
    QString PopupTitle;  // popup title ("Wichtig")
    QString PopupBody;   // popup HTML body
    QString PopupDetail; // a second copy of the body
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QImage>
#include <QRectF>

class QPainter;

// The program's shared pictures, drawn as vectors so they stay sharp at every size and pixel ratio.
// The numbered entries are the indexes the mail list, the popup and the log book use.
enum class TImage
{
    Important = 4,
    Friend = 7,
    Protected = 10,
    Warning = 11, // popup summary, log-book warning
    Failure = 12, // popup event, log-book error
    NoVerdict = 13,
    NoAttachment = 14, // empty
    Attachment = 15,
    Spam = 16,
    Foe = 17,
    Suspicious = 18,

    // Account tabs and the tray.
    MailOpen = 100,
    MailClosed,
    MailDisabled,
    MailFlash,
    MailError,

    // The message dialog.
    DialogWarning,
    DialogInformation,
    DialogError,
    DialogQuestion,
};

// Pixmaps for 16, 24, 32 and 48 px at pixel ratios 1 and 2. Needs a QGuiApplication.
QIcon PravonImage(TImage id);
// By list index; an index without a picture gives an empty icon.
QIcon PravonImage(int index);
// Draws the picture into target, whose 16x16 design is scaled to the rectangle.
void PaintPravonImage(QPainter& painter, const QRectF& target, TImage id);
// One picture at size x size device pixels on a transparent background.
QImage RenderPravonImage(TImage id, int size);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The texts of the alert popup and its links, without widgets.
namespace PopupText {

// "Pravon " + title.
QString Title(const QString& title);
// The message: a title line linking to "show", a blank line, then the body (the program's HTML; message
// text inside it is escaped by whoever built it).
QString Message(const QString& title, const QString& body);
// The summary's "<IND x=\"150\">" column marks become a fixed gap for the rich-text view.
QString ForDisplay(const QString& html);

// The body for a desktop notification: line breaks for <br> and <hr>, a tab for a column mark, entities
// decoded, links and every other tag dropped. With markup (the server's "body-markup") bold, italic and
// underline stay and the text is escaped again; without it the result is plain text.
QString ForNotification(const QString& html, bool markup);

// A link of the popup or the mini-log: "show" brings the window up; "account,position" (both 1-based) also
// selects that message.
struct TLink
{
    bool Valid = false;
    bool ShowOnly = false;
    int Account = 0;
    int Position = 0;
};
TLink ParseLink(const QString& href);

} // namespace PopupText

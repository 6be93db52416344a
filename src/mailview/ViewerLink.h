// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class TUiPort;

// The text "Gehe zu >>" shows for a link under the mouse: the target fully encoded, a non-ASCII host in
// its ACE form, so a look-alike host shows as what it is. Empty for an empty target.
QString LinkDisplayText(const QUrl& target);

// Only web links may be handed to the browser.
bool IsWebLink(const QString& target);

// After the target was copied to the clipboard: asks whether it should also be opened; Yes starts
// "xdg-open" with it for a web link. Other links are only reported as copied. True when started.
bool OfferLinkInBrowser(
    TUiPort& port, const QString& target,
    const std::function<bool(const QString& program, const QStringList& arguments)>& start);

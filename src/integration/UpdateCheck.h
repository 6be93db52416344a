// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

class TPravonCore;

// The version check and the note about a new main version, both from the update address
// ("Update"/"BaseUrl"). Nothing is installed: the package manager updates the program; "Ja" opens the
// announced page in the browser.
namespace UpdateCheck {

// The update address without trailing "/"; empty: nothing is downloaded.
QString BaseUrl(const TPravonCore& core);
// <0, 0, >0 as a is older, equal, newer than b; numbers compared one by one ("3.10" is newer than "3.9").
int CompareVersions(const QString& a, const QString& b);

// "control.inf": [Update] Version=3.1.0, Url=https://...
struct TControlFile
{
    QString Version;
    QString Url;
};
TControlFile ParseControlFile(const QByteArray& bytes);
// "PravonNew.ini": [new] newurl=...; empty when there is no new main version.
QString ParseMainVersionFile(const QByteArray& bytes);
// At least 14 whole days since the last look (never looked: due).
bool MainVersionDue(const QDateTime& lastCheck, const QDateTime& now);
// Only web pages are opened in the browser.
bool IsWebLink(const QString& url);

} // namespace UpdateCheck

// What the window does for the checks.
struct TUpdateActions
{
    // The banner "Neue Version verfügbar ..." pointing to the page.
    std::function<void(const QString& url)> showBanner;
    // Opens a web page in the browser (http and https only reach it).
    std::function<void(const QString& url)> openUrl;
    // Shows the page of a new main version; returns the state of "Diese Nachricht nie mehr anzeigen?".
    std::function<bool(const QString& html, const QString& url)> showMainVersion;
    QString CaFile; // tests
};

// "Prüfe ob Update vorhanden ist" (manual) and the delayed check after the start (silent). Nothing happens
// while a check or other work runs, or without an update address (manual: the status bar says so).
// True when a newer version was announced.
bool CheckForUpdate(TPravonCore& core, bool manual, const TUpdateActions& actions);
// At every start: unless "ShowMain" is set, every 14 days the note about a new main version. "LastCheck"
// advances in every case; errors are ignored.
void CheckMainVersion(TPravonCore& core, const TUpdateActions& actions);

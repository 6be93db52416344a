// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The desktop's default mail client, as the desktop files of the XDG data folders describe it. The
// handler for mailto: links is asked of "xdg-mime" (looked up in PATH).

struct TDesktopEntry
{
    QString Path;
    QString Exec; // the Exec value with string escapes resolved, field codes still in it
    QString Icon;
};

// $XDG_DATA_HOME (else ~/.local/share), then $XDG_DATA_DIRS (else /usr/local/share:/usr/share), each
// with "applications" appended, in that order.
QStringList ApplicationFolders();
// The file of a desktop file ID ("org.kde.kmail2.desktop", "kde4-kmail.desktop" for kde4/kmail.desktop),
// the first in ApplicationFolders(); empty when there is none.
QString FindDesktopFile(const QString& id);
// The [Desktop Entry] group's Exec and Icon; false when the file cannot be read or has no Exec.
bool ReadDesktopEntry(const QString& path, TDesktopEntry* entry);
// An Exec value without its field codes (%f, %U, %i, ...); "%%" gives "%". Trimmed.
QString StripFieldCodes(const QString& exec);
// The desktop file ID xdg-mime names for mailto: links; empty when none or xdg-mime is missing.
QString MailtoHandlerId();

// The default mail client as a command text (program and parameters); empty when nothing is registered.
QString GetDefaultMailClient();

// The theme icon name for a command's program: the Icon of the first desktop file in ApplicationFolders()
// that starts that program, else "mail-client". split: the command may carry parameters.
QString ProgramIconName(const QString& command, bool split);

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Autostart.h"

#include "platform/StandardPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Autostart {

QString EntryPath()
{
    // The entry lives in the "autostart" subfolder of the folder that
    // StandardPaths::ConfigFolder() returns.
    return StandardPaths::ConfigFolder() + QStringLiteral("/autostart/HVPravon.desktop");
}

QString ExecLine(const QString& programPath)
{
    // Inside double quotes the characters " ` $ \ are escaped with a backslash; the value itself then
    // doubles every backslash, and "%" is written "%%" because Exec reads field codes.
    QString quoted;
    for (const QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // The doubling runs after the quote escapes so that those escape backslashes are doubled as
    // well: /opt/a$b becomes "/opt/a\$b" and then "/opt/a\\$b". A path /opt/50% ends as
    // "/opt/50%%".
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

bool SetAutostartAt(const QString& entryPath, bool on, const QString& programPath, QString* error)
{
    if (!on) {
        // An entry that is already absent counts as removed. Only an existing file that cannot be
        // deleted gives false.
        if (!QFile::exists(entryPath) || QFile::remove(entryPath))
            return true;
        if (error)
            *error = QStringLiteral("Der Autostart-Eintrag %1 kann nicht entfernt werden.").arg(entryPath);
        return false;
    }
    // The result of mkpath is not checked here; a folder that cannot be made shows up as the save
    // file failing to open.
    QDir().mkpath(QFileInfo(entryPath).absolutePath());
    // A newline in the path would end the Exec key and start a new line in the entry, so it
    // becomes a blank.
    const QString exec = ExecLine(programPath).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // A removed program leaves an entry the session skips instead of one that fails at every log-in.
    const QString tryExec =
        QString(programPath).replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Halvenstor Pravon\n"
                                        "Comment=Startet Halvenstor Pravon mit der Sitzung\n"
                                        "Exec=%1\n"
                                        "TryExec=%2\n"
                                        "Icon=de.halvenstor.Pravon\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(exec, tryExec);
    // QSaveFile writes to a temporary file and commit() puts it in place. When any step fails, an
    // older entry stays as it was.
    QSaveFile file(entryPath);
    if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("Der Autostart-Eintrag %1 kann nicht geschrieben werden: %2")
                     .arg(entryPath, file.errorString());
    return false;
}

bool SetAutostart(bool on, bool portable, QString* error)
{
    // A portable copy reports success without writing or removing anything, whatever on asks for.
    if (portable)
        return true;
    return SetAutostartAt(EntryPath(), on, QCoreApplication::applicationFilePath(), error);
}

} // namespace Autostart

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProgramLauncher.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

bool StartProgram(const QString& program, const QStringList& arguments)
{
    if (program.isEmpty())
        return false;
    QString executable;
    const QFileInfo info(program);
    // A slash makes program a path; a relative one is resolved against the current folder. It must
    // be a regular file, so a folder fails.
    if (program.contains(QLatin1Char('/'))) {
        if (!info.isFile())
            return false;
        if (!info.isExecutable()) {
            // A file that is not executable is handed to xdg-open with only its absolute path.
            // This fails when xdg-open is not found.
            const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
            return !opener.isEmpty() && QProcess::startDetached(opener, {info.absoluteFilePath()});
        }
        executable = info.absoluteFilePath();
    } else {
        // A bare name is searched for in PATH only.
        executable = QStandardPaths::findExecutable(program);
        if (executable.isEmpty())
            return false;
    }
    return QProcess::startDetached(executable, arguments);
}

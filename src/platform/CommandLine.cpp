// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CommandLine.h"

#include <QFileInfo>
#include <QProcess>

namespace {
// The first ".exe" that ends a word, or -1.
qsizetype FindExe(const QString& command)
{
    const QLatin1String exe(".exe");
    for (qsizetype at = command.indexOf(exe, 0, Qt::CaseInsensitive); at >= 0;
         at = command.indexOf(exe, at + 1, Qt::CaseInsensitive)) {
        // The match must end a word, so "a.exec.exe" skips the first ".exe" (followed by "c") and
        // returns the second. For "C:\Prog\mail.exe -x", ".exe" is at 12 and position 16 holds a
        // blank, so 12 is returned.
        const qsizetype after = at + exe.size();
        if (after == command.size() || command.at(after).isSpace() || command.at(after) == QLatin1Char('"'))
            return at;
    }
    return -1;
}
} // namespace

void SplitCommandLine(const QString& command, QString* program, QString* parameters)
{
    const qsizetype exe = FindExe(command);
    if (exe >= 0) {
        *program = command.left(exe + 4).remove(QLatin1Char('"'));
        *parameters = command.mid(exe + 5).trimmed();
        return;
    }
    const QString trimmed = command.trimmed();
    if (trimmed.startsWith(QLatin1Char('"'))) {
        // The search starts at 1, so a found quote is always past the opening one. -1 means an
        // unclosed quote, and then the whole rest is the program.
        const qsizetype close = trimmed.indexOf(QLatin1Char('"'), 1);
        if (close > 0) {
            *program = trimmed.mid(1, close - 1);
            *parameters = trimmed.mid(close + 1).trimmed();
        } else {
            *program = trimmed.mid(1);
            parameters->clear();
        }
        return;
    }
    // This check comes before splitting at blanks, so an unquoted path containing blanks that
    // names an existing file stays in one piece.
    if (QFileInfo(trimmed).isFile()) {
        *program = trimmed;
        parameters->clear();
        return;
    }
    // The loop stops at the first whitespace. An empty or blank command gives an empty program and
    // empty parameters.
    qsizetype blank = 0;
    while (blank < trimmed.size() && !trimmed.at(blank).isSpace())
        ++blank;
    *program = trimmed.left(blank);
    *parameters = trimmed.mid(blank).trimmed();
}

QStringList SplitParameters(const QString& parameters)
{
    return QProcess::splitCommand(parameters);
}

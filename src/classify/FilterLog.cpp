// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/FilterLog.h"

#include "core/DateText.h"
#include "core/LogBook.h"
#include "core/PravonCore.h"

QString FilterEventLine(const QDateTime& when, const QString& kind, const QString& detail,
                        const QString& accountName, const QString& subject, const QString& sender)
{
    // Fields are joined unescaped, so a subject or name holding blanks cannot be told from its
    // neighbours when the line is read back.
    const QChar blank = QLatin1Char(' ');
    return DateText::FormatDateTime(when) + blank + kind + blank + detail + blank + sender + blank + subject +
           blank + accountName;
}

bool LogFilterEvent(TUiPort& port, const QString& logFile, const QString& kind, const QString& detail,
                    const QString& accountName, const QString& subject, const QString& sender, QString* error)
{
    const QString line =
        FilterEventLine(QDateTime::currentDateTime(), kind, detail, accountName, subject, sender);
    return LogBook::WriteLog(port, logFile, line, LogBook::kImageEvent, LogBook::Plain, false, {}, error);
}

QString LogFileName(const TPravonCore& core)
{
    // An empty name when logging is off; the event then reaches only the log book.
    return core.Options.Log ? core.Dirs.ProgramNamedDataFile(QStringLiteral(".log")) : QString();
}

bool LogFilterEvent(TPravonCore& core, const QString& kind, const QString& detail, const QString& accountName,
                    const QString& subject, const QString& sender, QString* error)
{
    // Port and file name are looked up on every call, so switching Options.Log takes effect with
    // the next event.
    return LogFilterEvent(core.Port(), LogFileName(core), kind, detail, accountName, subject, sender, error);
}

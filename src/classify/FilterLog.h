// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

class TPravonCore;
class TUiPort;

// One classification decision in the protocol (log book, and the log file when one is given): date and
// time, kind, detail, sender, subject and account, separated by single blanks.
QString FilterEventLine(const QDateTime& when, const QString& kind, const QString& detail,
                        const QString& accountName, const QString& subject, const QString& sender);
// Through the core's log book and log file.
bool LogFilterEvent(TPravonCore& core, const QString& kind, const QString& detail, const QString& accountName,
                    const QString& subject, const QString& sender, QString* error = nullptr);
// False (with error) when the log file cannot be written; classification goes on regardless.
bool LogFilterEvent(TUiPort& port, const QString& logFile, const QString& kind, const QString& detail,
                    const QString& accountName, const QString& subject, const QString& sender,
                    QString* error = nullptr);

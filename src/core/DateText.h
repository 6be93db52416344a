// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

// The program's fixed German date-time form: short date "dd.MM.yyyy", long time "HH:mm:ss". Like the
// original platform's default, the time is left out when it is exactly midnight.
namespace DateText {

QString FormatDateTime(const QDateTime& value);
QString FormatDate(const QDate& value);
QString FormatTime(const QTime& value);
// Reads "dd.MM.yyyy", "dd.MM.yyyy HH:mm:ss" or "dd.MM.yyyy HH:mm"; an invalid QDateTime on failure.
QDateTime ParseDateTime(const QString& text);

} // namespace DateText

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

// The Date header value as local time. A missing or unreadable value gives the date-time value 0
// (30.12.1899 00:00); a date that reads but cannot be shown (its local time falls outside the years
// 1 to 9999) is an error.
struct THeaderDate
{
    QDateTime Local;
    bool Error = false;
};

THeaderDate ConvertHeaderDate(const QString& rawValue);
// The date as the mail list shows it: "dd.MM.yyyy HH:mm:ss", the time left out at midnight, "ungültig"
// on a conversion error.
QString HeaderDateText(const QString& rawValue);

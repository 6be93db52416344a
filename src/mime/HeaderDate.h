// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <cstdint>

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

// Mends two misreadings of the date parser in "[day,] dd Mon yyyy hh:mm[:ss] zone": four digits after the
// time without a sign are a zone east of UTC, not UTC ("+" is put before them); a year of four digits
// before 1900 (such as 0099) is no date the list can show, not 1999: false for such a year. Requiring the
// date before the time keeps asctime's trailing year from being taken for a zone. Only the first such
// date-time of the value counts.
bool MendHeaderDate(QString* value);

// Seconds since 1970 of a value in the one form read without GMime ("[Day, ]d Mon yyyy hh:mm[:ss] +hhmm",
// every field in range); false for any other value, which GMime then reads.
bool ReadCanonicalHeaderDate(QStringView value, int64_t* seconds);

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/DateText.h"

#include "PrintTo.h"

#include <gtest/gtest.h>

// The dates and times are written without Qt's format parser; they must read as Qt's forms read.
TEST(DateText, FormsAreQtsForms)
{
    // The dates include year 1, year 5, year 10000, a negative year and an invalid QDate. For
    // each, Qt's own toString output is the reference, whatever it produces.
    const QDate dates[] = {QDate(1899, 12, 30), QDate(2026, 12, 16), QDate(2024, 2, 29),
                           QDate(5, 1, 2),      QDate(9999, 12, 31), QDate(1, 1, 1),
                           QDate(10000, 1, 1),  QDate(-44, 3, 15),   QDate()};
    // QTime(12, 0, 0, 999) carries milliseconds that the HH:mm:ss form must drop. QTime() is
    // invalid.
    const QTime times[] = {QTime(0, 0), QTime(9, 5, 7), QTime(23, 59, 59), QTime(12, 0, 0, 999), QTime()};
    for (const QDate& date : dates) {
        EXPECT_EQ(DateText::FormatDate(date), date.toString(QStringLiteral("dd.MM.yyyy")))
            << date.toString().toStdString();
        for (const QTime& time : times) {
            const QDateTime value(date, time);
            // Exactly midnight is written as the date alone, without a time part.
            const QString expected = value.time() == QTime(0, 0)
                                         ? date.toString(QStringLiteral("dd.MM.yyyy"))
                                         : value.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
            // Only date and time pairs that form a valid QDateTime are compared.
            if (value.isValid())
                EXPECT_EQ(DateText::FormatDateTime(value), expected) << expected.toStdString();
        }
    }
    for (const QTime& time : times)
        EXPECT_EQ(DateText::FormatTime(time), time.toString(QStringLiteral("HH:mm:ss")));
    // These fixed strings pin the zero padding of day, month, hour and minute independently of
    // Qt's formatter.
    EXPECT_EQ(DateText::FormatDate(QDate(2026, 1, 9)), QStringLiteral("09.01.2026"));
    EXPECT_EQ(DateText::FormatTime(QTime(7, 3, 0)), QStringLiteral("07:03:00"));
}

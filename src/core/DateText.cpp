// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/DateText.h"

#include <QStringList>

namespace DateText {

namespace {
// Qt parses the format text at every call; every message's date passes here. The digits are those of
// Qt's forms, which use the C locale.
void PutDigits(char16_t* at, int value, int count)
{
    // Fills count places from the right, so the number comes out zero-padded: value 7 with count 2
    // writes "07", and 2024 with count 4 writes "2024".
    for (int i = count - 1; i >= 0; --i) {
        at[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
}
} // namespace

QString FormatDate(const QDate& value)
{
    const int year = value.year(); // 0 for an invalid date
    // Years outside 1..9999 (an invalid date reports year 0) go to Qt's own formatting, so the
    // four-digit year field below only ever takes values that fit.
    if (year < 1 || year > 9999)
        return value.toString(QStringLiteral("dd.MM.yyyy"));
    // The zeros are placeholders that PutDigits overwrites; the elements not listed start as zero
    // and are filled from index 6 on. For 5 March 2024 the result is "05.03.2024".
    char16_t text[10] = {0, 0, u'.', 0, 0, u'.'};
    PutDigits(text, value.day(), 2);
    PutDigits(text + 3, value.month(), 2);
    PutDigits(text + 6, year, 4);
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

QString FormatTime(const QTime& value)
{
    // Qt formats an invalid time by itself; the digit path below serves only valid hours, minutes
    // and seconds.
    if (!value.isValid())
        return value.toString(QStringLiteral("HH:mm:ss"));
    char16_t text[8] = {0, 0, u':', 0, 0, u':'};
    PutDigits(text, value.hour(), 2);
    PutDigits(text + 3, value.minute(), 2);
    PutDigits(text + 6, value.second(), 2);
    return QString(reinterpret_cast<const QChar*>(text), 8);
}

QString FormatDateTime(const QDateTime& value)
{
    if (value.time() == QTime(0, 0))
        return FormatDate(value.date());
    return FormatDate(value.date()) + QLatin1Char(' ') + FormatTime(value.time());
}

QDateTime ParseDateTime(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The forms are tried in order, those with seconds first. "dd"/"HH" need two digits, while
    // "d"/"M"/"H" also accept one, so "5.3.2024 9:07" matches the last form.
    static const QStringList formats = {QStringLiteral("dd.MM.yyyy HH:mm:ss"),
                                        QStringLiteral("d.M.yyyy H:mm:ss"),
                                        QStringLiteral("dd.MM.yyyy HH:mm"), QStringLiteral("d.M.yyyy H:mm")};
    for (const QString& format : formats) {
        QDateTime value = QDateTime::fromString(trimmed, format);
        if (value.isValid())
            return value;
    }
    // A bare date becomes midnight, which FormatDateTime prints again as the date alone.
    const QDate date = QDate::fromString(trimmed, QStringLiteral("d.M.yyyy"));
    if (date.isValid())
        return QDateTime(date, QTime(0, 0));
    return {};
}

} // namespace DateText

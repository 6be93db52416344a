// SPDX-License-Identifier: GPL-3.0-or-later
#include "mime/HeaderDate.h"

#include "core/DateText.h"
#include "mime/MimeDecoder.h"
#include "mime/MimeGlib.h"

#include <QRegularExpression>

namespace {
constexpr qsizetype kMaxDateChars = 1024;

QDateTime ZeroDate()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

// Mends two misreadings of the date parser in "[day,] dd Mon yyyy hh:mm[:ss] zone": four digits after the
// time without a sign are a zone east of UTC, not UTC; a year of four digits before 1900 (such as 0099) is
// no date the list can show, not 1999. Returns false for such a year. Requiring the date before the time
// keeps asctime's trailing year from being taken for a zone.
bool MendDate(QString* value)
{
    static const QRegularExpression dateTime(
        QStringLiteral("\\b[0-9]{1,2}\\s+[A-Za-z]+\\s+([0-9]+)\\s+[0-9]{1,2}:[0-9]{2}(?::[0-9]{2})?(?:\\s+(["
                       "0-9]{4})(?=\\s|\\(|$))?"));
    const QRegularExpressionMatch match = dateTime.match(*value);
    if (!match.hasMatch())
        return true;
    const QStringView year = match.capturedView(1);
    if (year.size() >= 4 && year.toInt() < 1900)
        return false;
    if (match.hasCaptured(2))
        value->insert(match.capturedStart(2), u'+');
    return true;
}
} // namespace

THeaderDate ConvertHeaderDate(const QString& rawValue)
{
    THeaderDate result;
    result.Local = ZeroDate();
    QString value = rawValue.trimmed();
    if (value.isEmpty() || value.size() > kMaxDateChars || !MendDate(&value))
        return result;
    TMimeDecoder::EnsureInitialised();
    GDateTime* parsed = g_mime_utils_header_decode_date(value.toUtf8().constData());
    if (parsed == nullptr)
        return result;
    const gint64 seconds = g_date_time_to_unix(parsed);
    g_date_time_unref(parsed);
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    if (!local.isValid() || local.date().year() < 1 || local.date().year() > 9999) {
        result.Error = true;
        result.Local = QDateTime();
        return result;
    }
    result.Local = local;
    return result;
}

QString HeaderDateText(const QString& rawValue)
{
    const THeaderDate date = ConvertHeaderDate(rawValue);
    if (date.Error)
        return QStringLiteral("ungültig");
    return DateText::FormatDateTime(date.Local);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "mime/HeaderDate.h"

#include "core/DateText.h"
#include "mime/MimeDecoder.h"
#include "mime/MimeGlib.h"

namespace {
constexpr qsizetype kMaxDateChars = 1024;

QDateTime ZeroDate()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}
} // namespace

THeaderDate ConvertHeaderDate(const QString& rawValue)
{
    THeaderDate result;
    result.Local = ZeroDate();
    const QString value = rawValue.trimmed();
    if (value.isEmpty() || value.size() > kMaxDateChars)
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

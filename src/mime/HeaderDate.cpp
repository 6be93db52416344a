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

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool IsSpace(QChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool IsWordChar(QChar c)
{
    return IsDigit(c) || IsLetter(c) || c == u'_';
}

// A regular expression engine refuses text with a lone surrogate; the date is then left as it is.
bool IsWellFormed(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return false;
    }
    return true;
}

qsizetype Skip(QStringView text, qsizetype i, bool (*in)(QChar))
{
    while (i < text.size() && in(text[i]))
        ++i;
    return i;
}

// "dd Mon yyyy hh:mm[:ss][ zone]" from position start, the day starting a word: the year's position and
// length, and the position of four digits after the time that end there (before a blank, "(" or the end),
// -1 when there are none.
bool MatchDateTimeAt(QStringView text, qsizetype start, qsizetype* yearStart, qsizetype* yearLength,
                     qsizetype* zoneStart)
{
    const qsizetype n = text.size();
    if (start > 0 && IsWordChar(text[start - 1]))
        return false;
    qsizetype i = Skip(text, start, IsDigit);
    if (i == start || i - start > 2 || i == n || !IsSpace(text[i]))
        return false;
    const qsizetype month = Skip(text, i, IsSpace);
    i = Skip(text, month, IsLetter);
    if (i == month || i == n || !IsSpace(text[i]))
        return false;
    *yearStart = Skip(text, i, IsSpace);
    i = Skip(text, *yearStart, IsDigit);
    *yearLength = i - *yearStart;
    if (*yearLength == 0 || i == n || !IsSpace(text[i]))
        return false;
    const qsizetype hour = Skip(text, i, IsSpace);
    i = Skip(text, hour, IsDigit);
    if (i == hour || i - hour > 2 || i + 2 >= n || text[i] != u':' || !IsDigit(text[i + 1]) ||
        !IsDigit(text[i + 2]))
        return false;
    i += 3;
    if (i + 2 < n && text[i] == u':' && IsDigit(text[i + 1]) && IsDigit(text[i + 2]))
        i += 3;
    *zoneStart = -1;
    if (i < n && IsSpace(text[i])) {
        const qsizetype zone = Skip(text, i, IsSpace);
        const qsizetype end = zone + 4;
        if (end <= n && Skip(text.first(end), zone, IsDigit) == end &&
            (end == n || IsSpace(text[end]) || text[end] == u'('))
            *zoneStart = zone;
    }
    return true;
}
} // namespace

// The first "dd Mon yyyy hh:mm" is searched for by hand: a regular expression for it cost more than the
// rest of reading the date, most of it compiling the expression at the first message of a run.
bool MendHeaderDate(QString* value)
{
    const QStringView text = *value;
    if (!IsWellFormed(text))
        return true;
    for (qsizetype start = 0; start < text.size(); ++start) {
        qsizetype yearStart = 0, yearLength = 0, zoneStart = -1;
        if (!IsDigit(text[start]) || !MatchDateTimeAt(text, start, &yearStart, &yearLength, &zoneStart))
            continue;
        if (yearLength >= 4 && text.sliced(yearStart, yearLength).toInt() < 1900)
            return false;
        if (zoneStart >= 0)
            value->insert(zoneStart, u'+');
        return true;
    }
    return true;
}

THeaderDate ConvertHeaderDate(const QString& rawValue)
{
    THeaderDate result;
    result.Local = ZeroDate();
    QString value = rawValue.trimmed();
    if (value.isEmpty() || value.size() > kMaxDateChars || !MendHeaderDate(&value))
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

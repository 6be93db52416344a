// SPDX-License-Identifier: GPL-3.0-or-later
#include "mime/HeaderDate.h"

#include "core/DateText.h"
#include "mime/MimeDecoder.h"
#include "mime/MimeGlib.h"

namespace {
constexpr qsizetype kMaxDateChars = 1024;
constexpr qint64 kJulianDayOf1970 = 2440588;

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

namespace {
// Two digits at text[at], their value in *value.
bool TwoDigits(QStringView text, qsizetype at, int* value)
{
    if (at + 2 > text.size() || !IsDigit(text[at]) || !IsDigit(text[at + 1]))
        return false;
    *value = (text[at].unicode() - u'0') * 10 + (text[at + 1].unicode() - u'0');
    return true;
}

int NameIndex(QStringView text, qsizetype at, const char* const* names, int count)
{
    if (at + 3 > text.size())
        return -1;
    for (int i = 0; i < count; ++i) {
        if (text.sliced(at, 3) == QLatin1StringView(names[i], 3))
            return i;
    }
    return -1;
}

} // namespace

// "[Day, ]d Mon yyyy hh:mm[:ss] +hhmm", the form nearly every mailer writes, is read here: GMime, with the
// dozen libraries it brings, is opened only for any other form. Anything off the form (other spellings,
// out-of-range fields, a comment after the zone) is left to GMime, so the result is always GMime's.
bool ReadCanonicalHeaderDate(QStringView text, int64_t* seconds)
{
    static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    qsizetype i = 0;
    if (NameIndex(text, 0, kDays, 7) >= 0) {
        if (text.size() < 5 || text[3] != u',' || text[4] != u' ')
            return false;
        i = 5;
    }
    int day = 0;
    if (i < text.size() && IsDigit(text[i]) && i + 1 < text.size() && text[i + 1] == u' ') {
        day = text[i].unicode() - u'0';
        i += 2;
    } else if (TwoDigits(text, i, &day) && i + 2 < text.size() && text[i + 2] == u' ') {
        i += 3;
    } else {
        return false;
    }
    const int month = NameIndex(text, i, kMonths, 12) + 1;
    if (month == 0 || i + 3 >= text.size() || text[i + 3] != u' ')
        return false;
    i += 4;
    int century = 0, yearInCentury = 0;
    if (!TwoDigits(text, i, &century) || !TwoDigits(text, i + 2, &yearInCentury) || i + 4 >= text.size() ||
        text[i + 4] != u' ')
        return false;
    const int year = century * 100 + yearInCentury;
    i += 5;
    int hour = 0, minute = 0, second = 0;
    if (!TwoDigits(text, i, &hour) || i + 2 >= text.size() || text[i + 2] != u':' ||
        !TwoDigits(text, i + 3, &minute))
        return false;
    i += 5;
    if (i < text.size() && text[i] == u':') {
        if (!TwoDigits(text, i + 1, &second))
            return false;
        i += 3;
    }
    int zoneHours = 0, zoneMinutes = 0;
    if (i + 6 != text.size() || text[i] != u' ' || (text[i + 1] != u'+' && text[i + 1] != u'-') ||
        !TwoDigits(text, i + 2, &zoneHours) || !TwoDigits(text, i + 4, &zoneMinutes))
        return false;
    // GMime takes no year before 1969 (the mend already turns away four-digit years before 1900).
    const QDate date(year, month, day);
    if (year < 1970 || !date.isValid() || hour > 23 || minute > 59 || second > 59 || zoneHours > 14 ||
        zoneMinutes > 59)
        return false;
    const int zone = (zoneHours * 3600 + zoneMinutes * 60) * (text[i + 1] == u'-' ? -1 : 1);
    *seconds = (date.toJulianDay() - kJulianDayOf1970) * 86400 + hour * 3600 + minute * 60 + second - zone;
    return true;
}

THeaderDate ConvertHeaderDate(const QString& rawValue)
{
    THeaderDate result;
    result.Local = ZeroDate();
    QString value = rawValue.trimmed();
    if (value.isEmpty() || value.size() > kMaxDateChars || !MendHeaderDate(&value))
        return result;
    int64_t seconds = 0;
    if (!ReadCanonicalHeaderDate(value, &seconds)) {
        TMimeDecoder::EnsureInitialised();
        GDateTime* parsed = g_mime_utils_header_decode_date(value.toUtf8().constData());
        if (parsed == nullptr)
            return result;
        seconds = g_date_time_to_unix(parsed);
        g_date_time_unref(parsed);
    }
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

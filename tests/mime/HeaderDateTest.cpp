// SPDX-License-Identifier: GPL-3.0-or-later
#include "mime/HeaderDate.h"

#include "PrintTo.h"
#include "ZoneOverride.h"
#include "mime/MimeDecoder.h"
#include "mime/MimeGlib.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <random>

namespace {
// One formatting case: the zone put in force with TZoneOverride, the raw Date value, and the text
// HeaderDateText must return in that zone.
struct TDateCase
{
    const char* Name;
    const char* Zone; // POSIX TZ: "XXX-1" is one hour east of UTC
    const char* Raw;
    const char* Expected;
};

// Worked examples: 10:00 +0200 is 08:00 UTC, shown as 09:00 at UTC+1, and 00:30 +0300 is 21:30 UTC
// of the day before, hence 14.12. 22:30. Also, 10:00 EST is 15:00 UTC, and an unsigned four-digit
// zone counts as east, so 23:37:59 0530 becomes 18:07:59. Missing or unreadable dates and years
// before 1900 give 30.12.1899, while a local time past 9999 gives "ungültig".
const TDateCase kCases[] = {
    {"+0200 read in UTC+1 shows 09:00", "XXX-1", "Tue, 15 Dec 2026 10:00:00 +0200", "15.12.2026 09:00:00"},
    {"local midnight leaves the time out", "XXX-1", "Tue, 15 Dec 2026 00:00:00 +0100", "15.12.2026"},
    {"midnight in the sender's zone is not local midnight", "XXX-1", "Tue, 15 Dec 2026 00:00:00 +0000",
     "15.12.2026 01:00:00"},
    {"zone moves the day back", "XXX-1", "Tue, 15 Dec 2026 00:30:00 +0300", "14.12.2026 22:30:00"},
    {"without weekday and seconds, zone GMT", "XXX-1", "15 Dec 2026 10:00 GMT", "15.12.2026 11:00:00"},
    {"zone name EST", "UTC0", "Tue, 15 Dec 2026 10:00:00 EST", "15.12.2026 15:00:00"},
    {"summer date in a zone with daylight saving", "CET-1CEST,M3.5.0,M10.5.0/3",
     "Mon, 15 Jun 2026 10:00:00 +0000", "15.06.2026 12:00:00"},
    {"winter date in the same zone", "CET-1CEST,M3.5.0,M10.5.0/3", "Tue, 15 Dec 2026 10:00:00 +0000",
     "15.12.2026 11:00:00"},
    {"missing date", "XXX-1", "", "30.12.1899"},
    {"unrecognised date", "XXX-1", "kein Datum", "30.12.1899"},
    {"local time beyond the year 9999 is an error", "UTC0", "Fri, 31 Dec 9999 23:30:00 -0100", "ungültig"},
    {"four-digit zone without sign is east of UTC", "UTC0", "Tue, 15 Dec 2026 23:37:59 0530",
     "15.12.2026 18:07:59"},
    {"zone without sign before a comment, no seconds", "UTC0", "15 Dec 2026 23:37 0530 (IST)",
     "15.12.2026 18:07:00"},
    {"asctime form keeps its trailing year", "UTC0", "Tue Dec 15 23:37:59 2026", "15.12.2026 23:37:59"},
    {"two-digit year", "UTC0", "15 Dec 99 10:00:00 +0000", "15.12.1999 10:00:00"},
    {"year before 1900 is unrecognised", "UTC0", "Fri, 15 Dec 1899 23:37:59 0530", "30.12.1899"},
    {"four-digit year 0099 is unrecognised, not 1999", "UTC0", "Tue, 15 Dec 0099 10:00:00 +0000",
     "30.12.1899"},
};
} // namespace

TEST(HeaderDate, ConvertsToLocalTimeAndFormats)
{
    for (const TDateCase& c : kCases) {
        // The override is built inside the loop, so each row is converted and formatted under its
        // own zone.
        TZoneOverride zone(c.Zone);
        EXPECT_EQ(HeaderDateText(QString::fromUtf8(c.Raw)), QString::fromUtf8(c.Expected)) << c.Name;
    }
}

TEST(HeaderDate, MissingDateIsDateTimeZero)
{
    // A missing date is no error: Local is set to 30.12.1899 00:00, which HeaderDateText shows as
    // "30.12.1899" in the table above.
    const THeaderDate date = ConvertHeaderDate(QString());
    EXPECT_FALSE(date.Error);
    EXPECT_EQ(date.Local, QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}

namespace {
// How the date used to be mended, with a regular expression: the reference for the search by hand.
bool FormerMend(QString* value)
{
    // The pattern looks for a day, a month word, a year and a time with optional seconds. Group 1
    // is the year; group 2 is an unsigned four-digit zone that must be followed by whitespace, '('
    // or the end. "Tue Dec 15 23:37:59 2026" does not match at all, so its trailing year is never
    // taken for a zone.
    static const QRegularExpression dateTime(
        QStringLiteral("\\b[0-9]{1,2}\\s+[A-Za-z]+\\s+([0-9]+)\\s+[0-9]{1,2}:[0-9]{2}(?::[0-9]{2})?(?:\\s+(["
                       "0-9]{4})(?=\\s|\\(|$))?"));
    const QRegularExpressionMatch match = dateTime.match(*value);
    // A value without a date in the recognised shape is left unchanged and still counts as
    // success.
    if (!match.hasMatch())
        return true;
    const QStringView year = match.capturedView(1);
    // Only years of four or more digits are checked: "0099" and "1899" fail, while "99" passes
    // untouched. A year too long for int makes toInt return 0, which fails as well.
    if (year.size() >= 4 && year.toInt() < 1900)
        return false;
    // Marks an unsigned zone as east of UTC: "23:37:59 0530" becomes "23:37:59 +0530".
    if (match.hasCaptured(2))
        value->insert(match.capturedStart(2), u'+');
    return true;
}

// MendHeaderDate must agree with FormerMend on both the returned flag and the mended text,
// starting from identical copies of the raw value.
void ExpectMendedAsBefore(const QString& raw, const std::string& name)
{
    QString former = raw;
    QString now = raw;
    const bool formerResult = FormerMend(&former);
    EXPECT_EQ(MendHeaderDate(&now), formerResult) << name;
    EXPECT_EQ(now, former) << name;
}
} // namespace

TEST(HeaderDate, MendedAsTheFormerExpression)
{
    // The value ends in a lone high surrogate right after the zone digits, where the former
    // expression wants whitespace, '(' or the end.
    const char16_t loneHigh[] = {u'1', u'5', u' ', u'D', u'e', u'c', u' ', u'2', u'0', u'2', u'6',  u' ',
                                 u'1', u'0', u':', u'0', u'0', u' ', u'0', u'5', u'3', u'0', 0xD800};
    // Here the zone is followed by a blank and a complete surrogate pair, so the text after the
    // zone is valid UTF-16.
    const char16_t pair[] = {u'1', u'5', u' ', u'D', u'e', u'c', u' ', u'2', u'0', u'2', u'6',   u' ',  u'1',
                             u'0', u':', u'0', u'0', u' ', u'0', u'5', u'3', u'0', u' ', 0xD83D, 0xDE00};
    const struct
    {
        const char* name;
        QString raw;
    } cases[] = {
        {"RFC form with zone", QStringLiteral("Tue, 15 Dec 2026 10:00:00 +0200")},
        {"zone without sign", QStringLiteral("Tue, 15 Dec 2026 23:37:59 0530")},
        {"zone without sign before comment", QStringLiteral("15 Dec 2026 23:37 0530 (IST)")},
        {"zone without sign, comment adjoining", QStringLiteral("15 Dec 2026 23:37 0530(IST)")},
        {"five digits are no zone", QStringLiteral("15 Dec 2026 23:37 05300")},
        {"three digits are no zone", QStringLiteral("15 Dec 2026 23:37 053")},
        {"zone followed by a letter", QStringLiteral("15 Dec 2026 23:37 0530x")},
        {"zone after tabs and line breaks", QStringLiteral("15\tDec\r\n 2026\v10:00:00\f\t0530\n")},
        {"asctime keeps its year", QStringLiteral("Tue Dec 15 23:37:59 2026")},
        {"year before 1900", QStringLiteral("Fri, 15 Dec 1899 23:37:59 0530")},
        {"year 0099", QStringLiteral("15 Dec 0099 10:00:00 +0000")},
        {"year 1900", QStringLiteral("15 Dec 1900 10:00:00 0000")},
        {"two-digit year", QStringLiteral("15 Dec 99 10:00:00 0100")},
        {"year beyond int", QStringLiteral("15 Dec 99999999999 10:00 0100")},
        {"three-digit day", QStringLiteral("115 Dec 2026 10:00 0100")},
        {"day inside a word", QStringLiteral("x15 Dec 2026 10:00 0100")},
        {"day after an underscore", QStringLiteral("_15 Dec 2026 10:00 0100")},
        {"day after a non-ASCII letter", QStringLiteral("\u00e415 Dec 2026 10:00 0100")},
        {"month with a digit", QStringLiteral("15 D3c 2026 10:00 0100")},
        {"month not ASCII", QStringLiteral("15 D\u00e9c 2026 10:00 0100")},
        {"no-break space is no blank", QStringLiteral("15\u00a0Dec 2026 10:00 0100")},
        {"three-digit hour", QStringLiteral("15 Dec 2026 100:00 0100")},
        {"one-digit hour", QStringLiteral("15 Dec 2026 1:00 0100")},
        {"one-digit minutes", QStringLiteral("15 Dec 2026 10:0 0100")},
        {"three-digit minutes", QStringLiteral("15 Dec 2026 10:000 0100")},
        {"one-digit seconds", QStringLiteral("15 Dec 2026 10:00:0 0100")},
        {"time at the end", QStringLiteral("15 Dec 2026 10:00")},
        {"cut in the minutes", QStringLiteral("15 Dec 2026 10:0")},
        {"second date counts not", QStringLiteral("1 a 2 3:45 x 15 Dec 1800 10:00 0100")},
        {"first attempt fails, later one matches", QStringLiteral("9 Dec x 15 Dec 1800 10:00")},
        {"lone high surrogate", QString::fromUtf16(loneHigh, std::size(loneHigh))},
        {"surrogate pair", QString::fromUtf16(pair, std::size(pair))},
        {"lone low surrogate at the start", QString(QChar(0xDC00)) + QStringLiteral("15 Dec 1800 10:00")},
        {"empty", QString()},
    };
    // Each fixed case runs on its own, probing one boundary of the former expression: digit counts
    // of day, hour, minutes and zone, ASCII-only month letters, and what may follow the zone.
    for (const auto& c : cases)
        ExpectMendedAsBefore(c.raw, c.name);

    // Values put together part by part from valid, odd and damaged forms of each, a fixed sequence of them.
    const QList<QStringList> parts = {
        {QString(), QStringLiteral("Tue, "), QStringLiteral("x"), QStringLiteral("9 Dec x "),
         QStringLiteral("\u00e4"), QString(QChar(0xD800))},
        {QStringLiteral("15"), QStringLiteral("1"), QStringLiteral("115"), QStringLiteral("_1"), QString()},
        {QStringLiteral(" "), QStringLiteral("  "), QStringLiteral("\t"), QStringLiteral(" \r\n "), QString(),
         QStringLiteral("\u00a0"), QStringLiteral(",")},
        {QStringLiteral("Dec"), QStringLiteral("D3c"), QStringLiteral("D\u00e9c"), QString()},
        {QStringLiteral(" "), QStringLiteral("\n"), QString(), QStringLiteral("x")},
        {QStringLiteral("2026"), QStringLiteral("1899"), QStringLiteral("0099"), QStringLiteral("99"),
         QStringLiteral("1900"), QStringLiteral("99999999999"), QString()},
        {QStringLiteral(" "), QStringLiteral("\f\v"), QString(), QStringLiteral(":")},
        {QStringLiteral("10:00"), QStringLiteral("1:00"), QStringLiteral("100:00"), QStringLiteral("10:0"),
         QStringLiteral("10:000"), QStringLiteral("10:00:00"), QStringLiteral("10:00:0"),
         QStringLiteral("10:00:"), QString()},
        {QStringLiteral(" "), QStringLiteral("\t\t"), QString(), QStringLiteral("(")},
        {QStringLiteral("0530"), QStringLiteral("053"), QStringLiteral("05300"), QStringLiteral("+0530"),
         QStringLiteral("0530x"), QStringLiteral("0530("), QStringLiteral("0530 (IST)"), QString()},
        {QString(), QStringLiteral("\n"), QStringLiteral(" 15 Dec 1800 10:00"), QString(QChar(0xDC00)),
         QStringLiteral("1")},
    };
    // A fixed seed makes the 30000 generated values the same on every run, so any failure can be
    // repeated.
    std::mt19937 random(20261216);
    for (int round = 0; round < 30000; ++round) {
        QString raw;
        // Takes one choice from each of the eleven slots in order: prefix, day, gap, month, gap,
        // year, gap, time, gap, zone and tail; an empty choice drops that piece.
        for (const QStringList& choices : parts)
            raw += choices[std::uniform_int_distribution<qsizetype>(0, choices.size() - 1)(random)];
        // The value itself labels any failure, since a generated case has no name.
        ExpectMendedAsBefore(raw, raw.toStdString());
        // Stops at the first mismatch rather than printing thousands of repeated failure messages.
        if (HasFailure())
            return;
    }
}

// The form read without GMime must give GMime's instant wherever it is taken; dates off the form (the
// mutated ones) may be taken or not, but never differently.
TEST(HeaderDate, CanonicalFormReadsAsGMimeReadsIt)
{
    // GMime is called directly below, so the decoder's one-time initialisation runs first.
    TMimeDecoder::EnsureInitialised();
    std::mt19937 random(16122026);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // The lists include names off the canonical form, such as "Son", "mon", "jan", "Mai" and
    // "June", so some values must be refused.
    static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun", "Son", "mon"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug",
                                          "Sep", "Oct", "Nov", "Dec", "jan", "Mai", "June"};
    const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    int taken = 0;
    for (int round = 0; round < 30000; ++round) {
        QString value;
        if (pick(0, 2) > 0)
            value += QLatin1String(kDays[pick(0, 8)]) + QStringLiteral(", ");
        // Day 0 to 32, hour up to 24, minutes up to 60 and seconds up to 61 go past valid values,
        // and days are sometimes unpadded, so the reader's range checks are exercised.
        const int day = pick(0, 32);
        value += (pick(0, 1) ? two(day) : QString::number(day)) + u' ';
        value += QLatin1String(kMonths[pick(0, 14)]) + u' ';
        // Nine in ten years fall in 1950 to 2099; the rest fall in 1800 to 1999, which reaches the
        // years before 1900.
        value += QString::number(pick(0, 9) == 0 ? pick(1800, 1999) : pick(1950, 2099)) + u' ';
        value += two(pick(0, 24)) + u':' + two(pick(0, 60));
        if (pick(0, 3) > 0)
            value += u':' + two(pick(0, 61));
        value += QStringLiteral(" %1%2%3")
                     .arg(QChar(pick(0, 1) ? u'+' : u'-'))
                     .arg(two(pick(0, 16)))
                     .arg(two(pick(0, 61)));
        // Cases 0 to 3 add a comment, double the blanks, insert a stray character or drop one; the
        // other four cases leave the value in its generated shape.
        switch (pick(0, 7)) { // mutations: every one of them is left to GMime
        case 0:
            value += QStringLiteral(" (CET)");
            break;
        case 1:
            value.replace(QStringLiteral(" "), QStringLiteral("  "));
            break;
        case 2:
            value.insert(pick(0, int(value.size())), QChar(u"9 :,+-aZ\t"[pick(0, 8)]));
            break;
        case 3:
            value.remove(pick(0, int(value.size()) - 1), 1);
            break;
        default:
            break;
        }
        int64_t seconds = 0;
        // Values that ReadCanonicalHeaderDate refuses are skipped; only accepted ones are compared
        // with GMime.
        if (!ReadCanonicalHeaderDate(value, &seconds))
            continue;
        ++taken;
        GDateTime* parsed = g_mime_utils_header_decode_date(value.toUtf8().constData());
        ASSERT_NE(parsed, nullptr) << value.toStdString();
        EXPECT_EQ(seconds, g_date_time_to_unix(parsed)) << value.toStdString();
        // The GDateTime from GMime is released once its seconds have been compared.
        g_date_time_unref(parsed);
    }
    // Guards against a reader that refuses nearly everything and so passes the comparison
    // trivially.
    EXPECT_GT(taken, 3000);
    int64_t seconds = 0;
    EXPECT_TRUE(ReadCanonicalHeaderDate(u"Thu, 22 Aug 2002 11:46:18 +0100", &seconds));
    // The +0100 zone puts the instant one hour before the written 11:46:18, at 10:46:18 UTC, which
    // these Unix seconds hold.
    EXPECT_EQ(seconds, 1030013178);
    // A leap day, a time without seconds and a zone of -1400 all lie inside the canonical form.
    EXPECT_TRUE(ReadCanonicalHeaderDate(u"29 Feb 2024 23:59 -1400", &seconds));
    // Each is refused: an invalid leap day, a trailing comment, no comma after the weekday, a
    // two-digit year, a zone name, hour 24 and a lower-case month.
    for (const char16_t* other :
         {u"29 Feb 2023 10:00:00 +0000", u"Thu, 22 Aug 2002 11:46:18 +0100 (CET)",
          u"Thu 22 Aug 2002 11:46:18 +0100", u"22 Aug 02 11:46:18 +0100", u"22 Aug 2002 11:46:18 GMT",
          u"22 Aug 2002 24:00:00 +0000", u"22 aug 2002 10:00 +0000"})
        EXPECT_FALSE(ReadCanonicalHeaderDate(other, &seconds)) << QString::fromUtf16(other).toStdString();
}

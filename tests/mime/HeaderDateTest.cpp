// SPDX-License-Identifier: GPL-3.0-or-later
#include "mime/HeaderDate.h"

#include "PrintTo.h"
#include "ZoneOverride.h"

#include <gtest/gtest.h>

namespace {
struct TDateCase
{
    const char* Name;
    const char* Zone; // POSIX TZ: "XXX-1" is one hour east of UTC
    const char* Raw;
    const char* Expected;
};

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
        TZoneOverride zone(c.Zone);
        EXPECT_EQ(HeaderDateText(QString::fromUtf8(c.Raw)), QString::fromUtf8(c.Expected)) << c.Name;
    }
}

TEST(HeaderDate, MissingDateIsDateTimeZero)
{
    const THeaderDate date = ConvertHeaderDate(QString());
    EXPECT_FALSE(date.Error);
    EXPECT_EQ(date.Local, QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}

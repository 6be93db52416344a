// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

// Sets the process time zone (POSIX TZ text) for one test and restores the previous one.
class TZoneOverride
{
public:
    explicit TZoneOverride(const char* zone) : FHad(qEnvironmentVariableIsSet("TZ")), FOld(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TZoneOverride()
    {
        if (FHad)
            qputenv("TZ", FOld);
        else
            qunsetenv("TZ");
        tzset();
    }
    TZoneOverride(const TZoneOverride&) = delete;
    TZoneOverride& operator=(const TZoneOverride&) = delete;

private:
    bool FHad;
    QByteArray FOld;
};

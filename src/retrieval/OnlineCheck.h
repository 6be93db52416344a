// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

// Settings of the online check ("&Online Status Prüfen").
struct TOnlineCheckSettings
{
    bool Standard = false; // true: "Standard-Check", false: "Extended-Check"
    // The two test hosts, asked alternately; "host" or "host:port" (port 80 when none is given).
    QString TestHost1 = QStringLiteral("www.halvenstor.de");
    QString TestHost2 = QStringLiteral("www.google.de");
    int TimeoutMs = 30000;
};

// Tells whether the internet can be reached. "Standard-Check": a connection to the test host can be
// opened. "Extended-Check": the test host also answers an HTTP request. Each call takes the other host,
// starting with the first.
class TOnlineCheck
{
public:
    bool IsOnline(const TOnlineCheckSettings& settings, const std::function<void()>& pump);
    // The host the next call will ask (1 or 2).
    int NextHost() const { return FNext + 1; }

private:
    int FNext = 0;
};

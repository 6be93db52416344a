// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <functional>

// The one replaceable clock of a run (file names of copies, dictionary sections, the purge, lifecycle
// markers, "Last Used"); tests set a fixed time on the core.
using TClock = std::function<QDateTime()>;

// An empty clock is the system time.
inline QDateTime ClockNow(const TClock& clock)
{
    return clock ? clock() : QDateTime::currentDateTime();
}

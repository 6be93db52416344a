// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/Options.h"

#include <QString>
#include <functional>

// What loading and saving the options does beyond a value inside the core: the timers and the
// classification stages hook in here, the window through the port (TSettingsUiHooks). Every hook is
// optional and runs guarded (a failure leaves the program as it was).
struct TSettingsHooks
{
    // "Brain" parameters and the switch "Intelligenter Inhaltsfilter" (ApplyOptionsToContentFilter).
    std::function<void(const TOptions&)> applyContentFilter;
    // Thresholds, friend/foe and blocklist switches, the zone list, the protection level.
    std::function<void(const TOptions&)> applyClassification;
    // Re-arms the check timers; the global one runs every Interval minutes.
    std::function<void(const TOptions&)> armCheckTimers;
    // The system's default mail client command (empty when none).
    std::function<QString()> defaultMailClient;
    // Puts the autostart entry in line with the option; false on failure. Unset: the desktop's entry.
    std::function<bool(bool on)> setAutostart;
};

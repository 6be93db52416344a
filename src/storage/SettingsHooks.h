#pragma once

#include "storage/Options.h"

#include <QDateTime>
#include <QString>
#include <functional>

// What loading and saving the options does beyond a value. The main window, the timers and the
// classification stages hook in here; every hook is optional and runs guarded (a failure leaves the
// program as it was). Loading calls them in this order after the values are read.
struct TSettingsHooks
{
    // Voice list and chosen voice; a missing speech engine is shown on the speech page.
    std::function<void(const TOptions&)> applySpeech;
    // Column switches of the mail list (columns 2, 3, 5, 6, 8, 7, 10, 9) and its sort order.
    std::function<void(const TOptions&)> applyMailListColumns;
    // Search bar, the "immer"/"nur bei neuen Nachrichten" choice, top and statistics panels, hint labels.
    std::function<void(const TOptions&)> applyLayout;
    // "Brain" parameters and the switch "Intelligenter Inhaltsfilter" (ApplyOptionsToContentFilter).
    std::function<void(const TOptions&)> applyContentFilter;
    // Thresholds, friend/foe and blocklist switches, the zone list, the protection level.
    std::function<void(const TOptions&)> applyClassification;
    // Unregisters and registers the four system-wide hot keys.
    std::function<void(const TOptions&)> registerHotKeys;
    // Re-arms the check timers; the global one runs every Interval minutes.
    std::function<void(const TOptions&)> armCheckTimers;
    // The mail-client button shows the configured program's icon.
    std::function<void(const TOptions&)> refreshMailClientIcon;

    // Before a save: the window placement and the grids' column widths as they are now.
    std::function<void(TOptions&)> collectFromUi;
    // The options page's "changed" mark.
    std::function<void()> clearChangedMark;
    // The system's default mail client command (empty when none).
    std::function<QString()> defaultMailClient;
    // Puts the autostart entry in line with the option; false on failure. Unset: the desktop's entry.
    std::function<bool(bool on)> setAutostart;
    // The clock; unset: the system time.
    std::function<QDateTime()> now;
};

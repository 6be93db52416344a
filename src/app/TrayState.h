// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class TPravonCore;

// The mailbox pictures of the account tabs and the tray.
enum class TMailboxImage
{
    Open,
    Closed,
    Disabled,
    Flash,
    Error
};

// One tray picture: the "open" image, with the count of unviewed messages drawn over it unless Plain.
struct TTrayFrame
{
    bool Plain = false;
    int Count = 0;
    uint32_t Color = 0;  // 0x00BBGGRR
    bool Ellipse = true; // counts below 6; a rectangle from 6 on
    bool WhiteText = true;
};

// What the tray shows. Frames empty: the single Image. More than one frame: they cycle.
struct TTrayState
{
    TMailboxImage Image = TMailboxImage::Closed;
    std::vector<TTrayFrame> Frames;
    // The tooltip; no value leaves the current one.
    std::optional<QString> Hint;
    // The auto-check indicator of the main window runs.
    bool AutoCheckAnimating = false;
};

struct TAccountTabState
{
    QString Caption; // for a QTabBar: "&" doubled
    QString Text;    // the same caption as the user reads it
    TMailboxImage Image = TMailboxImage::Closed;
};

// Dark colours take white text, light ones black.
bool IsDarkTrayColor(uint32_t color);
// The tray from the accounts' unviewed counts and the Autocheck switch.
TTrayState TrayStateOf(const TPravonCore& core);
// The tray while account number is checked or after its check failed; otherwise TrayStateOf.
// No value for a number outside 1..AccountCount(): the tray stays as it is.
std::optional<TTrayState> CheckingTrayState(const TPravonCore& core, int number, bool checking);
// The account's tab; no value for a number outside 1..AccountCount().
std::optional<TAccountTabState> AccountTabStateOf(const TPravonCore& core, int number, bool checking);

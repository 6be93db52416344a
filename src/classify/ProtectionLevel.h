// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>

// The four stage switches that the protection level sets.
struct TStageSwitches
{
    bool Rules = true;
    bool ContentFilter = true;
    bool FriendFoe = true;
    bool External = true;
};

namespace ProtectionLevel {

// Levels 1 to 4 set the switches as their table says; level 5 ("nutzerdefiniert") keeps them.
void Apply(int level, TStageSwitches& switches);
QString Caption(int level);
QString Description(int level);
// 0x00BBGGRR; black for a level outside 1..5.
uint32_t Color(int level);
// "Schutzstufe %s" of the main page.
QString MainPageLabel(int level);

} // namespace ProtectionLevel

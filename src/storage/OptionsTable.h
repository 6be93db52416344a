// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/Options.h"

#include <QString>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

// Where an option lives in the settings file and what it holds. The table is in the order a save writes
// the keys; "Blacklisted"/"Num" and the "Blacklistet" zones follow it (SettingsFile.cpp).
using TOptionField = std::variant<bool*, int*, QString*, QDateTime*>;

struct TOptionRange
{
    int Min;
    int Max;
    // Value taken for anything outside min..max; without it the value is clamped.
    std::optional<int> Outside;
};

struct TOptionEntry
{
    QString Section;
    QString Key;
    std::function<TOptionField(TOptions&)> field;
    // bool, int or QString; a date-time has no fixed default ("now" when the key is missing).
    std::variant<bool, int, QString, std::monostate> DefaultValue;
    std::optional<TOptionRange> Range;
    bool Written = true;
    // A missing key keeps the value the object holds (the grids' current column widths).
    bool MissingKeepsCurrent = false;
};

const std::vector<TOptionEntry>& OptionsTable();

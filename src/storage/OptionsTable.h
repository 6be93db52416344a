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
    int min;
    int max;
    // Value taken for anything outside min..max; without it the value is clamped.
    std::optional<int> outside;
};

struct TOptionEntry
{
    QString section;
    QString key;
    std::function<TOptionField(TOptions&)> field;
    // bool, int or QString; a date-time has no fixed default ("now" when the key is missing).
    std::variant<bool, int, QString, std::monostate> defaultValue;
    std::optional<TOptionRange> range;
    bool written = true;
    // A missing key keeps the value the object holds (the grids' current column widths).
    bool missingKeepsCurrent = false;
};

const std::vector<TOptionEntry>& OptionsTable();

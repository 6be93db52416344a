// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Lifecycle.h"

#include "core/DateText.h"
#include "storage/IniFile.h"

namespace Lifecycle {

// The writes go into the open settings file in memory; they reach the disk only when that file is
// saved, so "Crash" stays true there until a later save follows WriteCleanExitMarker.
void WriteStartMarkers(TIniFile& settings, const QDateTime& now)
{
    settings.WriteString(QStringLiteral("Access"), QStringLiteral("Last Used"), DateText::FormatDateTime(now));
    settings.WriteBool(QStringLiteral("Access"), QStringLiteral("Crash"), true);
}

void WriteCleanExitMarker(TIniFile& settings)
{
    settings.WriteBool(QStringLiteral("Access"), QStringLiteral("Crash"), false);
}

// A missing key counts as a first start: a fresh file returns true and stores false, so the next
// read returns false and writes nothing.
bool TakeFirstStart(TIniFile& settings)
{
    const bool firstStart = settings.ReadBool(QStringLiteral("General"), QStringLiteral("FirstStart"), true);
    if (firstStart)
        settings.WriteBool(QStringLiteral("General"), QStringLiteral("FirstStart"), false);
    return firstStart;
}

} // namespace Lifecycle

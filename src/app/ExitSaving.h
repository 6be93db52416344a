// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class TPravonCore;

// Writes back what lives in memory during a run, when the main window goes away and when the desktop
// session ends: the settings with the autostart entry and "Crash" = false, then (if start-up completed)
// the content filter and the foe and friend lists through the safe swap, each step on its own; then the
// run-time objects are released and "Ind*.tmp" removed from the temporary folder. With the abort flag
// (start-up abandoned, settings imported) nothing is written. A second run finds the settings file
// closed and the objects released, and writes nothing. Returns what could not be written (German texts):
// the window closes regardless, the headless mode reports them and ends with an error.
QStringList SaveOnExit(TPravonCore& core);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The operating-system classification of the start-up check. The Windows numbers keep their order
// (0..21); this platform has a number of its own that counts as supported.
enum class TOsVersion : int {
    None = 0, Windows95, Windows95Osr2, Windows98, Windows98Se, WindowsMe, Windows9xNew, WindowsNT3,
    WindowsNT4, Windows2000, WindowsXP, Windows2003, WindowsVista, Windows2008, Windows7, Windows2008R2,
    Windows8, Windows2012, Windows81, Windows2012R2, Windows10, WindowsNTNew,
    Linux = 100,
};

// Maps an NT version (major.minor, workstation product type) to its classification.
TOsVersion ClassifyWindowsNT(int major, int minor, bool workstation);
// The classification of the running system.
TOsVersion CurrentOsVersion();
bool IsSupportedOs(TOsVersion version);
QString OsVersionName(TOsVersion version);

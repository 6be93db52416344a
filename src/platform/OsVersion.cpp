// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/OsVersion.h"

#include <QSysInfo>

// Decides by major first, then by minor. The workstation flag only separates client from server
// products, for 5.2 and 6.0 to 6.3. Example: 6.1 gives Windows7 for a workstation and
// Windows2008R2 otherwise; 5.2 as a workstation gives WindowsXP.
TOsVersion ClassifyWindowsNT(int major, int minor, bool workstation)
{
    if (major == 3)
        return TOsVersion::WindowsNT3;
    if (major == 4)
        return TOsVersion::WindowsNT4;
    if (major == 5) {
        switch (minor) {
        case 0: return TOsVersion::Windows2000;
        case 1: return TOsVersion::WindowsXP;
        case 2: return workstation ? TOsVersion::WindowsXP : TOsVersion::Windows2003;
        default: return TOsVersion::WindowsNTNew;
        }
    }
    if (major == 6) {
        switch (minor) {
        case 0: return workstation ? TOsVersion::WindowsVista : TOsVersion::Windows2008;
        case 1: return workstation ? TOsVersion::Windows7 : TOsVersion::Windows2008R2;
        case 2: return workstation ? TOsVersion::Windows8 : TOsVersion::Windows2012;
        case 3: return workstation ? TOsVersion::Windows81 : TOsVersion::Windows2012R2;
        default: return TOsVersion::WindowsNTNew;
        }
    }
    // Major 10 ignores minor and product type. Majors below 3, 7 to 9 and above 10, and unknown
    // minors, all fall to WindowsNTNew.
    if (major == 10)
        return TOsVersion::Windows10;
    return TOsVersion::WindowsNTNew;
}

TOsVersion CurrentOsVersion()
{
#if defined(Q_OS_LINUX)
    return TOsVersion::Linux;
#else
    return TOsVersion::None;
#endif
}

// Relies on the enum order: 10..20 runs from WindowsXP to Windows10. So None, the 9x values, NT 3
// and 4, 2000 and WindowsNTNew are rejected.
bool IsSupportedOs(TOsVersion version)
{
    const int n = static_cast<int>(version);
    return (n >= 10 && n <= 20) || version == TOsVersion::Linux;
}

QString OsVersionName(TOsVersion version)
{
    // Indexed by the enum value, so these 22 names must stay in the enum's 0..21 order.
    static const char* const kNames[] = {
        "None",         "Windows 95",   "Windows 95 OSR-2", "Windows 98",    "Windows 98 SE",   "Windows ME",
        "Windows 9x New", "Windows NT 3", "Windows NT 4",   "Windows 2000",  "Windows XP",      "Windows 2003",
        "Windows Vista", "Windows 2008", "Windows 7",        "Windows 2008 R2", "Windows 8",     "Windows 2012",
        "Windows 8.1",  "Windows 2012 R2", "Windows 10",    "Windows NT New"};
    // Linux (100) lies outside the table and is named before the index check. Any other value
    // outside 0..21 gives an empty string.
    if (version == TOsVersion::Linux)
        return QStringLiteral("Linux (%1)").arg(QSysInfo::prettyProductName());
    const int n = static_cast<int>(version);
    return n >= 0 && n <= 21 ? QString::fromLatin1(kNames[n]) : QString();
}

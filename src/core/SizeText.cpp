// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/SizeText.h"

// Gives an approximate size text: for example 1500 octets gives 1500/1024+1 = 2, so "ca. 2 KB",
// and 1000..1023 octets give "ca. 1 KB".
QString FormatSize(qint64 octets)
{
    if (octets >= 1000)
        return QStringLiteral("ca. %1 KB").arg(octets / 1024 + 1);
    if (octets >= 1)
        return QStringLiteral("  < 1KB");
    return QStringLiteral(" 0 KB");
}

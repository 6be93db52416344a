// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/ProtectionLevel.h"

namespace ProtectionLevel {

// The levels build on each other, and each one turns on one more stage. Example: level 3 gives
// Rules, ContentFilter and FriendFoe on and External off. Any level below 1 or above 4, level 5
// among them, returns before a switch is written.
void Apply(int level, TStageSwitches& switches)
{
    if (level < 1 || level > 4)
        return;
    // The rules stage is on at every level from 1 to 4.
    switches.Rules = true;
    switches.ContentFilter = level >= 2;
    switches.FriendFoe = level >= 3;
    switches.External = level >= 4;
}

QString Caption(int level)
{
    // Any level outside 1 to 5 gives an empty caption.
    switch (level) {
    case 1: return QStringLiteral("1 Regeln");
    case 2: return QStringLiteral("2 + Intelligenter Inhaltsfilter");
    case 3: return QStringLiteral("3 + Freund-Feind-Liste");
    case 4: return QStringLiteral("4 + externe Quellen");
    case 5: return QStringLiteral("5 nutzerdefiniert");
    default: return {};
    }
}

QString Description(int level)
{
    // Each description of levels 1 to 5 is wrapped in the same font tags; any other level gives an
    // empty string without tags.
    const QString open = QStringLiteral("<FONT size=\"12\" face=\"Tahoma\">");
    const QString close = QStringLiteral("</FONT>");
    switch (level) {
    case 1:
        return open +
               QStringLiteral("Aktive Regeln werden auf eingehende Emails angewandt. Regeln können selbst aufgestellt "
                              "werden und neben der Identifikation von Werbemails weitere nützliche Funktionen "
                              "übernehmen.") +
               close;
    case 2:
        return open +
               QStringLiteral("Über bestimmte Regeln und den intelligente Inhaltsfilter werden unerwünschte Emails "
                              "identifiziert.") +
               close;
    case 3:
        return open +
               QStringLiteral("Regeln, der intelligente Inhaltsfilter und eine Liste mit selbstdefinierten Freunden "
                              "und Feinden identifizieren unerwünschte Werbemails.") +
               close;
    case 4:
        return open +
               QStringLiteral("Regeln, der intelligente Inhaltsfilter, die Liste mit selbstdefinierten Freunden und "
                              "Feinden, und externe Quellen, die bekannte Versender von Werbemails kennen, "
                              "identifizieren unerwünschte Werbemails.") +
               close;
    case 5:
        return open +
               QStringLiteral("Bestimmen Sie selbst, welche Methoden Halvenstor Pravon zur Identifikation "
                              "unerwünschter Werbemails einsetzen soll.") +
               close;
    default: return {};
    }
}

// Each level from 1 to 5 maps to its own fixed constant; any other level gives zero.
uint32_t Color(int level)
{
    switch (level) {
    case 1: return 0x006767FC;
    case 2: return 0x0053A9FF;
    case 3: return 0x00B7FBF9;
    case 4: return 0x00CDFCAB;
    case 5: return 0x00FABCBC;
    default: return 0x00000000;
    }
}

QString MainPageLabel(int level)
{
    // The number is inserted without a range check, so level 7 gives "Schutzstufe 7".
    return QStringLiteral("Schutzstufe %1").arg(level);
}

} // namespace ProtectionLevel

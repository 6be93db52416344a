// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/FilterRule.h"

#include "model/TMailInformation.h"

#include <array>

namespace {
// Indexed by the RuleArea values, so the order must follow them: entry 4 is the Copy area and
// entry 8 the attachments.
constexpr std::array<const char*, 9> kAreaNames = {
    "Kopfdaten", "Von", "Betreff", "An", "Kopie", "Von (Name)", "Von (Adresse)", "Nachricht", "Anhang"};
// Same order as kAreaNames, so an editor item's index is the stored area; only the wording of the
// header, copy and body entries differs.
constexpr std::array<const char*, 9> kAreaItems = {
    "Header", "Von", "Betreff", "An", "CC", "Von (Name)", "Von (Adresse)", "Nachrichtentext", "Anhang"};
// Indexed by the RuleCompare values; the editor list below differs only in entry 4.
constexpr std::array<const char*, 6> kComparisonNames = {"enthält",
                                                         "ist identisch mit",
                                                         "ist leer",
                                                         "enthält nicht",
                                                         "enthält Ausdruck (mit Platzhalter)",
                                                         "entspricht regulärem Ausdruck"};
constexpr std::array<const char*, 6> kComparisonItems = {"enthält",
                                                         "ist identisch mit",
                                                         "ist leer",
                                                         "enthält nicht",
                                                         "enthält Ausdruck (mit Platzhalter, Logik)",
                                                         "entspricht regulärem Ausdruck"};

// An index outside 0..N-1 gives an empty string instead of reading past the table, so Area 9
// yields an empty name. The entries are UTF-8 literals with umlauts, hence fromUtf8.
template <std::size_t N> QString Lookup(const std::array<const char*, N>& table, int index)
{
    if (index < 0 || index >= static_cast<int>(N))
        return {};
    return QString::fromUtf8(table[static_cast<std::size_t>(index)]);
}
} // namespace

QString AreaName(int index)
{
    return Lookup(kAreaNames, index);
}
QString ComparisonName(int index)
{
    return Lookup(kComparisonNames, index);
}
QString AreaEditorItem(int index)
{
    return Lookup(kAreaItems, index);
}
QString ComparisonEditorItem(int index)
{
    return Lookup(kComparisonItems, index);
}

int NearWindowForArea(int area)
{
    switch (area) {
    case RuleArea::From:
    case RuleArea::Subject:
    case RuleArea::To:
    case RuleArea::FromName:
    case RuleArea::FromAddress:
        return 20;
    // Header, Copy, Body, Attachment and any unknown area get the wider window of 80.
    default:
        return 80;
    }
}

QString AreaText(const TMailInformation& mail, int area)
{
    switch (area) {
    case RuleArea::From:
        return mail.From;
    case RuleArea::Subject:
        return mail.Subject;
    case RuleArea::To:
        return mail.MailTo;
    case RuleArea::FromName:
        return mail.FromName();
    case RuleArea::FromAddress:
        return mail.FromAddress();
    case RuleArea::Body:
        return mail.Body;
    // For attachments "a.pdf" and "b.zip" the text is "a.pdf\r\nb.zip\r\n"; with no attachments it
    // is empty.
    case RuleArea::Attachment: {
        QString names;
        for (const QString& name : mail.Attachments)
            names += name + QStringLiteral("\r\n");
        return names;
    }
    default: // Header, CC and unknown areas
        return mail.FullHeader;
    }
}

// E.g. Area 2, Compare 0, Text "Gewinn" gives "Betreff\r\nenthält\r\nGewinn"; an unknown index
// leaves its line empty but keeps the three lines.
QString RuleFinding(const TFilterRule& rule)
{
    return AreaName(rule.Area) + QStringLiteral("\r\n") + ComparisonName(rule.Compare) +
           QStringLiteral("\r\n") + rule.Text;
}

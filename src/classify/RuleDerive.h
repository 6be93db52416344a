// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classify/FilterRule.h"

#include <QString>

class TMailInformation;
class TPravonCore;

// Rules made in one click from a message. Kinds: 1 sender spam, 2 sender delete, 3 sender (no action),
// 4 subject spam, 5 subject delete, 6 subject (no action), 7 recipient (no action), 8 recipient delete,
// 9 recipient spam.
namespace RuleDerive {

// The rule for a message; false for an unknown kind and, for the sender kinds, an empty sender address.
// The spam kinds give the current spam point limit as points.
bool MakeRule(int kind, const TMailInformation& mail, int spamPointLimit, TFilterRule* rule);
// The confirmation question (HTML: the value is escaped); empty for an unknown kind.
QString Question(int kind, const QString& value);
// Kinds without an action open the rule editor afterwards so that the user can choose some.
bool OpensEditor(int kind);

} // namespace RuleDerive

// Appends the rule for the message (spam kinds: points = the spam point limit now) and saves the rules file
// at once; errors are ignored. True when a rule was appended.
bool DeriveRule(TPravonCore& core, int kind, const TMailInformation& mail);
// The same after asking the user; without a message "Keine Nachricht ausgewählt!" is shown. True when a
// rule was appended (the caller then shows the editor for RuleDerive::OpensEditor kinds).
bool DeriveRuleAsk(TPravonCore& core, int kind, const TMailInformation* mail);

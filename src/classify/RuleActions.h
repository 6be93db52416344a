// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classify/FilterRule.h"

#include <QString>

class TMailInformation;
class TPravonCore;

// Where the message under test stands and the switches the rule actions read.
struct TRuleRun
{
    int AccountIndex = 0; // 0-based
    int MailIndex = 0;    // 0-based; the message number on the server is mailIndex + 1
    QString AccountName;
};

// The rule stage of classification: every active rule in list order is tested against the text of its
// area; each match adds its finding and performs its actions. Points of all matching rules add up.
// The caller resets RuleSpamPoints, RuleList and Important before.
void ApplyRules(TPravonCore& core, TMailInformation& mail, const TRuleRun& run);

// True when the rule's comparison holds for the message.
bool RuleMatches(const TPravonCore& core, const TFilterRule& rule, const TMailInformation& mail);

// The actions of one matching rule, in order: sound, protect, delete, program, important, spam points;
// each writes its protocol event.
void PerformRuleActions(TPravonCore& core, const TFilterRule& rule, TMailInformation& mail,
                        const TRuleRun& run);

// The files a rule program received.
struct TRuleProgramFiles
{
    QString SubjectFile;
    QString BodyFile;
};

// Starts the rule's program for a message. The subject and the body go only into new private temporary
// files ("Sub...", "Bod..." in the temporary folder, left for the program); "%sub%" and "%body%" in the
// command become their paths. The command is split first and the placeholders replaced in the single
// arguments, so no message text and no path ever changes how the command splits. False when nothing
// could be started.
bool RunRuleProgram(const TFilterRule& rule, const TMailInformation& mail, const QString& programDir,
                    TRuleProgramFiles* files = nullptr);

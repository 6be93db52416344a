// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

class TMailInformation;

// One user rule. Text widths follow the rules file: longer values are cut when a file is read.
struct TFilterRule
{
    static constexpr int kMaxName = 256;
    static constexpr int kMaxText = 4096;
    static constexpr int kMaxPath = 256; // Sound, Program, Macro

    bool Active = false;
    QString Name;
    quint8 Area = 0;    // 0..8, see AreaName; anything else tests like 0
    quint8 Compare = 0; // 0..5, see ComparisonName; anything else never matches
    QString Text;
    bool Spam = false;
    qint32 Points = 0;
    bool DeleteFromServer = false;
    bool Protect = false;
    bool Important = false;
    bool HasSound = false;
    QString Sound;
    bool HasProgram = false;
    bool SaveSubject = false;
    bool SaveBody = false;
    QString Program;
    QString Macro;
    bool HasMacro = false;

    // The flags that follow from the texts; classification looks at the texts only.
    void UpdateDerivedFlags()
    {
        HasSound = !Sound.isEmpty();
        HasProgram = !Program.isEmpty();
        HasMacro = !Macro.isEmpty();
    }
};

using TFilterRules = std::vector<TFilterRule>;

namespace RuleArea {
constexpr int Header = 0, From = 1, Subject = 2, To = 3, Copy = 4, FromName = 5, FromAddress = 6, Body = 7,
              Attachment = 8;
}
namespace RuleCompare {
constexpr int Contains = 0, Equals = 1, IsEmpty = 2, NotContains = 3, Expression = 4, Regex = 5;
}

// Names used in findings and the protocol; empty for unknown indexes.
QString AreaName(int index);
QString ComparisonName(int index);
// Items of the editor's combo boxes; empty for unknown indexes.
QString AreaEditorItem(int index);
QString ComparisonEditorItem(int index);
// The proximity of the expression comparison: 20 for the short header fields, 80 for long texts.
int NearWindowForArea(int area);
// The text a rule of this area tests. "CC" searches the whole header (the message keeps no copy field);
// attachment names are each followed by CR LF.
QString AreaText(const TMailInformation& mail, int area);
// The finding a matching rule adds: area name, comparison name and pattern text on three lines.
QString RuleFinding(const TFilterRule& rule);

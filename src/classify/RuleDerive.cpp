// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/RuleDerive.h"

#include "classify/RulesFile.h"
#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "model/TMailInformation.h"

namespace {

// The action that a derived rule gets.
enum class TAction
{
    None,
    Spam,
    Delete
};

struct TKind
{
    int area;
    TAction action;
};

// Kinds 1 to 9 come in groups of three per area, but the recipient group runs in a different
// order: 7 none, 8 delete, 9 spam. An unknown kind returns false and leaves out untouched.
bool KindOf(int kind, TKind* out)
{
    switch (kind) {
    case 1:
        *out = {RuleArea::FromAddress, TAction::Spam};
        return true;
    case 2:
        *out = {RuleArea::FromAddress, TAction::Delete};
        return true;
    case 3:
        *out = {RuleArea::FromAddress, TAction::None};
        return true;
    case 4:
        *out = {RuleArea::Subject, TAction::Spam};
        return true;
    case 5:
        *out = {RuleArea::Subject, TAction::Delete};
        return true;
    case 6:
        *out = {RuleArea::Subject, TAction::None};
        return true;
    case 7:
        *out = {RuleArea::To, TAction::None};
        return true;
    case 8:
        *out = {RuleArea::To, TAction::Delete};
        return true;
    case 9:
        *out = {RuleArea::To, TAction::Spam};
        return true;
    default:
        return false;
    }
}

// Any area other than sender address and subject reads the recipient; every value is trimmed.
QString ValueOf(int area, const TMailInformation& mail)
{
    switch (area) {
    case RuleArea::FromAddress:
        return mail.FromAddress().trimmed();
    case RuleArea::Subject:
        return mail.Subject.trimmed();
    default:
        return mail.MailTo.trimmed();
    }
}

} // namespace

namespace RuleDerive {

bool MakeRule(int kind, const TMailInformation& mail, int spamPointLimit, TFilterRule* rule)
{
    TKind k;
    if (!KindOf(kind, &k))
        return false;
    const QString value = ValueOf(k.area, mail);
    // Only the sender kinds reject an empty value; an empty subject or recipient still gives a
    // rule, with empty Text.
    if (k.area == RuleArea::FromAddress && value.isEmpty())
        return false;
    *rule = TFilterRule();
    // The name is cut after the prefix is added, so a long value is shortened in the name sooner
    // than in Text, which has its own limit.
    rule->Name = (QStringLiteral("Regel für ") + value).left(TFilterRule::kMaxName);
    rule->Active = true;
    rule->Area = static_cast<quint8>(k.area);
    rule->Compare = RuleCompare::Equals;
    rule->Text = value.left(TFilterRule::kMaxText);
    rule->Spam = k.action == TAction::Spam;
    // Example: a spam point limit of 10 with kind 4 gives Spam true and Points 10; the delete and
    // no-action kinds get 0 points.
    rule->Points = rule->Spam ? spamPointLimit : 0;
    rule->DeleteFromServer = k.action == TAction::Delete;
    // Called only after every field is set, so it works on the final values.
    rule->UpdateDerivedFlags();
    return true;
}

QString Question(int kind, const QString& value)
{
    const QString first =
        QStringLiteral("Möchten Sie eine Regel ableiten, die künftig alle Nachrichten \r\n");
    QString text;
    switch (kind) {
    case 1:
        text = first + QStringLiteral("von %s als Spam markiert?");
        break;
    case 2:
        text = first + QStringLiteral("von %s löscht?");
        break;
    case 3:
        text = QStringLiteral("Möchten Sie eine Regel für Emails von %s erstellen?");
        break;
    case 4:
        text = first + QStringLiteral("mit Betreff %s als Spam markiert?");
        break;
    case 5:
        text = first + QStringLiteral("mit Betreff %s löscht?");
        break;
    case 6:
        text = QStringLiteral("Möchten Sie eine Regel für Emails mit Betreff %s erstellen?");
        break;
    case 7:
        text = QStringLiteral("Möchten Sie eine Regel für Emails an %s erstellen?");
        break;
    case 8:
        text = first + QStringLiteral("an %s löscht?");
        break;
    case 9:
        text = first + QStringLiteral("an %s als Spam markiert?");
        break;
    default:
        return {};
    }
    // The value comes from a message: it must stay text in the HTML dialog.
    return text.replace(QLatin1String("%s"), value.toHtmlEscaped());
}

bool OpensEditor(int kind)
{
    // These are exactly the kinds that KindOf maps to TAction::None.
    return kind == 3 || kind == 6 || kind == 7;
}

} // namespace RuleDerive

namespace {

void AppendRule(TPravonCore& core, const TFilterRule& rule)
{
    // The rule goes to the end of the list, so its index is the new last position. The file is
    // saved before the hook is called, and the hook gets that index and whether saving worked;
    // when no hook is set, nothing is notified.
    core.FRules.push_back(rule);
    const int index = static_cast<int>(core.FRules.size()) - 1;
    const bool saved = SaveRules(core);
    if (const auto& changed = core.Port().Hooks.Classify.rulesChanged)
        changed(index, saved);
}

} // namespace

bool DeriveRule(TPravonCore& core, int kind, const TMailInformation& mail)
{
    TFilterRule rule;
    // Kind and message are checked before the rule list changes.
    if (!RuleDerive::MakeRule(kind, mail, core.Options.SpamPointLimit, &rule))
        return false;
    AppendRule(core, rule);
    return true;
}

bool DeriveRuleAsk(TPravonCore& core, int kind, const TMailInformation* mail)
{
    if (!mail) {
        core.Port().ShowError(QStringLiteral("<b>Keine Nachricht ausgewählt!</b>"));
        return false;
    }
    TFilterRule rule;
    if (!RuleDerive::MakeRule(kind, *mail, core.Options.SpamPointLimit, &rule))
        return false;
    // The question shows the rule's Text, which is trimmed and cut to the text limit, not the raw
    // value. Any answer other than Yes leaves the rules unchanged.
    if (core.Port().AskQuestion(RuleDerive::Question(kind, rule.Text)) != TDialogResult::Yes)
        return false;
    AppendRule(core, rule);
    return true;
}

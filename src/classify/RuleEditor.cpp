// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/RuleEditor.h"

#include "classify/Classifier.h"
#include "classify/RulesFile.h"
#include "core/PravonCore.h"

// Builds the visibility flags from the rule's own fields; a null rule returns every flag false, so
// nothing but the list shows.
TRuleEditorView RuleEditorViewOf(const TFilterRule* rule)
{
    TRuleEditorView view;
    if (!rule)
        return view;
    view.Details = true;
    // Only "ist leer" disables the text, because that comparison tests the area alone and ignores
    // the pattern.
    view.TextEnabled = rule->Compare != RuleCompare::IsEmpty;
    view.ExpressionButton = rule->Compare == RuleCompare::Expression;
    view.SoundPath = rule->HasSound;
    view.Program = rule->HasProgram;
    view.Points = rule->Spam;
    // The server-delete box hides while the rule is protected, so a protected rule cannot be set
    // to delete from the server.
    view.DeleteBox = !rule->Protect;
    return view;
}

namespace RuleEditorText {

QString NewRuleText()
{
    return QStringLiteral("Diesen Text oder Text aus Schlüsseldatei");
}

QString KeywordFileFilter()
{
    return QStringLiteral("Schlüsselwortlisten (*.swl);;Textdateien (*.txt);;Alle Dateien (*)");
}

QString SoundFileFilter()
{
    return QStringLiteral("Sounddatei (*.wav)");
}

QString ProgramFileFilter()
{
    return QStringLiteral("Anwendungen (*);;Alle Dateien (*)");
}

} // namespace RuleEditorText

TRuleEditor::TRuleEditor(TPravonCore& core) : FCore(core)
{
}

TFilterRule* TRuleEditor::SelectedRule()
{
    // The index is checked against the list's current size on every call, because the core's list
    // can shrink or move between calls (a rule derived elsewhere, a reload), and a stale index
    // must give nullptr rather than another rule's slot.
    if (FSelected < 0 || FSelected >= static_cast<int>(FCore.FRules.size()))
        return nullptr;
    return &FCore.FRules[FSelected];
}

void TRuleEditor::Select(int index)
{
    // An out-of-range index clears the selection to -1 instead of keeping the previous one.
    FSelected = index >= 0 && index < static_cast<int>(FCore.FRules.size()) ? index : -1;
}

void TRuleEditor::Edit(const std::function<void(TFilterRule&)>& change)
{
    TFilterRule* rule = SelectedRule();
    if (!rule)
        return;
    // The change goes straight into the core's rule, so the next classification sees it before any
    // save; without a selection nothing runs and nothing becomes pending.
    change(*rule);
    MarkPending();
}

bool TRuleEditor::SetText(const QString& text)
{
    TFilterRule* rule = SelectedRule();
    if (!rule)
        return false;
    // Only growth past the limit is refused: a 2000-character text read from the file can still be
    // shortened to 1999 (1999 is not above 2000), while a 1024-character text cannot grow to 1025.
    if (text.size() > RuleEditorText::kMaxTypedText && text.size() > rule->Text.size())
        return false;
    // Whatever is accepted is still cut to the rule's stored width.
    rule->Text = text.left(TFilterRule::kMaxText);
    MarkPending();
    return true;
}

void TRuleEditor::SetSoundAction(bool on)
{
    Edit([on](TFilterRule& rule) {
        rule.HasSound = on;
        // The path is cleared on both switching on and off, so a re-enabled action never reuses an
        // old path.
        rule.Sound.clear();
    });
}

void TRuleEditor::SetProgramAction(bool on)
{
    Edit([on](TFilterRule& rule) {
        rule.HasProgram = on;
        rule.Program.clear();
        // Saving subject and body belongs to the program action only, so both are reset when it
        // goes off.
        if (!on) {
            rule.SaveSubject = false;
            rule.SaveBody = false;
        }
    });
}

void TRuleEditor::ToggleActive(int index)
{
    // An invalid index leaves no selection, so Edit does nothing, yet Changed still lets the view
    // rebuild.
    Select(index);
    Edit([](TFilterRule& rule) { rule.Active = !rule.Active; });
    Changed();
}

void TRuleEditor::NewRule()
{
    TFilterRule rule;
    // The number is the count after appending: with three rules the new one is "Regel4", and after
    // a deletion a name may repeat an existing one.
    rule.Name = QStringLiteral("Regel%1").arg(FCore.FRules.size() + 1);
    rule.Active = true;
    rule.Text = RuleEditorText::NewRuleText();
    FCore.FRules.push_back(rule);
    FSelected = static_cast<int>(FCore.FRules.size()) - 1;
    MarkPending();
    Changed();
}

bool TRuleEditor::DeleteSelected()
{
    const TFilterRule* rule = SelectedRule();
    if (!rule) {
        FCore.Port().ShowError(QStringLiteral("Keine Regel ausgewählt!"));
        return false;
    }
    const int index = FSelected;
    // Index and rule are copied before the question, because the dialog pumps events and the
    // pointer into the list may not survive it.
    const TFilterRule before = *rule;
    TDialogRequest request;
    request.Message = QStringLiteral("<b>Folgende Regel löschen: %1</b><br><br>Sind Sie sicher?")
                          .arg(before.Name.toHtmlEscaped());
    request.DefaultResult = TDialogResult::No;
    if (FCore.Port().ShowDialog(request).Result != TDialogResult::Yes)
        return false;
    // The question pumped events: a rule derived meanwhile may have moved the list.
    int position = index;
    // The old index is kept only if the rule there still has the same name and text; otherwise the
    // first rule with both equal is taken, and with none found nothing is deleted.
    if (position >= static_cast<int>(FCore.FRules.size()) || FCore.FRules[position].Name != before.Name ||
        FCore.FRules[position].Text != before.Text) {
        position = -1;
        for (int i = 0; i < static_cast<int>(FCore.FRules.size()); ++i) {
            if (FCore.FRules[i].Name == before.Name && FCore.FRules[i].Text == before.Text) {
                position = i;
                break;
            }
        }
    }
    if (position < 0)
        return false;
    FCore.FRules.erase(FCore.FRules.begin() + position);
    // The rule that moved into the deleted slot becomes selected, or the new last one; deleting
    // the only rule gives min(0, -1) = -1, no selection.
    FSelected = std::min(position, static_cast<int>(FCore.FRules.size()) - 1);
    MarkPending();
    Changed();
    return true;
}

bool TRuleEditor::Save()
{
    // A failed write leaves FPending set, so saving and cancelling stay available.
    if (!SaveRules(FCore))
        return false;
    FPending = false;
    Changed();
    // The rule stage runs for every message only after the file is written and the view is
    // updated.
    FCore.Classifier().ClassifyAll(Stage::Rules);
    return true;
}

void TRuleEditor::Cancel()
{
    LoadRules(FCore);
    // Reloading replaces the whole list, so the old index means nothing and the first rule (or
    // none) is selected.
    FSelected = FCore.FRules.empty() ? -1 : 0;
    FPending = false;
    Changed();
}

bool TRuleEditor::MayLeavePage()
{
    if (!FPending)
        return true;
    TDialogRequest request;
    request.Title = QStringLiteral("Halvenstor Pravon");
    request.Message = QStringLiteral("Sie haben Änderungen an den Regeln vorgenommen.<br><br>Möchten Sie die "
                                     "Änderungen speichern?");
    request.Buttons = DialogButton::Yes | DialogButton::No;
    request.Icon = TDialogIcon::Question;
    // Only Yes saves, and leaving then depends on the save succeeding; every other answer discards
    // the edits by reloading and keeps the page.
    if (FCore.Port().ShowDialog(request).Result == TDialogResult::Yes)
        return Save();
    Cancel();
    return false;
}

void TRuleEditor::RulesChangedElsewhere(int select, bool saved)
{
    if (select >= 0)
        FSelected = select;
    // Select re-validates the kept or given index against the changed list's size.
    Select(FSelected);
    FPending = !saved;
    Changed();
}

void TRuleEditor::MarkPending()
{
    FPending = true;
}

void TRuleEditor::Changed()
{
    // The callback is optional; without one, changes only update the editor's state.
    if (changed)
        changed();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classify/FilterRule.h"

#include <QString>
#include <functional>

class TPravonCore;

// Which parts of the rule editor show for a rule (none selected: nullptr).
struct TRuleEditorView
{
    bool Details = false;          // the groups "Regel" and "Aktionen"; "&Lösche Regel" enabled
    bool TextEnabled = false;      // the pattern text; nothing to type for "ist leer"
    bool ExpressionButton = false; // the expression builder's "..." for "enthält Ausdruck"
    bool SoundPath = false;        // sound path with "..." and "Test"
    bool Program = false;          // command with "..." and "Test", "Betreff speichern", "Nachricht speichern"
    bool Points = false;           // the points of "Spampunkte vergeben"
    bool DeleteBox = false;        // "Nachricht vom Server löschen" and its "!!!"; hidden while protected
};
TRuleEditorView RuleEditorViewOf(const TFilterRule* rule);

namespace RuleEditorText {
constexpr int kMaxTypedText = 1024; // typing stops here; a longer text read from the file stays whole
constexpr int kMinPoints = -100, kMaxPoints = 100;
QString NewRuleText(); // "Diesen Text oder Text aus Schlüsseldatei"
// File dialog filters as Qt writes them: every file is "*" on Linux, programs carry no extension.
QString KeywordFileFilter();
QString SoundFileFilter();
QString ProgramFileFilter();
} // namespace RuleEditorText

// The rule editor without its widgets: the selection, write-through edits into the core's rule list and the
// commands of the page "Regeln". Edits take effect in the next classification even before they are saved.
// Commands that ask pump events: the selection is an index, checked again after every question.
class TRuleEditor
{
public:
    explicit TRuleEditor(TPravonCore& core);

    int Selected() const { return FSelected; }
    // The selected rule; nullptr when none is selected.
    TFilterRule* SelectedRule();
    // "&Speichere Regeln" and "Abbruch" are enabled.
    bool Pending() const { return FPending; }
    void Select(int index);

    // Write-through edits of the selected rule; each enables saving.
    void Edit(const std::function<void(TFilterRule&)>& change);
    // Typed text: false (nothing changes) when it grows beyond RuleEditorText::kMaxTypedText.
    bool SetText(const QString& text);
    // Switching an action on or off starts it with an empty path.
    void SetSoundAction(bool on);
    void SetProgramAction(bool on);
    // A double click on a rule.
    void ToggleActive(int index);

    // "&Neue Regel": appended, active, selected.
    void NewRule();
    // "&Lösche Regel" after the question; without a selection "Keine Regel ausgewählt!".
    bool DeleteSelected();
    // "&Speichere Regeln": the file, then the rule stage for every message. False when the file was not
    // written (the changes stay pending).
    bool Save();
    // "Abbruch": the file's rules again, the first selected.
    void Cancel();
    // Leaving the page with pending changes asks: Yes saves and leaves, No discards and stays.
    bool MayLeavePage();
    // The rule list changed elsewhere (a rule derived in the mail list): select that rule (-1: keep the
    // selection when it still exists); saved tells whether the list is now the file's.
    void RulesChangedElsewhere(int select, bool saved);

    // The list or the selection changed: the view rebuilds.
    std::function<void()> changed;

private:
    void MarkPending();
    void Changed();

    TPravonCore& FCore;
    int FSelected = -1;
    bool FPending = false;
};

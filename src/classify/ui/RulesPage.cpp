// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/ui/RulesPage.h"

#include "classify/WildcardExpression.h"
#include "classify/ui/ExpressionBuilder.h"
#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "core/ui/Controls.h"
#include "core/ui/SoundField.h"
#include "platform/CommandLine.h"
#include "platform/PortablePath.h"
#include "platform/ProgramLauncher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSlider>
#include <QSpinBox>
#include <QTreeView>
#include <QVBoxLayout>

// The model holds no rows of its own and reads FCore.FRules directly, so any change to that vector
// must be followed by Reset or RowChanged for the view to follow.
TRulesModel::TRulesModel(TPravonCore& core, QObject* parent) : QAbstractTableModel(parent), FCore(core)
{
}

int TRulesModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows, and any valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(FCore.FRules.size());
}

int TRulesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TRulesModel::data(const QModelIndex& index, int role) const
{
    // The row check guards against a vector that shrank before the view was reset.
    if (!index.isValid() || index.row() >= static_cast<int>(FCore.FRules.size()))
        return {};
    const TFilterRule& rule = FCore.FRules[index.row()];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // A keyword list or long expression stays on one line in the list.
        const QString text = index.column() == 0 ? rule.Name : rule.Text;
        // The display text joins the lines with spaces and cuts it to 200 characters, for example
        // "a\nb" is shown as "a b"; the tooltip keeps the full text.
        return role == Qt::DisplayRole ? QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).left(200) : text;
    }
    // Only the name column carries the check box; nothing here writes it back, so Active is
    // toggled through the editor by a double click or the Space key.
    if (role == Qt::CheckStateRole && index.column() == 0)
        return rule.Active ? Qt::Checked : Qt::Unchecked;
    return {};
}

QVariant TRulesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("Name") : QStringLiteral("Regel");
}

// An empty begin/end pair makes every attached view re-read all rows and columns after FRules was
// changed outside the model.
void TRulesModel::Reset()
{
    beginResetModel();
    endResetModel();
}

void TRulesModel::RowChanged(int row)
{
    // Ignores -1, meaning no selection, and any row past the end.
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, 0), index(row, 1));
}

TRulesPage::TRulesPage(TPravonCore& core, TUiPort& port, QWidget* parent)
    : QWidget(parent), FCore(core), FPort(port), FEditor(core)
{
    FModel = new TRulesModel(core, this);
    FList = new QTreeView(this);
    FList->setObjectName(QStringLiteral("lvRules"));
    FList->setAccessibleName(QStringLiteral("Regeln"));
    FList->setModel(FModel);
    FList->setRootIsDecorated(false);
    FList->setUniformRowHeights(true);
    FList->setAllColumnsShowFocus(true);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->header()->resizeSection(0, 230);
    // Lets eventFilter handle Delete and Space on the list before the tree view does.
    FList->installEventFilter(this);
    connect(FList->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        // ShowRules sets the current index itself while FFilling is set; without this guard it
        // would re-enter the editor's Select and fill the controls a second time.
        if (FFilling)
            return;
        FEditor.Select(current.isValid() ? current.row() : -1);
        FillControls();
    });
    connect(FList, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            FEditor.ToggleActive(index.row());
    });

    FNew = MakeButton(this, QStringLiteral("btnNewRule"), QStringLiteral("&Neue Regel"));
    connect(FNew, &QPushButton::clicked, this, [this] {
        FEditor.NewRule();
        FName->setFocus();
        FName->selectAll();
        // The spin box shows 1 for the new rule under FFilling, so the value only changes the
        // display and is not written into the record.
        const QScopedValueRollback filling(FFilling, true);
        FPoints->setValue(1);
    });
    FDelete = MakeButton(this, QStringLiteral("btnDeleteRule"), QStringLiteral("&Lösche Regel"));
    connect(FDelete, &QPushButton::clicked, this, [this] { FEditor.DeleteSelected(); });
    FSave = MakeButton(this, QStringLiteral("btnSaveRules"), QStringLiteral("&Speichere Regeln"));
    connect(FSave, &QPushButton::clicked, this, [this] { FEditor.Save(); });
    FCancel = MakeButton(this, QStringLiteral("btnCancelRules"), QStringLiteral("Abbruch"),
                         QStringLiteral("Änderungen an den Regeln verwerfen"));
    connect(FCancel, &QPushButton::clicked, this, [this] { FEditor.Cancel(); });

    FSpamPointLimit = new QSlider(Qt::Horizontal, this);
    FSpamPointLimit->setObjectName(QStringLiteral("tbSpamPointLimit"));
    // The limit ranges from 0 to 200 points, and a page step moves it by one tick of 10.
    FSpamPointLimit->setRange(0, 200);
    FSpamPointLimit->setTickPosition(QSlider::TicksBelow);
    FSpamPointLimit->setTickInterval(10);
    FSpamPointLimit->setPageStep(10);
    FSpamPointLabel = new QLabel(this);
    FSpamPointLabel->setObjectName(QStringLiteral("lblSpamPointLimit"));
    FSpamPointLabel->setBuddy(FSpamPointLimit);
    // The limit takes effect at once, for the next message classified.
    connect(FSpamPointLimit, &QSlider::valueChanged, this, [this](int value) {
        // Refresh sets the slider while FFilling is set, so only a move by the user writes the
        // option.
        if (FFilling)
            return;
        FCore.Options.SpamPointLimit = value;
        ShowSpamPointLimit();
    });

    // Both builders return the QGroupBox they create, so the casts are exact.
    FRuleGroup = static_cast<QGroupBox*>(BuildRuleGroup());
    FActionGroup = static_cast<QGroupBox*>(BuildActionGroup());

    auto* commands = new QHBoxLayout;
    for (QPushButton* button : {FNew, FDelete, FSave, FCancel})
        commands->addWidget(button);
    commands->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(FList, 1);
    left->addLayout(commands);
    auto* limit = new QHBoxLayout;
    limit->addWidget(FSpamPointLabel);
    limit->addWidget(FSpamPointLimit, 1);
    left->addLayout(limit);
    auto* right = new QVBoxLayout;
    right->addWidget(FRuleGroup);
    right->addWidget(FActionGroup);
    right->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 5);
    layout->addLayout(right, 6);

    // Each change the editor reports rebuilds the list and the controls; this is set before
    // Refresh, which can select the first rule.
    FEditor.changed = [this] { ShowRules(); };
    Refresh();
}

QWidget* TRulesPage::BuildRuleGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Regel"), this);
    group->setObjectName(QStringLiteral("gbRule"));
    FName = new QLineEdit(group);
    FName->setObjectName(QStringLiteral("edtRuleName"));
    FName->setAccessibleName(QStringLiteral("Name"));
    FName->setMaxLength(TFilterRule::kMaxName);
    // textEdited fires only for typing, not for setText in FillControls, so this needs no FFilling
    // check.
    connect(FName, &QLineEdit::textEdited, this, [this](const QString& text) {
        FEditor.Edit([&](TFilterRule& rule) { rule.Name = text; });
        Edited();
    });
    FActive = MakeCheckBox(group, QStringLiteral("cbRuleActive"), QStringLiteral("Aktiv"),
                           QStringLiteral("Regel ist aktiv"));
    connect(FActive, &QCheckBox::toggled, this, [this](bool on) {
        if (FFilling)
            return;
        FEditor.Edit([on](TFilterRule& rule) { rule.Active = on; });
        Edited();
    });
    FArea = new QComboBox(group);
    FArea->setObjectName(QStringLiteral("cbRuleArea"));
    FArea->setAccessibleName(QStringLiteral("Bereich"));
    // The combo boxes are filled until the item text is empty, so an item's index equals the value
    // stored in Area or Compare.
    for (int area = 0; !AreaEditorItem(area).isEmpty(); ++area)
        FArea->addItem(AreaEditorItem(area));
    connect(FArea, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 comes from a cleared combo box and is never stored.
        if (FFilling || index < 0)
            return;
        FEditor.Edit([index](TFilterRule& rule) { rule.Area = static_cast<quint8>(index); });
        Edited();
    });
    FCompare = new QComboBox(group);
    FCompare->setObjectName(QStringLiteral("cbRuleCompare"));
    FCompare->setAccessibleName(QStringLiteral("Bedingung"));
    for (int compare = 0; !ComparisonEditorItem(compare).isEmpty(); ++compare)
        FCompare->addItem(ComparisonEditorItem(compare));
    connect(FCompare, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (FFilling || index < 0)
            return;
        FEditor.Edit([index](TFilterRule& rule) { rule.Compare = static_cast<quint8>(index); });
        Edited();
    });
    FText = new QLineEdit(group);
    FText->setObjectName(QStringLiteral("edtRuleText"));
    FText->setAccessibleName(QStringLiteral("Text"));
    FText->setToolTip(QStringLiteral("Suchtext, regulärer Ausdruck, Ausdruck oder Pfad einer Schlüsselwortliste"));
    connect(FText, &QLineEdit::textEdited, this, [this](const QString& text) { EditText(text); });
    FKeywordButton = MakeChooseButton(group, QStringLiteral("btnKeywordList"), QStringLiteral("Schlüsselwortliste auswählen"));
    connect(FKeywordButton, &QPushButton::clicked, this, [this] { ChooseKeywordFile(); });
    FExpressionButton = MakeChooseButton(group, QStringLiteral("btnExpressionBuilder"), QStringLiteral("Suchausdruck erstellen"));
    connect(FExpressionButton, &QPushButton::clicked, this, [this] { BuildExpression(); });

    auto* grid = new QGridLayout(group);
    const auto label = [group](const QString& caption, QWidget* buddy) {
        auto* text = new QLabel(caption, group);
        text->setBuddy(buddy);
        return text;
    };
    grid->addWidget(label(QStringLiteral("Name"), FName), 0, 0);
    grid->addWidget(FName, 0, 1, 1, 3);
    grid->addWidget(FActive, 0, 4);
    grid->addWidget(label(QStringLiteral("Bereich"), FArea), 1, 0);
    grid->addWidget(FArea, 1, 1, 1, 4);
    grid->addWidget(label(QStringLiteral("Bedingung"), FCompare), 2, 0);
    grid->addWidget(FCompare, 2, 1, 1, 4);
    grid->addWidget(label(QStringLiteral("Text"), FText), 3, 0);
    grid->addWidget(FText, 3, 1, 1, 2);
    grid->addWidget(FKeywordButton, 3, 3);
    grid->addWidget(FExpressionButton, 3, 4);
    grid->setColumnStretch(1, 1);
    return group;
}

QWidget* TRulesPage::BuildActionGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Aktionen"), this);
    group->setObjectName(QStringLiteral("gbActions"));
    // Binds a check box to one bool member of TFilterRule through a pointer to member; for
    // example, flag(FProtect, &TFilterRule::Protect) makes a toggle set rule.Protect of the
    // selected rule.
    const auto flag = [this](QCheckBox* box, bool TFilterRule::*field) {
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            if (FFilling)
                return;
            FEditor.Edit([field, on](TFilterRule& rule) { rule.*field = on; });
            Edited();
        });
    };

    FSpam = MakeCheckBox(group, QStringLiteral("cbRuleSpam"), QStringLiteral("Spampunkte vergeben"));
    FPoints = new QSpinBox(group);
    FPoints->setObjectName(QStringLiteral("edtRulePoints"));
    FPoints->setAccessibleName(QStringLiteral("Spampunkte"));
    FPoints->setRange(RuleEditorText::kMinPoints, RuleEditorText::kMaxPoints);
    flag(FSpam, &TFilterRule::Spam);
    connect(FPoints, &QSpinBox::valueChanged, this, [this](int value) {
        if (FFilling)
            return;
        FEditor.Edit([value](TFilterRule& rule) { rule.Points = value; });
        Edited();
    });
    FProtect = MakeCheckBox(group, QStringLiteral("cbRuleProtect"), QStringLiteral("Nachricht schützen"));
    flag(FProtect, &TFilterRule::Protect);
    FDeleteFromServer = MakeCheckBox(group, QStringLiteral("cbRuleDelete"), QStringLiteral("Nachricht vom Server löschen"));
    flag(FDeleteFromServer, &TFilterRule::DeleteFromServer);
    FDeleteWarning = new QLabel(QStringLiteral("<b><font color=\"#c00000\">!!!</font></b>"), group);
    FDeleteWarning->setObjectName(QStringLiteral("lblRuleDeleteWarning"));
    FDeleteWarning->setToolTip(QStringLiteral("Die Nachricht wird ohne Rückfrage auf dem Server gelöscht"));
    FDeleteWarning->setAccessibleName(FDeleteWarning->toolTip());
    FImportant = MakeCheckBox(group, QStringLiteral("cbRuleImportant"), QStringLiteral("Wichtig (Nachricht anzeigen)"));
    flag(FImportant, &TFilterRule::Important);

    FSoundAction = MakeCheckBox(group, QStringLiteral("cbRuleSound"), QStringLiteral("Spezielle Sounddatei abspielen"));
    // The sound and program switches go through the editor's own setters rather than through flag.
    connect(FSoundAction, &QCheckBox::toggled, this, [this](bool on) {
        if (FFilling)
            return;
        FEditor.SetSoundAction(on);
        Edited();
    });
    // The sound field asks for its file through ChooseFile, so a test that sets chooseFile answers
    // this dialog too.
    FSound = new TSoundField(QStringLiteral("edtRuleSound"), QStringLiteral("Sounddatei der Regel"), false, FPort, group);
    FSound->SoundDir = FCore.Dirs.SoundDir;
    FSound->chooseFile = [this](const QString& title, const QString& folder, const QString& filter) {
        return ChooseFile(title, folder, filter);
    };
    connect(FSound, &TSoundField::Edited, this, [this](const QString& path) {
        // The path is trimmed and cut to kMaxPath characters before it is stored.
        FEditor.Edit([&](TFilterRule& rule) { rule.Sound = path.trimmed().left(TFilterRule::kMaxPath); });
        Edited();
    });

    FProgramAction = MakeCheckBox(group, QStringLiteral("cbRuleProgram"),
                                  QStringLiteral("Datei ausführen (<i>%sub%</I> und <i>%body%</I> optional)"));
    connect(FProgramAction, &QCheckBox::toggled, this, [this](bool on) {
        if (FFilling)
            return;
        FEditor.SetProgramAction(on);
        Edited();
    });
    FProgram = new QLineEdit(group);
    FProgram->setObjectName(QStringLiteral("edtRuleProgram"));
    FProgram->setAccessibleName(QStringLiteral("Auszuführende Datei"));
    FProgram->setToolTip(QStringLiteral("Programm mit Parametern; %sub% und %body% stehen für Dateien mit Betreff und Text"));
    FProgram->setMaxLength(TFilterRule::kMaxPath);
    connect(FProgram, &QLineEdit::textEdited, this, [this](const QString& text) {
        FEditor.Edit([&](TFilterRule& rule) { rule.Program = text; });
        Edited();
    });
    FProgramButton = MakeChooseButton(group, QStringLiteral("btnRuleProgram"), QStringLiteral("Anwendung festlegen"));
    connect(FProgramButton, &QPushButton::clicked, this, [this] { ChooseProgram(); });
    FProgramTest = MakeButton(group, QStringLiteral("btnRuleProgramTest"), QStringLiteral("Test"),
                              QStringLiteral("Anwendung testen"));
    connect(FProgramTest, &QPushButton::clicked, this, [this] { TestProgram(); });
    FSaveSubject = MakeCheckBox(group, QStringLiteral("cbRuleSaveSubject"), QStringLiteral("Betreff speichern (<i>%sub%</i>)"));
    flag(FSaveSubject, &TFilterRule::SaveSubject);
    FSaveBody = MakeCheckBox(group, QStringLiteral("cbRuleSaveBody"), QStringLiteral("Nachricht speichern (<i>%body%</i>)"));
    flag(FSaveBody, &TFilterRule::SaveBody);

    auto* grid = new QGridLayout(group);
    grid->addWidget(FSpam, 0, 0);
    grid->addWidget(FPoints, 0, 1, Qt::AlignLeft);
    grid->addWidget(FProtect, 1, 0, 1, 2);
    auto* deleteRow = new QHBoxLayout;
    deleteRow->addWidget(FDeleteFromServer);
    deleteRow->addWidget(FDeleteWarning);
    deleteRow->addStretch(1);
    grid->addLayout(deleteRow, 2, 0, 1, 2);
    grid->addWidget(FImportant, 3, 0, 1, 2);
    grid->addWidget(FSoundAction, 4, 0, 1, 2);
    grid->addWidget(FSound, 5, 0, 1, 2);
    grid->addWidget(FProgramAction, 6, 0, 1, 2);
    auto* programRow = new QHBoxLayout;
    programRow->addWidget(FProgram, 1);
    programRow->addWidget(FProgramButton);
    programRow->addWidget(FProgramTest);
    grid->addLayout(programRow, 7, 0, 1, 2);
    grid->addWidget(FSaveSubject, 8, 0, 1, 2);
    grid->addWidget(FSaveBody, 9, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    return group;
}

void TRulesPage::Refresh()
{
    {
        const QScopedValueRollback filling(FFilling, true);
        // Setting the slider while FFilling is set keeps its handler from writing back, so the
        // label is updated separately afterwards.
        FSpamPointLimit->setValue(FCore.Options.SpamPointLimit);
    }
    ShowSpamPointLimit();
    // The rules are read after the window is built: the first one shows, as after loading.
    if (!FEditor.SelectedRule() && !FCore.FRules.empty())
        FEditor.Select(0);
    ShowRules();
}

void TRulesPage::ShowSpamPointLimit()
{
    // Spam from the limit on: the test is at least, not more than.
    FSpamPointLabel->setText(QStringLiteral("Falls Mail mindestens %1 Spampunkte hat").arg(FCore.Options.SpamPointLimit));
    // The slider's accessible name repeats the label, so a screen reader announces the current
    // limit.
    FSpamPointLimit->setAccessibleName(FSpamPointLabel->text());
}

void TRulesPage::ShowRules()
{
    {
        const QScopedValueRollback filling(FFilling, true);
        // The reset drops the view's current index, so the editor's selection is pushed back into
        // the view; FFilling keeps currentRowChanged from calling Select and FillControls at this
        // point. FillControls then runs once, after the guard is released.
        FModel->Reset();
        FEditor.Select(FEditor.Selected());
        if (FEditor.Selected() >= 0) {
            const QModelIndex current = FModel->index(FEditor.Selected(), 0);
            FList->setCurrentIndex(current);
            FList->scrollTo(current);
        } else {
            FList->clearSelection();
        }
    }
    FillControls();
}

void TRulesPage::FillControls()
{
    // Without a selected rule the controls keep their old contents; only ApplyView runs.
    const TFilterRule* rule = FEditor.SelectedRule();
    if (rule) {
        const QScopedValueRollback filling(FFilling, true);
        FName->setText(rule->Name);
        FActive->setChecked(rule->Active);
        // A stored value beyond the items is shown as item 0 but not written, because FFilling is
        // set; for example, Area 9 with 6 items shows item 0.
        FArea->setCurrentIndex(rule->Area < FArea->count() ? rule->Area : 0);
        FCompare->setCurrentIndex(rule->Compare < FCompare->count() ? rule->Compare : 0);
        // A text read from the file may be longer than typing allows; it is shown and kept whole.
        FText->setText(rule->Text);
        // Moves the cursor to the start, so a long text shows its beginning.
        FText->setCursorPosition(0);
        FSpam->setChecked(rule->Spam);
        FPoints->setValue(rule->Points);
        FProtect->setChecked(rule->Protect);
        FDeleteFromServer->setChecked(rule->DeleteFromServer);
        FImportant->setChecked(rule->Important);
        FSoundAction->setChecked(rule->HasSound);
        FSound->SetFileName(rule->Sound);
        FProgramAction->setChecked(rule->HasProgram);
        FProgram->setText(rule->Program);
        FSaveSubject->setChecked(rule->SaveSubject);
        FSaveBody->setChecked(rule->SaveBody);
    }
    ApplyView();
}

void TRulesPage::ApplyView()
{
    const TRuleEditorView view = RuleEditorViewOf(FEditor.SelectedRule());
    FRuleGroup->setVisible(view.Details);
    FActionGroup->setVisible(view.Details);
    FDelete->setEnabled(view.Details);
    FText->setEnabled(view.TextEnabled);
    FExpressionButton->setVisible(view.ExpressionButton);
    FSound->setVisible(view.SoundPath);
    for (QWidget* control : std::initializer_list<QWidget*>{FProgram, FProgramButton, FProgramTest, FSaveSubject, FSaveBody})
        control->setVisible(view.Program);
    FPoints->setVisible(view.Points);
    FDeleteFromServer->setVisible(view.DeleteBox);
    FDeleteWarning->setVisible(view.DeleteBox);
    // Save and Abbruch are enabled only while the editor reports unsaved changes.
    FSave->setEnabled(FEditor.Pending());
    FCancel->setEnabled(FEditor.Pending());
}

void TRulesPage::Edited()
{
    // Repaints the selected rule's row first, so the name, text and check box in the list match
    // the record.
    FModel->RowChanged(FEditor.Selected());
    const TFilterRule* rule = FEditor.SelectedRule();
    // Switching an action or the points on loads the record's values into the controls just shown.
    if (rule) {
        const QScopedValueRollback filling(FFilling, true);
        if (FPoints->value() != rule->Points)
            FPoints->setValue(rule->Points);
        // A field that has the focus is not overwritten, so the text being typed and its cursor
        // stay as they are.
        if (FSound->FileName() != rule->Sound && !FSound->Edit()->hasFocus())
            FSound->SetFileName(rule->Sound);
        if (FProgram->text() != rule->Program && !FProgram->hasFocus())
            FProgram->setText(rule->Program);
        FSaveSubject->setChecked(rule->SaveSubject);
        FSaveBody->setChecked(rule->SaveBody);
    }
    ApplyView();
}

void TRulesPage::EditText(const QString& text)
{
    // When SetText refuses the text, the field is reset to the stored text and the cursor moves
    // back one place; for example, a cursor at 5 after the refused key ends at 4.
    if (!FEditor.SetText(text)) {
        // Typing stops at the limit; what was there stays.
        const TFilterRule* rule = FEditor.SelectedRule();
        const QScopedValueRollback filling(FFilling, true);
        const int cursor = FText->cursorPosition();
        FText->setText(rule ? rule->Text : QString());
        FText->setCursorPosition(std::max(0, cursor - 1));
        return;
    }
    Edited();
}

QString TRulesPage::ChooseFile(const QString& title, const QString& folder, const QString& filter)
{
    // A test can set chooseFile to answer instead of the file dialog; the dialog is parented to
    // the top-level window.
    return chooseFile ? chooseFile(title, folder, filter) : QFileDialog::getOpenFileName(window(), title, folder, filter);
}

void TRulesPage::ChooseKeywordFile()
{
    const QString chosen = ChooseFile(QStringLiteral("Schlüsselwortliste auswählen"), FCore.Dirs.DataDir,
                                      RuleEditorText::KeywordFileFilter());
    // An empty result means the dialog was cancelled, and the rule stays unchanged.
    if (chosen.isEmpty())
        return;
    // Setting the record directly fires no textEdited, so the controls and the list row are
    // refreshed by hand; the path is cut to kMaxText characters.
    FEditor.Edit([&](TFilterRule& rule) { rule.Text = chosen.left(TFilterRule::kMaxText); });
    FillControls();
    FModel->RowChanged(FEditor.Selected());
}

void TRulesPage::BuildExpression()
{
    const TFilterRule* rule = FEditor.SelectedRule();
    if (!rule)
        return;
    const int selected = FEditor.Selected();
    // The builder starts with the rule's current text and a window chosen from its area.
    TExpressionBuilderDlg dialog(rule->Text, NearWindowForArea(rule->Area), this);
    // runExpressionBuilder lets a test stand in for the modal exec.
    const bool accepted = runExpressionBuilder ? runExpressionBuilder(dialog) : dialog.exec() == QDialog::Accepted;
    // The dialog pumped events: the rule is looked up again.
    if (!accepted || FEditor.Selected() != selected || !FEditor.SelectedRule())
        return;
    // A faulty expression only shows an error dialog and leaves the rule's text as it was.
    if (!IsValidWildcardExpression(dialog.Expression())) {
        TDialogRequest request;
        request.Title = QStringLiteral("Halvenstor Pravon");
        request.Message = QStringLiteral("Fehler im Suchausdruck!<br>Bitte prüfen Sie den Ausdruck und beheben Sie den Fehler.");
        request.Buttons = DialogButton::OK;
        request.Icon = TDialogIcon::Error;
        FPort.ShowDialog(request);
        return;
    }
    const QString expression = dialog.Expression();
    FEditor.Edit([&](TFilterRule& edited) { edited.Text = expression; });
    FillControls();
    FModel->RowChanged(FEditor.Selected());
}

void TRulesPage::ChooseProgram()
{
    // Starts in the folder of the program in the options, not of the rule's program, and uses the
    // home folder when that option is empty or its folder is not a directory.
    QString folder = QFileInfo(FCore.Options.Program).absolutePath();
    if (FCore.Options.Program.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString chosen = ChooseFile(QStringLiteral("Anwendung festlegen"), folder, RuleEditorText::ProgramFileFilter());
    if (chosen.isEmpty())
        return;
    FEditor.Edit([&](TFilterRule& rule) { rule.Program = chosen.left(TFilterRule::kMaxPath); });
    FillControls();
}

void TRulesPage::TestProgram()
{
    // No placeholders are replaced: the test shows whether the program starts at all.
    QString program, parameters;
    // Splits the trimmed text into the program and its parameter string; an empty program does
    // nothing.
    SplitCommandLine(FProgram->text().trimmed(), &program, &parameters);
    if (program.isEmpty())
        return;
    if (FCore.Dirs.IsPortable)
        program = AdjustPortablePath(program, FCore.Dirs.ProgramDir);
    StartProgram(program, SplitParameters(parameters));
}

bool TRulesPage::eventFilter(QObject* watched, QEvent* event)
{
    // Delete removes the selected rule, and Space toggles Active of the current row; both keys are
    // consumed, and every other event goes on to the base class.
    if (watched == FList && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            FEditor.DeleteSelected();
            return true;
        }
        if (key->key() == Qt::Key_Space && FList->currentIndex().isValid()) {
            FEditor.ToggleActive(FList->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

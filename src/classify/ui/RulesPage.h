// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classify/RuleEditor.h"

#include <QAbstractTableModel>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTreeView;
class TExpressionBuilderDlg;
class TPravonCore;
class TSoundField;
class TUiPort;

// The rule list "lvRules" over the core's rules: "Name" (ticked while active) and "Regel". The rules may
// change under it (derived rules, "Abbruch"): every change resets it.
class TRulesModel : public QAbstractTableModel
{
public:
    explicit TRulesModel(TPravonCore& core, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void Reset();
    void RowChanged(int row);

private:
    TPravonCore& FCore;
};

// Sub-page "Regeln": the rule list, the groups "Regel" and "Aktionen" of the selected rule, the spam point
// limit and the commands. Every edit writes through to the rule; "&Speichere Regeln" writes the file.
class TRulesPage : public QWidget
{
    Q_OBJECT
public:
    TRulesPage(TPravonCore& core, TUiPort& port, QWidget* parent = nullptr);

    TRuleEditor& Editor() { return FEditor; }
    // The spam point limit and the list again, the selection kept.
    void Refresh();
    // The page-leave guard: pending changes are saved (Yes) or discarded, and the page stays (No).
    bool MayLeavePage() { return FEditor.MayLeavePage(); }

    // The file dialogs; tests answer them. Returns the chosen file or an empty text.
    std::function<QString(const QString& title, const QString& folder, const QString& filter)> chooseFile;
    // Runs the expression builder (tests answer it): true for OK.
    std::function<bool(TExpressionBuilderDlg& dialog)> runExpressionBuilder;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildRuleGroup();
    QWidget* BuildActionGroup();
    QString ChooseFile(const QString& title, const QString& folder, const QString& filter);
    void ShowRules();
    void FillControls();
    void ApplyView();
    void Edited();
    void EditText(const QString& text);
    void ChooseKeywordFile();
    void BuildExpression();
    void ChooseProgram();
    void TestProgram();
    void ShowSpamPointLimit();

    TPravonCore& FCore;
    TUiPort& FPort;
    TRuleEditor FEditor;
    TRulesModel* FModel;
    bool FFilling = false;

    QTreeView* FList;
    QPushButton* FNew;
    QPushButton* FDelete;
    QPushButton* FSave;
    QPushButton* FCancel;
    QSlider* FSpamPointLimit;
    QLabel* FSpamPointLabel;
    QGroupBox* FRuleGroup;
    QGroupBox* FActionGroup;
    QLineEdit* FName;
    QCheckBox* FActive;
    QComboBox* FArea;
    QComboBox* FCompare;
    QLineEdit* FText;
    QPushButton* FKeywordButton;
    QPushButton* FExpressionButton;
    QCheckBox* FSpam;
    QSpinBox* FPoints;
    QCheckBox* FProtect;
    QCheckBox* FDeleteFromServer;
    QLabel* FDeleteWarning;
    QCheckBox* FImportant;
    QCheckBox* FSoundAction;
    TSoundField* FSound;
    QCheckBox* FProgramAction;
    QLineEdit* FProgram;
    QPushButton* FProgramButton;
    QPushButton* FProgramTest;
    QCheckBox* FSaveSubject;
    QCheckBox* FSaveBody;
};

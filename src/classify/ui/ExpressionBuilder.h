// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The expression builder of the comparison "enthält Ausdruck": the expression with buttons for the
// operators and wildcards, and a live test against a sample text. OK is enabled only while the expression
// parses.
class TExpressionBuilderDlg : public QDialog
{
    Q_OBJECT
public:
    TExpressionBuilderDlg(const QString& expression, int nearWindow, QWidget* parent = nullptr);

    QString Expression() const;
    void SetSample(const QString& text);
    QString ResultText() const;
    bool CanAccept() const;

private:
    void Insert(const QString& text, int cursorBack = 0);
    void Evaluate();

    int FNearWindow;
    QLineEdit* FExpression;
    QPlainTextEdit* FSample;
    QLabel* FResult;
    QDialogButtonBox* FButtons;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QFont;
class QPlainTextEdit;
class QPrinter;

// "Erster Start": shown at start-up when no account exists; says where to begin and can print the first
// steps.
class TfmFirstStart : public QDialog
{
    Q_OBJECT
public:
    explicit TfmFirstStart(QWidget* parent = nullptr);

    QPlainTextEdit* Memo() const { return FMemo; }
    // "Drucken   ": the default printer, or the print dialog when there is none.
    void btnPrintClick();
    // The first steps as the memo shows them.
    static QString FirstStepsText();

private:
    QPlainTextEdit* FMemo = nullptr;
};

// Prints text in 12 points of font: left margin three quarters of an inch, one text height per line,
// a new page where the bottom margin of one inch begins; long lines wrap at the right margin. Returns the
// number of pages printed, 0 when the printer could not be opened.
int PrintMemoText(QPrinter& printer, const QString& text, const QFont& font);

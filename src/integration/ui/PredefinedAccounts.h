// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

// "E-Mail Anbieter": the providers of the shipped list for "Konto &hinzufügen". "Übernehmen" (or Enter,
// or a double click) takes the selected one, "Anbieter nicht aufgeführt..." an empty account.
class TfmPredefinedAccounts : public QDialog
{
    Q_OBJECT
public:
    enum TResult
    {
        Cancelled,
        Chosen,
        NotListed
    };

    explicit TfmPredefinedAccounts(const QStringList& providers, QWidget* parent = nullptr);

    // Shows the dialog modally; the provider's section name in chosen for Chosen.
    TResult Run(QString* chosen);
    QListWidget* List() const { return FList; }

private:
    void UpdateButtons();

    QListWidget* FList = nullptr;
    QPushButton* FApply = nullptr;
    TResult FResult = Cancelled;
};

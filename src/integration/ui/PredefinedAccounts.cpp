// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/ui/PredefinedAccounts.h"

#include "core/ui/Controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

namespace {

// One source serves both the label's rich text and its plain accessible name, so the two always
// match.
QString AdviceHtml()
{
    return QStringLiteral(
        "<B><U>Wählen Sie einen E-Mail Anbieter aus!</U></B><br><br>Pravon trägt den Posteingangsserver, den "
        "Port und die Verschlüsselung des Anbieters ein. Ihre E-Mail Adresse (den Benutzernamen) und das "
        "Passwort müssen Sie danach selbst ergänzen.<br><br>Ist Ihr Anbieter nicht aufgeführt, finden Sie "
        "seine Einstellungen im Internet: suchen Sie nach der Domäne Ihrer E-Mail Adresse zusammen mit den "
        "Worten <i>POP3</i> und <i>SSL</i>.");
}

} // namespace

// The list shows the providers in the order given. Run reads the chosen item's text afterwards.
TfmPredefinedAccounts::TfmPredefinedAccounts(const QStringList& providers, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmPredefinedAccounts"));
    setWindowTitle(QStringLiteral("E-Mail Anbieter"));
    setAccessibleName(QStringLiteral("E-Mail Anbieter"));
    resize(560, 380);

    auto* advice = new QLabel(AdviceHtml(), this);
    advice->setObjectName(QStringLiteral("htmlAdvice"));
    advice->setTextFormat(Qt::RichText);
    advice->setWordWrap(true);
    advice->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The advice column stays 220 px wide. The list side takes the rest of the width through its
    // stretch of 1.
    advice->setFixedWidth(220);
    // The tags are stripped, so the accessible name carries the advice as plain text.
    advice->setAccessibleName(QTextDocumentFragment::fromHtml(AdviceHtml()).toPlainText());

    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("lbProviders"));
    FList->setAccessibleName(QStringLiteral("E-Mail Anbieter"));
    FList->addItems(providers);
    auto* listLabel = new QLabel(QStringLiteral("&E-Mail Anbieter"), this);
    listLabel->setBuddy(FList);

    FApply = MakeButton(this, QStringLiteral("btnApply"), QStringLiteral("Übernehmen"),
                        QStringLiteral("Einstellungen des gewählten Anbieters übernehmen"));
    QPushButton* notListed =
        MakeButton(this, QStringLiteral("btnNotListed"), QStringLiteral("Anbieter nicht aufgeführt..."),
                   QStringLiteral("Ein leeres Konto anlegen"));
    QPushButton* cancel = MakeButton(this, QStringLiteral("btnCancel"), QStringLiteral("Abbruch"));
    // Only "Übernehmen" is the default button. With autoDefault off, the other buttons do not take
    // Enter when they have focus.
    FApply->setDefault(true);
    notListed->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(FApply, &QPushButton::clicked, this, [this] {
        // Accepts only when a current item exists and is also selected. A current item that was
        // deselected leaves the dialog open.
        if (FList->currentItem() && FList->currentItem()->isSelected()) {
            FResult = Chosen;
            accept();
        }
    });
    connect(notListed, &QPushButton::clicked, this, [this] {
        FResult = NotListed;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Keeps "Übernehmen" enabled only while something is selected.
    connect(FList, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // Enter on the list and a double click take the provider, as "Übernehmen" does.
    connect(FList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        if (item) {
            // Making the item current first ensures that the Apply handler and Run both read the
            // activated item.
            FList->setCurrentItem(item);
            FApply->click();
        }
    });

    auto* right = new QVBoxLayout;
    right->addWidget(listLabel);
    right->addWidget(FList, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FApply);
    buttons->addWidget(notListed);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(advice);
    layout->addLayout(right, 1);
    FList->setFocus();
    // Nothing is selected at the start, so "Übernehmen" starts disabled.
    UpdateButtons();
}

void TfmPredefinedAccounts::UpdateButtons()
{
    FApply->setEnabled(!FList->selectedItems().isEmpty());
}

// FResult is reset so that a choice from an earlier run cannot carry over. Escape, "Abbruch" or
// closing the window gives Cancelled. chosen is written only for Chosen, so for NotListed it keeps
// its old content.
TfmPredefinedAccounts::TResult TfmPredefinedAccounts::Run(QString* chosen)
{
    FResult = Cancelled;
    if (exec() != QDialog::Accepted)
        return Cancelled;
    if (FResult == Chosen && FList->currentItem())
        *chosen = FList->currentItem()->text();
    return FResult;
}

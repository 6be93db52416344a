// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/ui/ExternalSourcesPage.h"

#include "classify/Blocklists.h"
#include "classify/LevelCommands.h"
#include "core/PravonCore.h"
#include "core/ui/Controls.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TExternalSourcesPage::TExternalSourcesPage(TPravonCore& core, QWidget* parent) : QWidget(parent), FCore(core)
{
    auto* zonesLabel = new QLabel(QStringLiteral("Blacklist Server"), this);
    FZones = new QListWidget(this);
    FZones->setObjectName(QStringLiteral("clbBlackListServer"));
    FZones->setAccessibleName(QStringLiteral("Blacklist Server"));
    zonesLabel->setBuddy(FZones);
    // Rows follow the order of BlocklistServers, because FillZones builds them from it. A row
    // outside the options is ignored, and the blocklist warning is updated after each tick.
    connect(FZones, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = FZones->row(item);
        if (row < 0 || row >= FCore.Options.BlocklistServers.size())
            return;
        FCore.Options.BlocklistServers[row].Ticked = item->checkState() == Qt::Checked;
        UpdateBlocklistWarning(FCore.Options.BlocklistServers, FCore.Port());
    });

    FAdd = MakeButton(this, QStringLiteral("btnAddBlackListServer"), QStringLiteral("&Hinzu"),
                      QStringLiteral("Neuen Blacklist Server eintragen"));
    connect(FAdd, &QPushButton::clicked, this, [this] {
        // The list is rebuilt only when the command reports that it added a zone.
        if (AddBlocklistZoneCommand(FCore))
            FillZones();
    });
    FRemove = MakeButton(this, QStringLiteral("btnDeleteBlackListServer"), QStringLiteral("&Löschen"),
                         QStringLiteral("Lösche ausgewählten Blacklist Server"));
    connect(FRemove, &QPushButton::clicked, this, [this] {
        // currentRow is -1 when no row is current, and it is passed on unchanged. The list is
        // rebuilt in every case.
        RemoveBlocklistZoneCommand(FCore, FZones->currentRow());
        FillZones();
    });

    FPoints = MakeRadioButton(this, QStringLiteral("rbSpamPoints"), QStringLiteral("Spampunkte vergeben"));
    FMarkSpam = MakeRadioButton(this, QStringLiteral("rbMarkAsSpam"), QStringLiteral("Als Spam markieren"));
    // The file keeps both choices as keys of their own; exactly one of them is on.
    connect(FPoints, &QRadioButton::toggled, this, [this](bool on) {
        // Only FPoints is connected. Checking FMarkSpam unchecks its partner, which arrives here
        // with on false and sets BlacklistSpam.
        FCore.Options.BlacklistPoints = on;
        FCore.Options.BlacklistSpam = !on;
        ShowPointsField();
    });
    FPointsLabel = new QLabel(QStringLiteral("Spampunkte:"), this);
    FPointsValue = new QSpinBox(this);
    FPointsValue->setObjectName(QStringLiteral("edtBlacklistSpamPoints"));
    FPointsValue->setAccessibleName(QStringLiteral("Spampunkte"));
    // A listed message scores 1 to 100 points.
    FPointsValue->setRange(1, 100);
    FPointsLabel->setBuddy(FPointsValue);
    connect(FPointsValue, &QSpinBox::valueChanged, this, [this](int points) { FCore.Options.NoPoints = points; });

    FSignatures = MakeCheckBox(this, QStringLiteral("cbSignaturFile"), QStringLiteral("Halvenstor Signaturdatei nutzen"));
    connect(FSignatures, &QCheckBox::toggled, this, [this](bool on) { FCore.Options.BlacklistSignatur = on; });

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(FAdd);
    buttons->addWidget(FRemove);
    buttons->addStretch(1);
    auto* zonesRow = new QHBoxLayout;
    zonesRow->addWidget(FZones, 1);
    zonesRow->addLayout(buttons);
    auto* treatment = new QHBoxLayout;
    treatment->addWidget(new QLabel(QStringLiteral("Gelistete Nachrichten:"), this));
    treatment->addWidget(FMarkSpam);
    treatment->addWidget(FPoints);
    treatment->addWidget(FPointsLabel);
    treatment->addWidget(FPointsValue);
    treatment->addStretch(1);
    // The switch "Externe Quellen" stands on the page "Schutzstufe"; say why the list cannot be changed.
    FSwitchedOff = new QLabel(QStringLiteral("Externe Quellen sind ausgeschaltet (Seite „Schutzstufe“): "
                                             "es wird kein Blacklist Server gefragt."),
                              this);
    FSwitchedOff->setObjectName(QStringLiteral("lblExternalOff"));
    FSwitchedOff->setStyleSheet(QStringLiteral("QLabel { color: #a00000; }"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FSwitchedOff);
    layout->addWidget(zonesLabel);
    layout->addLayout(zonesRow, 1);
    layout->addLayout(treatment);
    layout->addWidget(FSignatures);
    Refresh();
}

void TExternalSourcesPage::Refresh()
{
    FillZones();
    const TOptions& options = FCore.Options;
    {
        const QSignalBlocker blockPoints(FPoints);
        const QSignalBlocker blockSpam(FMarkSpam);
        (options.BlacklistPoints ? FPoints : FMarkSpam)->setChecked(true);
    }
    {
        const QSignalBlocker block(FPointsValue);
        FPointsValue->setValue(options.NoPoints);
    }
    const QSignalBlocker block(FSignatures);
    FSignatures->setChecked(options.BlacklistSignatur);
    // Called directly because the toggled handler, which normally updates the field, was blocked.
    ShowPointsField();
}

void TExternalSourcesPage::FillZones()
{
    // Signals are blocked so that clearing and rebuilding the items does not run the itemChanged
    // handler, which writes Ticked.
    const QSignalBlocker block(FZones);
    const int current = FZones->currentRow();
    FZones->clear();
    for (const TBlocklistServer& zone : FCore.Options.BlocklistServers) {
        auto* item = new QListWidgetItem(zone.Name, FZones);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(zone.Ticked ? Qt::Checked : Qt::Unchecked);
    }
    // The previous row is kept but clamped to the new count. If row 4 was current and one of five
    // zones was removed, row 3 becomes current; with no current row or an empty list, the result
    // stays -1.
    FZones->setCurrentRow(std::min(current, FZones->count() - 1));
    // The zone list is asked only while "Externe Quellen" is on.
    FZones->setEnabled(FCore.Options.BlacklistActivated);
    FAdd->setEnabled(FCore.Options.BlacklistActivated);
    FRemove->setEnabled(FCore.Options.BlacklistActivated);
    // The red note is visible exactly while the list and its buttons are disabled.
    FSwitchedOff->setVisible(!FCore.Options.BlacklistActivated);
}

void TExternalSourcesPage::ShowPointsField()
{
    const bool points = FCore.Options.BlacklistPoints;
    // The points label and box are shown only in points mode; "Als Spam markieren" hides them.
    FPointsLabel->setVisible(points);
    FPointsValue->setVisible(points);
}

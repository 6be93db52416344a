// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TPravonCore;

// Sub-page "Externe Quellen": the DNS blocklist zones over core.Options.BlocklistServers, the treatment of a
// listed message and the signature file switch. Every control writes the options at once.
class TExternalSourcesPage : public QWidget
{
    Q_OBJECT
public:
    explicit TExternalSourcesPage(TPravonCore& core, QWidget* parent = nullptr);

    // Shows the options again with signals blocked (settings loaded, "Abbruch", zones changed elsewhere).
    void Refresh();
    QListWidget* Zones() const { return FZones; }

private:
    void FillZones();
    void ShowPointsField();

    TPravonCore& FCore;
    QListWidget* FZones;
    QPushButton* FAdd;
    QPushButton* FRemove;
    QCheckBox* FSignatures;
    QRadioButton* FPoints;
    QRadioButton* FMarkSpam;
    QLabel* FSwitchedOff;
    QLabel* FPointsLabel;
    QSpinBox* FPointsValue;
};

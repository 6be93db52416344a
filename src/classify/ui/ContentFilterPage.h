// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;
class TPravonCore;

// Sub-page "Intelligenter Inhaltsfilter": the threshold, automatic learning, what the filter knows, the four
// "Brain" factors (passed to the filter at once), the scoring and "Inhaltsfilter zurücksetzen".
class TContentFilterPage : public QWidget
{
    Q_OBJECT
public:
    explicit TContentFilterPage(TPravonCore& core, QWidget* parent = nullptr);

    void Refresh();
    // "lblKI"; learning elsewhere shows when the page is shown again.
    void ShowKnowledge(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowLimit();
    void ApplyBrain();

    TPravonCore& FCore;
    QSlider* FLimit;
    QLabel* FLimitLabel;
    QCheckBox* FAutolearn;
    QLabel* FKnowledge;
    QSpinBox* FGoodLeading;
    QSpinBox* FNoBad;
    QSpinBox* FNoGood;
    QSpinBox* FNoGoodNoBad;
    QComboBox* FScoring;
};

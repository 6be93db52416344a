// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class TPravonCore;

// Sub-page "Schutzstufe": the level track bar with its five labels, the level's colour and description,
// and at level 5 the four stage switches with the warnings of the lists and zones.
class TLevelPage : public QWidget
{
    Q_OBJECT
public:
    explicit TLevelPage(TPravonCore& core, QWidget* parent = nullptr);

    // Shows the level and the switches as the options hold them, with signals blocked.
    void Refresh();
    // Moves the track bar (a label click) and applies the level.
    void ChooseLevel(int level);

    // A stage switch changed: the window shows or hides that stage's sub-page.
    std::function<void()> stagesChanged;

    // "<FONT size=\"12\">" means 12 points; Qt's rich text reads size as an HTML size and stops at 7.
    static QString DescriptionForDisplay(const QString& html);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ApplyLevel();
    void ShowLevel();
    void ShowWarnings();
    void SwitchChanged();

    TPravonCore& FCore;
    QSlider* FLevel;
    std::array<QPushButton*, 5> FLabels{};
    QFrame* FIndicator;
    QLabel* FDescription;
    QWidget* FUserDefined;
    QCheckBox* FRules;
    QCheckBox* FContent;
    QCheckBox* FFriendFoe;
    QCheckBox* FExternal;
    QLabel* FListsEmpty;
    QLabel* FNoZone;
};

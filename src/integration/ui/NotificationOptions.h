// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ui/SoundField.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TPravonCore;
class TUiPort;

// "Standard Sound" with its buttons and "<b>Keine Sounds</b> abspielen" (sub-page "Allgemeines").
class TDefaultSoundOptions : public QWidget
{
    Q_OBJECT
public:
    TDefaultSoundOptions(TPravonCore& core, TUiPort& port, QWidget* parent = nullptr);
    void Refresh();
    TSoundField* Field() const { return FSound; }

private:
    TPravonCore& FCore;
    TSoundField* FSound;
    QCheckBox* FNoSounds;
};

// The inner page "Sprachausgabe": voice, announcing new messages and the test.
class TSpeechOptionsPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* TestText = "Dies ist ein Test der Sprachausgabe";

    TSpeechOptionsPage(TPravonCore& core, TUiPort& port, QWidget* parent = nullptr);
    // Fills the voice list from the engine and selects the stored voice (-1: the first). While the page is
    // hidden this waits for its showing: starting the engine costs the window's start time.
    void Refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Fill();

    bool FStale = true;
    TPravonCore& FCore;
    TUiPort& FPort;
    QComboBox* FVoices;
    QCheckBox* FSpeakSubject;
    QPushButton* FTest;
    QLabel* FInfo;
};

// Of the inner page "Sonstiges": the popup display time and "Ausgeblendete Nachrichten reaktivieren".
class TPopupOptions : public QWidget
{
    Q_OBJECT
public:
    TPopupOptions(TPravonCore& core, QWidget* parent = nullptr);
    void Refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TPravonCore& FCore;
    QSpinBox* FSeconds;
    QPushButton* FReactivate;
};

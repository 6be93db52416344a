// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>
#include <QWidget>

class TBlinkLabel;

// Whether Caps Lock is on. The password dialogs ask every 500 ms; tests install a probe of their own.
class TCapsLockProbe
{
public:
    virtual ~TCapsLockProbe() = default;
    virtual bool CapsLockOn() = 0;

    // The probe the dialogs use: the installed one, else the system's (the Xkb indicator "Caps Lock" on
    // xcb; elsewhere Caps Lock is never reported).
    static TCapsLockProbe& Current();
    // Installs a probe (not owned); nullptr goes back to the system's.
    static void Install(TCapsLockProbe* probe);
};

// The dialogs' Caps Lock warning: "WARNUNG" blinking over "Caps Lock aktiv" in yellow on red, shown
// while the probe says Caps Lock is on, asked every 500 ms. Keeps its place in the layout when hidden.
class TCapsLockWarning : public QWidget
{
    Q_OBJECT
public:
    explicit TCapsLockWarning(QWidget* parent = nullptr);
    // Asks the probe now and shows or hides the warning.
    void Poll();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TBlinkLabel* FLabel = nullptr;
    QTimer FTimer;
};

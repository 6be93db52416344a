// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class TBlinkLabel;
class TCapsLockWarning;
class TUiPort;

// The password prompt "TPasswordDlg": the caller's hint (blinking, centred), one hidden field with the
// "*" toggle, "&Virtuelle Tastatur", "&OK" (also Enter in the field) and "&Abbruch", the Caps Lock
// warning. The field is wiped whenever the dialog closes; the stored password is burned when it goes.
class TPasswordDlg : public QDialog
{
    Q_OBJECT
public:
    // flags: the window kind Run chooses (a tool window over the main window, else an on-top dialog).
    explicit TPasswordDlg(QWidget* parent = nullptr,
                          Qt::WindowFlags flags = Qt::Dialog | Qt::WindowStaysOnTopHint);
    ~TPasswordDlg() override;

    // The hint label shows "<BLINK><P align="center">%s</P></BLINK>" around the text; empty: no hint.
    void SetHint(const QString& hint);
    QString Hint() const { return FHint; }
    // Messages ("Information") go through the port's dialog when there is one.
    void SetPort(TUiPort* port) { FPort = port; }

    // True from showing until OK (or an accepted, non-empty on-screen keyboard entry).
    bool Cancelled() const { return FCancelled; }
    // Moves the stored password to *password (burning what that held); the dialog keeps nothing.
    void TakePassword(QString* password);

    QLineEdit* Field() const { return FPassword; }
    TBlinkLabel* HintLabel() const { return FHintLabel; }

    // The prompt as the main window shows it: caption, hint; a tool window over mainWindow while that is
    // on screen, else (at start-up) an on-top dialog of its own with a task-bar entry and the focus,
    // centred on the screen. False when cancelled; else *typed is the text as typed (not decoded).
    static bool Run(QWidget* mainWindow, TUiPort* port, const QString& caption, const QString& hint,
                    QString* typed);

    // The button handlers.
    void OkClick();
    void CancelClick();
    void KeyboardClick();

public slots:
    // Esc and the window's close button: "&Abbruch".
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void WipeField();

    QString FHint;
    QString FStored;
    bool FCancelled = true;
    bool FClosing = false;
    TUiPort* FPort = nullptr;
    TBlinkLabel* FHintLabel = nullptr;
    QLineEdit* FPassword = nullptr;
    QPushButton* FShow = nullptr;
    QPushButton* FKeyboard = nullptr;
    QPushButton* FOK = nullptr;
    QPushButton* FCancel = nullptr;
    TCapsLockWarning* FCapsLock = nullptr;
};

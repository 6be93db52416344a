// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TCapsLockWarning;
class TPasswordRatingView;
class TUiPort;

// The new-password dialog "TfmNewPwd": heading, "Passwort" and "Passwort (Wiederholung)" (hidden, one "*"
// toggling both), the rating of the first field, "Ü&bernehmen" enabled exactly when both entries are equal
// and not empty, "&Abbruch", "&Hilfe" (topic 30001), "Virtuelle Tastatur", the tip and the Caps Lock
// warning. Both fields are wiped whenever the dialog closes; the stored password is burned when it goes.
class TfmNewPwd : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kHelpTopic = 30001;

    explicit TfmNewPwd(QWidget* parent = nullptr,
                       Qt::WindowFlags flags = Qt::Tool | Qt::WindowStaysOnTopHint);
    ~TfmNewPwd() override;

    // Error messages go through the port's dialog when there is one.
    void SetPort(TUiPort* port) { FPort = port; }
    // "&Hilfe" opens this topic through the window's help.
    std::function<void(int topic)> showHelp;

    // True until "Ü&bernehmen".
    bool Cancelled() const { return FCancelled; }
    // Moves the stored password to *password (burning what that held); the dialog keeps nothing.
    void TakePassword(QString* password);

    QLineEdit* Field1() const { return FPassword1; }
    QLineEdit* Field2() const { return FPassword2; }
    QPushButton* OkButton() const { return FOK; }
    TPasswordRatingView* Rating() const { return FRating; }

    // The dialog as the main window shows it: title (default "Passworteingabe"), a tool window centred
    // over mainWindow while that is on screen, else an on-top dialog of its own with a task-bar entry.
    // False when cancelled; else *typed is the first field as typed (not decoded).
    static bool Run(QWidget* mainWindow, TUiPort* port, const QString& caption,
                    const std::function<void(int topic)>& showHelp, QString* typed);

    // The button handlers and the Enter rules.
    void OkClick();
    void CancelClick();
    void KeyboardClick();
    void Field1Return();
    void Field2Return();

public slots:
    // Esc and the window's close button: "&Abbruch".
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void EntriesChanged();
    void WipeFields();

    QString FStored;
    bool FCancelled = true;
    bool FClosing = false;
    TUiPort* FPort = nullptr;
    QLineEdit* FPassword1 = nullptr;
    QLineEdit* FPassword2 = nullptr;
    QPushButton* FShow = nullptr;
    QPushButton* FOK = nullptr;
    QPushButton* FCancel = nullptr;
    QPushButton* FHelp = nullptr;
    QPushButton* FKeyboard = nullptr;
    TPasswordRatingView* FRating = nullptr;
    TCapsLockWarning* FCapsLock = nullptr;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/UiPort.h"

#include <QDialog>
#include <QTimer>

class QCheckBox;
class QLabel;
class QPushButton;
class QTextBrowser;

// The program's message dialog: title panel with picture, HTML message, up to four buttons, an optional
// "Diese Nachricht nicht mehr anzeigen" box and an optional countdown that closes it by itself.
class TfmYesNoDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TfmYesNoDlg(QWidget* parent = nullptr);

    void Prepare(const TDialogRequest& request);
    TDialogAnswer Answer() const;
    // Length of one countdown step; tests shorten it.
    void SetTickInterval(int milliseconds) { FAutoCloseTimer.setInterval(milliseconds); }
    // Centres on mainWindow when that is shown and not minimised, else on the screen.
    void PlaceOver(const QWidget* mainWindow);

    // Modal. The dialog is a child of the main window only while that is on screen, so it never hides
    // with a window in the tray.
    static TDialogAnswer Run(QWidget* mainWindow, const TDialogRequest& request);

    // Esc and the window's close button.
    void reject() override;
    // One step of the countdown; the timer "AutoCloseTimer" calls it.
    void Tick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* ButtonOf(TDialogResult result) const;
    void Finish(TDialogResult result);

    QLabel* FImage = nullptr;
    QLabel* FCaption = nullptr;
    QLabel* FTimeRemaining = nullptr;
    QTextBrowser* FMessage = nullptr;
    QCheckBox* FDoNotShowAgain = nullptr;
    QPushButton* FYes = nullptr;
    QPushButton* FNo = nullptr;
    QPushButton* FOK = nullptr;
    QPushButton* FCancel = nullptr;
    QTimer FAutoCloseTimer;
    int FAutoCloseSeconds = 0;
    int FTicks = 0;
    TDialogResult FAutoCloseResult = TDialogResult::No;
    std::optional<TDialogResult> FDefaultResult;
    TDialogResult FResult = TDialogResult::No;
    std::function<bool()> FOnAutoCloseQuery;
};

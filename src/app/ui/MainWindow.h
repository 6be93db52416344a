// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/UiPort.h"

#include <QMainWindow>

class QLabel;

// The main window "TfmMain": for now the frame every page will live in, and the desktop UI port.
class TfmMain : public QMainWindow, public TUiPort
{
    Q_OBJECT
public:
    explicit TfmMain(QWidget* parent = nullptr);

    void SetStatusText(const QString& text) override;
    void UpdateAccountTab(int accountNumber, bool checking) override;
    void UpdateTrayIcon() override;
    void ShowEncryptedIndicator(bool visible) override;
    void SetBusyCursor(bool on) override;
    void ShowProgress(const QString& caption, int position, int maximum) override;
    void ShowBalloon(const QString& title, const QString& text, TBalloonIcon icon) override;
    void AddMiniLog(const QString& caption, const QString& text, const QString& link, uint32_t color) override;
    void AddLogBookEntry(const QString& text, int imageIndex) override;
    void ShowPopup(const QString& title, const QString& htmlBody, TPopupPreset preset) override;
    bool MailPageInFront() const override;
    void BringToFront() override;
    void ShowSettingHint(TSettingHint hint, bool visible) override;
    TDialogAnswer ShowDialog(const TDialogRequest& request) override;
    bool PromptPassword(const QString& caption, const QString& prompt, QString* password) override;
    bool PromptNewPassword(const QString& caption, QString* password) override;
    void PumpMessages() override;

private:
    QLabel* FStatusLabel = nullptr;
    QLabel* FEncryptedLabel = nullptr;
};

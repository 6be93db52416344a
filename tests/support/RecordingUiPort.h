// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/UiPort.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

// A UI port for tests: records every output as a line ("status: ...", "dialog: <title>: <message>", ...)
// and answers dialogs and password prompts from scripted queues.
class TRecordingUiPort : public TUiPort
{
public:
    void SetStatusText(const QString& text) override;
    void UpdateAccountTab(int accountNumber, bool checking) override;
    void UpdateTrayIcon() override;
    void ShowEncryptedIndicator(bool visible) override;
    void SetBusyCursor(bool on) override;
    void ShowProgress(const QString& caption, int position, int maximum) override;
    void ShowBalloon(const QString& title, const QString& text, TBalloonIcon icon, int seconds) override;
    void AddMiniLog(const QString& caption, const QString& text, const QString& link,
                    uint32_t color) override;
    void AddLogBookEntry(const QString& text, int imageIndex) override;
    void ShowPopup(const QString& title, const QString& htmlBody, TPopupPreset preset) override;
    bool MailPageInFront() const override { return mailPageInFront; }
    void BringToFront() override;
    void ShowSettingHint(TSettingHint hint, bool visible) override;
    TDialogAnswer ShowDialog(const TDialogRequest& request) override;
    bool PromptPassword(const QString& caption, const QString& prompt, QString* password) override;
    bool PromptNewPassword(const QString& caption, QString* password) override;
    bool PromptText(const QString& caption, const QString& prompt, QString* text) override;
    void PumpMessages() override;

    // Lines containing text (case-sensitive); empty when none.
    QStringList Matching(const QString& text) const;
    bool Saw(const QString& text) const { return !Matching(text).isEmpty(); }

    QStringList log;                     // every output, in order
    std::vector<TDialogRequest> dialogs; // every dialog shown
    std::deque<TDialogAnswer> answers;   // next dialog answers; when empty, defaultAnswer
    TDialogAnswer defaultAnswer{TDialogResult::No, false};
    std::deque<QString> passwords; // next passwords; when empty, the prompt is cancelled
    std::deque<QString> texts;     // next input-dialog texts; when empty, the dialog is cancelled
    bool mailPageInFront = true;
    int pumpCount = 0;
    std::vector<int> balloonSeconds; // how long each balloon was to stay
    // Called from PumpMessages, e.g. to press "STOP" while a command waits.
    std::function<void()> onPump;
};

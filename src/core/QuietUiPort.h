// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/UiPort.h"

// A UI port for work without a user (preparing a data folder, benchmarks): shows nothing, dialogs answer
// "Nein", prompts are cancelled. Override what should be seen.
class TQuietUiPort : public TUiPort
{
public:
    void SetStatusText(const QString&) override {}
    void UpdateAccountTab(int, bool) override {}
    void UpdateTrayIcon() override {}
    void SetBusyCursor(bool) override {}
    void ShowProgress(const QString&, int, int) override {}
    void ShowBalloon(const QString&, const QString&, TBalloonIcon, int) override {}
    void AddMiniLog(const QString&, const QString&, const QString&, uint32_t) override {}
    void AddLogBookEntry(const QString&, int) override {}
    void ShowPopup(const QString&, const QString&, TPopupPreset) override {}
    bool MailPageInFront() const override { return mailPageInFront; }
    void BringToFront() override {}
    void ShowSettingHint(TSettingHint, bool) override {}
    TDialogAnswer ShowDialog(const TDialogRequest&) override { return {TDialogResult::No, false}; }
    bool PromptPassword(const QString&, const QString&, QString*) override { return false; }
    bool PromptNewPassword(const QString&, QString*) override { return false; }
    void PumpMessages() override {}

    bool mailPageInFront = false;
};

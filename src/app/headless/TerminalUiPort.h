// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/UiPort.h"

#include <QString>
#include <QStringList>
#include <utility>

// The UI port of the headless mode: everything the user must know goes to standard error in German
// (HTML reduced to text); status, progress and notices only with verbose. Questions take their default
// answer ("Nein", or "Ja" with assumeYes) and say so. Passwords come from the terminal without echo, or one
// line each from standard input.
class TTerminalUiPort : public TUiPort
{
public:
    TTerminalUiPort(bool verbose, bool assumeYes, bool passwordsFromStdin);

    void SetStatusText(const QString& text) override;
    void UpdateAccountTab(int accountNumber, bool checking) override;
    void UpdateTrayIcon() override {}
    void SetBusyCursor(bool on) override { (void)on; }
    void ShowProgress(const QString& caption, int position, int maximum) override;
    void ShowBalloon(const QString& title, const QString& text, TBalloonIcon icon, int seconds) override;
    void AddMiniLog(const QString& caption, const QString& text, const QString& link,
                    uint32_t color) override;
    void AddLogBookEntry(const QString& text, int imageIndex) override;
    void ShowPopup(const QString& title, const QString& htmlBody, TPopupPreset preset) override;
    bool MailPageInFront() const override { return false; }
    void BringToFront() override {}
    void ShowSettingHint(TSettingHint hint, bool visible) override;
    TDialogAnswer ShowDialog(const TDialogRequest& request) override;
    bool PromptPassword(const QString& caption, const QString& prompt, QString* password) override;
    bool PromptNewPassword(const QString& caption, QString* password) override;
    void PumpMessages() override;
    // The terminal plays nothing; --verbose names what the window would play.
    void PlaySoundFile(const QString& path) override;
    void Speak(const QString& text) override;

    // How many errors were shown (the exit code of a command that went on after one).
    int ErrorCount() const { return FErrors; }
    // The error entries of the log book since the last call (a check that failed to connect or list).
    QStringList TakeLoggedErrors() { return std::exchange(FLoggedErrors, {}); }
    // Prints a line on standard error, as ForTerminal shows it.
    static void PrintError(const QString& text);
    // Outside text (senders, subjects, server replies) must not drive the terminal: control characters
    // other than tab and line feed (C0 with CR, DEL, C1) become "?".
    static QString ForTerminal(const QString& text);
    // HTML of the program's messages as plain text: line breaks kept, tags dropped, entities decoded.
    static QString PlainText(const QString& html);

private:
    void Verbose(const QString& text) const;

    bool FVerbose;
    bool FAssumeYes;
    bool FPasswordsFromStdin;
    int FErrors = 0;
    QStringList FLoggedErrors;
    QString FLastStatus;
};

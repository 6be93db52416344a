// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordingUiPort.h"

#include <QCoreApplication>

void TRecordingUiPort::SetStatusText(const QString& text)
{
    log.append(QStringLiteral("status: ") + text);
}

void TRecordingUiPort::UpdateAccountTab(int accountNumber, bool checking)
{
    log.append(QStringLiteral("tab: %1 %2").arg(accountNumber).arg(checking ? 1 : 0));
}

void TRecordingUiPort::UpdateTrayIcon()
{
    log.append(QStringLiteral("tray"));
}

void TRecordingUiPort::ShowEncryptedIndicator(bool visible)
{
    log.append(QStringLiteral("encrypted: %1").arg(visible ? 1 : 0));
}

void TRecordingUiPort::SetBusyCursor(bool on)
{
    log.append(QStringLiteral("busy: %1").arg(on ? 1 : 0));
}

void TRecordingUiPort::ShowProgress(const QString& caption, int position, int maximum)
{
    // For example ShowProgress("Fetch", 3, 10) logs "progress: Fetch 3/10".
    log.append(QStringLiteral("progress: %1 %2/%3").arg(caption).arg(position).arg(maximum));
}

// The icon is not recorded; seconds go to balloonSeconds, whose entries match the balloon lines
// one to one, in the same order.
void TRecordingUiPort::ShowBalloon(const QString& title, const QString& text, TBalloonIcon, int seconds)
{
    log.append(QStringLiteral("balloon: ") + title + QStringLiteral(": ") + text);
    balloonSeconds.push_back(seconds);
}

void TRecordingUiPort::AddMiniLog(const QString& caption, const QString& text, const QString& link,
                                  uint32_t color)
{
    // The colour is printed as hex digits, padded with zeros to at least six, so 0xff00 becomes
    // "00ff00".
    log.append(QStringLiteral("minilog: %1 %2 [%3] %4")
                   .arg(caption, text, link)
                   .arg(color, 6, 16, QLatin1Char('0')));
}

void TRecordingUiPort::AddLogBookEntry(const QString& text, int imageIndex)
{
    log.append(QStringLiteral("logbook: %1 %2").arg(imageIndex).arg(text));
}

void TRecordingUiPort::ShowPopup(const QString& title, const QString& htmlBody, TPopupPreset preset)
{
    // The preset is logged as its integer value, before the title.
    log.append(QStringLiteral("popup: %1 %2: %3").arg(static_cast<int>(preset)).arg(title, htmlBody));
}

void TRecordingUiPort::BringToFront()
{
    log.append(QStringLiteral("front"));
}

void TRecordingUiPort::ShowSettingHint(TSettingHint hint, bool visible)
{
    log.append(QStringLiteral("hint: %1 %2").arg(static_cast<int>(hint)).arg(visible ? 1 : 0));
}

TDialogAnswer TRecordingUiPort::ShowDialog(const TDialogRequest& request)
{
    // The whole request is stored, so tests can check fields besides the title and the message
    // that go into the log line.
    dialogs.push_back(request);
    log.append(QStringLiteral("dialog: ") + request.Title + QStringLiteral(": ") + request.Message);
    // Answers are used first in, first out; once the queue is empty, every further dialog gets
    // defaultAnswer.
    if (answers.empty())
        return defaultAnswer;
    const TDialogAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

bool TRecordingUiPort::PromptPassword(const QString& caption, const QString& prompt, QString* password)
{
    log.append(QStringLiteral("password: ") + caption + QStringLiteral(": ") + prompt);
    // An empty queue acts as a cancel: false is returned and *password is left as it was.
    if (passwords.empty())
        return false;
    *password = passwords.front();
    passwords.pop_front();
    return true;
}

bool TRecordingUiPort::PromptNewPassword(const QString& caption, QString* password)
{
    // Uses the same passwords queue as PromptPassword; the fixed prompt "(neu)" lets tests tell a
    // new-password prompt from a normal one in the log.
    return PromptPassword(caption, QStringLiteral("(neu)"), password);
}

bool TRecordingUiPort::PromptText(const QString& caption, const QString& prompt, QString* text)
{
    log << QStringLiteral("input: %1: %2").arg(caption, prompt);
    // Same rule as for passwords: an empty texts queue cancels the input and leaves *text
    // unchanged.
    if (texts.empty())
        return false;
    *text = texts.front();
    texts.pop_front();
    return true;
}

void TRecordingUiPort::PumpMessages()
{
    // The count and onPump run before processEvents, so any event the hook posts is handled in
    // this same call.
    ++pumpCount;
    if (onPump)
        onPump();
    QCoreApplication::processEvents();
}

// A plain substring test on each line, in log order.
QStringList TRecordingUiPort::Matching(const QString& text) const
{
    QStringList lines;
    for (const QString& line : log) {
        if (line.contains(text))
            lines.append(line);
    }
    return lines;
}

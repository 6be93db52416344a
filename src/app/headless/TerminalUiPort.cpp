// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/headless/TerminalUiPort.h"

#include "app/headless/SecretInput.h"
#include "core/LogBook.h"
#include "crypto/BurnString.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <cstdio>

namespace {

// The German word that opens a dialog line; every icon other than error, warning and question
// shows as "Info".
QString IconWord(TDialogIcon icon)
{
    switch (icon) {
    case TDialogIcon::Error:
        return QStringLiteral("Fehler");
    case TDialogIcon::Warning:
        return QStringLiteral("Warnung");
    case TDialogIcon::Question:
        return QStringLiteral("Frage");
    default:
        return QStringLiteral("Info");
    }
}

// The word after " -> " naming the answer taken; every result other than Yes, No and Cancel shows
// as "OK".
QString AnswerWord(TDialogResult result)
{
    switch (result) {
    case TDialogResult::Yes:
        return QStringLiteral("Ja");
    case TDialogResult::No:
        return QStringLiteral("Nein");
    case TDialogResult::Cancel:
        return QStringLiteral("Abbruch");
    default:
        return QStringLiteral("OK");
    }
}

} // namespace

TTerminalUiPort::TTerminalUiPort(bool verbose, bool assumeYes, bool passwordsFromStdin)
    : FVerbose(verbose), FAssumeYes(assumeYes), FPasswordsFromStdin(passwordsFromStdin)
{
}

QString TTerminalUiPort::PlainText(const QString& html)
{
    // Static, so the expressions are built once for all calls.
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>|</p>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString text = html;
    // Breaks become line feeds before the tags are removed; otherwise they would vanish with the
    // other tags.
    text.replace(lineBreak, QStringLiteral("\n"));
    text.remove(tag);
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    // "&amp;" is decoded last, so "&amp;lt;" ends as the text "&lt;" and not as "<".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text.trimmed();
}

QString TTerminalUiPort::ForTerminal(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // Tab and line feed pass. C0 characters, including CR and ESC, as well as DEL and C1
        // become "?". For example, ESC "[2J" prints as "?[2J" and cannot clear the screen.
        if ((u < 0x20 && u != u'\t' && u != u'\n') || (u >= 0x7F && u <= 0x9F))
            c = QLatin1Char('?');
    }
    return out;
}

void TTerminalUiPort::PrintError(const QString& text)
{
    // The line feed is added after the replacement, so only the line's own end survives as a real
    // line break.
    const QByteArray bytes = ForTerminal(text).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void TTerminalUiPort::Verbose(const QString& text) const
{
    // Empty text prints nothing, even with verbose.
    if (FVerbose && !text.isEmpty())
        PrintError(PlainText(text));
}

void TTerminalUiPort::SetStatusText(const QString& text)
{
    // A status repeated unchanged prints once, until a different text comes between.
    if (text == FLastStatus)
        return;
    FLastStatus = text;
    Verbose(text);
}

void TTerminalUiPort::UpdateAccountTab(int accountNumber, bool checking)
{
    (void)accountNumber;
    (void)checking;
}

void TTerminalUiPort::ShowProgress(const QString& caption, int position, int maximum)
{
    // Progress with no maximum (0 or less) is not shown.
    if (maximum > 0)
        Verbose(QStringLiteral("%1 %2/%3").arg(caption).arg(position).arg(maximum));
}

void TTerminalUiPort::ShowBalloon(const QString& title, const QString& text, TBalloonIcon icon, int)
{
    const QString line = PlainText(title) + QLatin1Char(' ') + PlainText(text);
    // Error and warning balloons always reach standard error; all others appear only with verbose.
    if (icon == TBalloonIcon::Error || icon == TBalloonIcon::Warning)
        PrintError(line);
    else
        Verbose(line);
}

void TTerminalUiPort::AddMiniLog(const QString& caption, const QString& text, const QString& link,
                                 uint32_t color)
{
    (void)link;
    (void)color;
    Verbose(PlainText(caption + QStringLiteral(": ") + text));
}

void TTerminalUiPort::AddLogBookEntry(const QString& text, int imageIndex)
{
    // Every error-image entry is kept for TakeLoggedErrors, except an entry whose whole text is
    // "!FEHLER!".
    if (imageIndex == LogBook::kImageError && text != QLatin1String("!FEHLER!"))
        FLoggedErrors.append(text);
    Verbose(QStringLiteral("LogBuch: ") + text);
}

void TTerminalUiPort::ShowPopup(const QString& title, const QString& htmlBody, TPopupPreset preset)
{
    (void)preset;
    (void)htmlBody;
    Verbose(QStringLiteral("Popup: ") + PlainText(title));
}

void TTerminalUiPort::ShowSettingHint(TSettingHint hint, bool visible)
{
    (void)hint;
    (void)visible;
}

TDialogAnswer TTerminalUiPort::ShowDialog(const TDialogRequest& request)
{
    TDialogAnswer answer;
    const int buttons = request.Buttons;
    // Defaults in order: Yes with assumeYes when offered, then the result auto-close would reach,
    // then No, Cancel, OK. With no buttons at all the answer is Yes. For example, Yes|No without
    // assumeYes and without auto-close gives No.
    if (FAssumeYes && (buttons & DialogButton::Yes))
        answer.Result = TDialogResult::Yes;
    else if (request.AutoCloseSeconds > 0)
        answer.Result = request.AutoCloseResult;
    else if (buttons & DialogButton::No)
        answer.Result = TDialogResult::No;
    else if (buttons & DialogButton::Cancel)
        answer.Result = TDialogResult::Cancel;
    else if (buttons & DialogButton::OK)
        answer.Result = TDialogResult::OK;
    else
        answer.Result = TDialogResult::Yes;

    QString line = IconWord(request.Icon) + QStringLiteral(": ") + PlainText(request.Message);
    // Only a dialog with Yes, No or Cancel counts as a question. A plain OK notice prints without
    // " -> OK".
    const bool question = (buttons & (DialogButton::Yes | DialogButton::No | DialogButton::Cancel)) != 0;
    if (question)
        line += QStringLiteral(" -> ") + AnswerWord(answer.Result);
    // Error dialogs are counted whether or not they ask anything; ErrorCount reports the total.
    if (request.Icon == TDialogIcon::Error)
        ++FErrors;
    // Every dialog is printed, verbose or not.
    PrintError(line);
    return answer;
}

bool TTerminalUiPort::PromptPassword(const QString& caption, const QString& prompt, QString* password)
{
    // Applied before either path reads; ReadFromTerminal can return false without writing the
    // string.
    BurnString(*password);
    // From standard input there is no prompt: one line per password, in the order they are asked.
    if (FPasswordsFromStdin)
        return SecretInput::ReadStdinLine(password);
    return SecretInput::ReadFromTerminal(
        PlainText(caption + QStringLiteral(" (") + prompt + QLatin1Char(')')), password);
}

bool TTerminalUiPort::PromptNewPassword(const QString& caption, QString* password)
{
    BurnString(*password);
    if (FPasswordsFromStdin)
        return SecretInput::ReadStdinLine(password);
    QString repeated;
    // The terminal asks twice. A failed read on either prompt, or two different entries, gives
    // false.
    const bool ok = SecretInput::ReadFromTerminal(PlainText(caption), password) &&
                    SecretInput::ReadFromTerminal(QStringLiteral("Passwort (Wiederholung)"), &repeated) &&
                    *password == repeated;
    BurnString(repeated);
    // On failure the first entry is burned as well, like the repetition always is.
    if (!ok)
        BurnString(*password);
    return ok;
}

void TTerminalUiPort::PumpMessages()
{
    // Runs the pending events of the core application, since no window loop runs in this mode.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TTerminalUiPort::PlaySoundFile(const QString& path)
{
    // Nothing is played; the file is only named with verbose.
    Verbose(QStringLiteral("Sound: ") + path);
}

void TTerminalUiPort::Speak(const QString& text)
{
    Verbose(QStringLiteral("Sprache: ") + text);
}

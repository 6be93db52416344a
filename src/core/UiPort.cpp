// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/UiPort.h"


namespace {
const QString kTitleQuestion = QStringLiteral("Halvenstor Pravon - Frage");
const QString kTitleInfo = QStringLiteral("Halvenstor Pravon - Info");
const QString kTitleWarning = QStringLiteral("Halvenstor Pravon - Warnung");
const QString kTitleError = QStringLiteral("Halvenstor Pravon - Fehler");

// Every wrapper builds its request here, so each text goes through ExpandFontMarks; Captions stay
// empty (default captions) and DefaultResult stays unset.
TDialogRequest MakeRequest(const QString& title, const QString& text, int buttons, TDialogIcon icon)
{
    TDialogRequest request;
    request.Title = title;
    request.Message = TUiPort::ExpandFontMarks(text);
    request.Buttons = buttons;
    request.Icon = icon;
    return request;
}
} // namespace

QString TUiPort::ExpandFontMarks(const QString& text)
{
    QString out = text;
    out.replace(QStringLiteral("(FS)"), QStringLiteral("<FONT color=\"#000000\">"), Qt::CaseInsensitive);
    out.replace(QStringLiteral("(FE)"), QStringLiteral("</FONT>"), Qt::CaseInsensitive);
    return out;
}

TDialogResult TUiPort::AskQuestion(const QString& text)
{
    return ShowDialog(MakeRequest(kTitleQuestion, text, DialogButton::Yes | DialogButton::No, TDialogIcon::Question))
        .Result;
}

TDialogResult TUiPort::AskWarning(const QString& text)
{
    return ShowDialog(MakeRequest(kTitleWarning, text, DialogButton::Yes | DialogButton::No, TDialogIcon::Warning))
        .Result;
}

void TUiPort::ShowInfo(const QString& text)
{
    ShowDialog(MakeRequest(kTitleInfo, text, DialogButton::OK, TDialogIcon::Information));
}

// AutoCloseResult is set to OK so an automatic close counts as the OK press and not as the
// request's default No.
void TUiPort::ShowInfoTimed(const QString& text, int seconds)
{
    TDialogRequest request = MakeRequest(kTitleInfo, text, DialogButton::OK, TDialogIcon::Information);
    request.AutoCloseSeconds = seconds;
    request.AutoCloseResult = TDialogResult::OK;
    ShowDialog(request);
}

void TUiPort::ShowWarning(const QString& text)
{
    ShowDialog(MakeRequest(kTitleWarning, text, DialogButton::OK, TDialogIcon::Warning));
}

void TUiPort::ShowError(const QString& text)
{
    ShowDialog(MakeRequest(kTitleError, text, DialogButton::OK, TDialogIcon::Error));
}

TDialogResult TUiPort::AskSuppressible(const QString& text, int number, TDialogResult defaultResult,
                                       TMessageSwitches& switches)
{
    // The double modulo keeps negative numbers in 0..127: -1 gives -1 + 128 = 127. Indexes
    // 100..127 lie beyond the 100 switches, so those questions are always asked and never stored.
    const int index = ((number % 128) + 128) % 128;
    const bool inRange = index < static_cast<int>(switches.size());
    // A cleared switch answers with defaultResult without calling ShowDialog at all.
    if (inRange && !switches[static_cast<size_t>(index)])
        return defaultResult;
    TDialogRequest request =
        MakeRequest(kTitleQuestion, text, DialogButton::Yes | DialogButton::No, TDialogIcon::Question);
    request.ShowDoNotShowAgain = true;
    const TDialogAnswer answer = ShowDialog(request);
    // The tick clears the switch whichever button was pressed, so a later call returns
    // defaultResult even when the user answered otherwise.
    if (answer.DoNotShowAgain && inRange)
        switches[static_cast<size_t>(index)] = false;
    return answer.Result;
}

TUiPort::TYesNoCancel TUiPort::AskYesNoCancel(const QString& text, const QString& yesCaption,
                                              const QString& noCaption, const QString& cancelCaption)
{
    TDialogRequest request = MakeRequest(kTitleQuestion, text,
                                         DialogButton::Yes | DialogButton::No | DialogButton::Cancel,
                                         TDialogIcon::Question);
    // Slots follow the order Yes, No, OK, Cancel; the empty OK slot keeps its default, and the
    // button is not shown here.
    request.Captions = {yesCaption, noCaption, QString(), cancelCaption};
    TYesNoCancel answer;
    answer.result = ShowDialog(request).Result;
    answer.yes = answer.result == TDialogResult::Yes;
    answer.no = answer.result == TDialogResult::No;
    // Any result other than Yes or No counts as cancel, including OK or a dialog closed another
    // way.
    answer.cancel = !answer.yes && !answer.no;
    return answer;
}

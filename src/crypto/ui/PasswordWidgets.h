// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/UiPort.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <initializer_list>

class QLabel;
class QLineEdit;
class QProgressBar;

// Pieces the three password dialogs share.
namespace PasswordUi {

// The filler a wiped field shows before it is emptied: about 150 characters in the prompt, 96 letters in
// the new-password dialog.
QString PromptFiller();
QString NewPasswordFiller();

// A hidden entry: bold, one filled dot per character. Its accessible name is its label; Qt reports the
// text of a hidden field to assistive technology as one "*" per character only.
QLineEdit* MakePasswordEdit(QWidget* parent, const QString& objectName, const QString& accessibleName);
// Enter (Return or the keypad's Enter) in the field runs onReturn and goes no further, so no button of the
// dialog takes it as a click.
void OnReturn(QLineEdit* edit, std::function<void()> onReturn);
// The "*" button: hidden (dots) or plain text.
void SetPasswordShown(QLineEdit* edit, bool shown);

// Wiping the fields of a dialog: each shows the filler, the message loop runs six times with 50 ms
// pauses, then each is emptied. Fields gone meanwhile are skipped.
void WipeEdits(std::initializer_list<QLineEdit*> edits, const QString& filler);
// Length of one pause of the wiping (tests may shorten it).
extern int gWipePauseMs;

// A message of the password dialogs: through the port's message dialog when there is a port, else a
// plain message box over parent.
void ShowMessage(TUiPort* port, QWidget* parent, const QString& title, const QString& text, TDialogIcon icon);

// The colour of the strength bar: red below 70 % of 256 (score < 180), yellow below 90 % (< 231), green
// above.
QColor BarColor(int score);

// Puts a shown dialog on top and makes it the active window.
void BringToTop(QWidget* dialog);
// Centres a top-level dialog on the window when that is on screen, else on the screen.
void PlaceDialog(QWidget* dialog, const QWidget* mainWindow);

} // namespace PasswordUi

// The rating display of the new-password dialog and the on-screen keyboard: "(%d Zeichen)" of the decoded
// length, the rating text in navy, the bar 0..256 in its level colour, "Schlüssellänge %d [Bit]" and the
// confirmation image (hidden for an empty entry).
class TPasswordRatingView : public QWidget
{
    Q_OBJECT
public:
    explicit TPasswordRatingView(QWidget* parent = nullptr);

    // Decodes the typed text (DecodePasswordEscapes), rates it (RatePassword) and shows the result; the
    // decoded copy is wiped afterwards.
    void ShowRating(const QString& typed);

    QLabel* LengthLabel() const { return FLength; }
    QLabel* RatingLabel() const { return FRating; }
    QProgressBar* Bar() const { return FBar; }
    QLabel* KeyLengthLabel() const { return FKeyLength; }
    QLabel* Image() const { return FImage; }
    int Score() const { return FScore; }
    QColor CurrentBarColor() const { return FBarColor; }

private:
    void SetBar(int score);

    QLabel* FLength = nullptr;
    QLabel* FRating = nullptr;
    QProgressBar* FBar = nullptr;
    QLabel* FKeyLength = nullptr;
    QLabel* FImage = nullptr;
    int FScore = 0;
    QColor FBarColor;
};

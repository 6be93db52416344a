// SPDX-License-Identifier: GPL-3.0-or-later
// The password dialogs offscreen: the prompt and the new-password dialog through the window's port
// (TfmMain::PromptPassword, PromptNewPassword) and PasswordPrompt, the on-screen keyboard, the rating
// display, wiping and what assistive technology reads.
#include "ui/DialogDriver.h"
#include "PrintTo.h"
#include "app/ui/MainWindow.h"
#include "crypto/KeyboardShuffle.h"
#include "crypto/PasswordEscapes.h"
#include "crypto/PasswordPrompt.h"
#include "crypto/PasswordRating.h"
#include "crypto/ui/BlinkLabel.h"
#include "crypto/ui/CapsLock.h"
#include "crypto/ui/KeyboardEntryDlg.h"
#include "crypto/ui/NewPasswordDlg.h"
#include "crypto/ui/PasswordDlg.h"
#include "crypto/ui/PasswordWidgets.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A bare window as the port: messages recorded and answered "OK", help files recorded.
class PasswordDialogs : public ::testing::Test
{
protected:
    // Every message request is recorded in dialogs and answered OK without showing a box, so a
    // test can count and read the messages it caused; openHelpFile records the path instead of
    // opening anything.
    PasswordDialogs()
    {
        window.dialogOverride = [this](const TDialogRequest& request) {
            dialogs.push_back(request);
            return TDialogAnswer{TDialogResult::OK, false};
        };
        window.openHelpFile = [this](const QString& file) { helpFiles.push_back(file); };
    }

    // Runs the prompt through the port and PasswordPrompt with a script for the dialog.
    bool Prompt(const QString& hint, const std::function<void(TPasswordDlg&)>& script, QByteArray* password)
    {
        // The script is registered before the call because the dialog is opened inside
        // PromptPassword, with the window itself as the port.
        OnDialog<TPasswordDlg>(script);
        return PasswordPrompt::PromptPassword(window, hint, password);
    }

    TfmMain window;
    // In request order, so index 0 is the first message a test caused.
    std::vector<TDialogRequest> dialogs;
    std::vector<QString> helpFiles;
};

void Type(QLineEdit* edit, const QString& text)
{
    // Sends each character as a key press, so the dialog's own key handling runs as it would for a
    // user.
    QTest::keyClicks(edit, text);
}

void Enter(QWidget* widget)
{
    QTest::keyClick(widget, Qt::Key_Return);
}

// Returns a marker text when the widget has no accessible interface, so that case fails a
// comparison instead of dereferencing null.
QString AccessibleValue(QWidget* widget)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Value) : QStringLiteral("(kein Interface)");
}

// The keys of the initial layout that type these characters: index, and whether Shift is needed.
struct TKeyStroke
{
    int index;
    bool shift;
};
// For each character the keys are scanned in index order: the first key whose plain caption
// matches wins, else a non-fixed key whose shift caption matches, checked key by key, so a lower
// key's shift caption beats a higher key's plain caption; AltGr captions are not searched and
// characters on no key are dropped. It reads the initial layout, so it only fits a keyboard that
// shows it.
std::vector<TKeyStroke> Strokes(const QString& text)
{
    std::vector<TKeyStroke> strokes;
    const TKeyboardLayout& layout = InitialKeyboardLayout();
    for (const QChar c : text) {
        for (int i = 0; i < kKeyboardKeyCount; ++i) {
            if (layout[i].Caption == QString(c)) {
                strokes.push_back({i, false});
                break;
            }
            if (layout[i].ShiftCaption == QString(c) && !IsFixedKey(i)) {
                strokes.push_back({i, true});
                break;
            }
        }
    }
    return strokes;
}

void TypeOnKeyboard(TKeyboardEntryDlg& keyboard, const QString& text)
{
    // Shift is clicked before every shifted key, since the shift latch lasts for one key only.
    for (const TKeyStroke& stroke : Strokes(text)) {
        if (stroke.shift)
            keyboard.Key(KeyboardKey::LeftShift)->click();
        keyboard.Key(stroke.index)->click();
    }
}

// Reports whatever the test sets in on; installed as the probe the dialogs ask for the Caps Lock
// state.
class TFixedCapsLock : public TCapsLockProbe
{
public:
    bool CapsLockOn() override { return on; }
    bool on = false;
};

} // namespace

TEST_F(PasswordDialogs, PromptDecodesTheEscapesOfTheTypedText)
{
    struct Row
    {
        QString typed;
        QByteArray expected;
    } rows[] = {
        {QStringLiteral("a$41b"), "aAb"},
        {QStringLiteral("$G1$41"), "$G1$41"},
        {QStringLiteral("a$$b"), "a$b"},
        {QStringLiteral("abc$"), "abc$"},
    };
    // Each row runs a whole prompt; the caption is read inside the script while the dialog is
    // still open.
    for (const Row& row : rows) {
        QString caption;
        QByteArray password;
        EXPECT_TRUE(Prompt(
            PasswordPrompt::AttemptHint(1),
            [&](TPasswordDlg& dialog) {
                caption = dialog.windowTitle();
                Type(dialog.Field(), row.typed);
                Enter(dialog.Field());
            },
            &password))
            << row.typed.toStdString();
        EXPECT_EQ(password, row.expected);
        EXPECT_EQ(caption, QStringLiteral("Pravon Passwort"));
    }
    // No row was empty, so no message box was requested.
    EXPECT_TRUE(dialogs.empty());
}

// OK and Enter on an empty field each raise the message and keep the dialog open, so two identical
// requests are expected; focus and visibility are read after the second rejected attempt, before
// typing.
TEST_F(PasswordDialogs, EmptyEntryAsksForAPasswordAndTheDialogStays)
{
    bool stayed = false;
    QByteArray password;
    EXPECT_TRUE(Prompt(
        PasswordPrompt::BackupPasswordHint(),
        [&](TPasswordDlg& dialog) {
            ClickButton(dialog, "btnOK");
            Enter(dialog.Field());
            stayed = dialog.isVisible() && dialog.focusWidget() == dialog.Field();
            Type(dialog.Field(), QStringLiteral("geheim"));
            ClickButton(dialog, "btnOK");
        },
        &password));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(password, "geheim");
    ASSERT_EQ(dialogs.size(), 2u);
    for (const TDialogRequest& request : dialogs) {
        EXPECT_EQ(request.Title, QStringLiteral("Information"));
        EXPECT_EQ(request.Message, QStringLiteral("Sie müssen ein Passwort angeben!"));
        EXPECT_EQ(request.Buttons, DialogButton::OK);
    }
}

// The cancel button, Escape and close() must all end the prompt unaccepted.
TEST_F(PasswordDialogs, CancelEscapeAndClosingGiveNoPassword)
{
    const std::function<void(TPasswordDlg&)> scripts[] = {
        [](TPasswordDlg& dialog) {
            Type(dialog.Field(), QStringLiteral("abc"));
            ClickButton(dialog, "btnCancel");
        },
        [](TPasswordDlg& dialog) {
            Type(dialog.Field(), QStringLiteral("abc"));
            QTest::keyClick(dialog.Field(), Qt::Key_Escape);
        },
        [](TPasswordDlg& dialog) {
            Type(dialog.Field(), QStringLiteral("abc"));
            dialog.close();
        },
    };
    for (const auto& script : scripts) {
        // Starts as "alt" so an empty result proves the prompt clears the output rather than
        // leaving it untouched.
        QByteArray password = "alt";
        EXPECT_FALSE(Prompt(PasswordPrompt::OldPasswordHint(), script, &password));
        EXPECT_TRUE(password.isEmpty());
    }
}

TEST_F(PasswordDialogs, AtStartUpThePromptIsAnOnTopWindowOfItsOwnElseAToolWindowOverTheWindow)
{
    // The window stays shown for the second pass and is hidden at the end so it does not affect
    // later tests.
    for (const bool shown : {false, true}) {
        if (shown) {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
        Qt::WindowFlags flags;
        // Starts as the window so a nullptr read in the hidden case proves the dialog really had
        // no parent.
        QWidget* parent = &window;
        bool focused = false;
        QByteArray password;
        EXPECT_TRUE(Prompt(
            PasswordPrompt::AttemptHint(1),
            [&](TPasswordDlg& dialog) {
                flags = dialog.windowFlags();
                parent = dialog.parentWidget();
                focused = dialog.focusWidget() == dialog.Field();
                Type(dialog.Field(), QStringLiteral("x"));
                Enter(dialog.Field());
            },
            &password));
        // In both cases the prompt stays on top and opens with the focus in the field.
        EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint) << shown;
        EXPECT_TRUE(focused) << shown;
        if (shown) {
            EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
            EXPECT_EQ(parent, &window);
        } else {
            // No tool window: the window manager gives it a task-bar entry.
            EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
            EXPECT_EQ(parent, nullptr);
        }
    }
    window.hide();
}

TEST_F(PasswordDialogs, HintsBlinkAndTheirRedBackgroundIsRendered)
{
    TPasswordDlg dialog;
    dialog.SetHint(PasswordPrompt::AttemptHint(2));
    TBlinkLabel* label = dialog.HintLabel();
    // The attempt hint is wrapped in BLINK tags and a centred paragraph; the accessible name is
    // the plain text without tags or padding spaces.
    EXPECT_EQ(label->Html(),
              QStringLiteral("<BLINK><P align=\"center\"><B><FONT bgcolor=\"#FF0000\" color=\"#FFFFFF\">"
                             "<BLINK> Versuch: 2 </BLINK></FONT></B> für Pravon</P></BLINK>"));
    EXPECT_EQ(label->accessibleName(), QStringLiteral("Versuch: 2 für Pravon"));
    // The shown phase drops the BLINK tags and turns the bgcolor attribute into a CSS
    // background-color, which the pixel check below proves is rendered; the hidden phase makes the
    // text transparent.
    const QString shown = BlinkPhaseHtml(label->Html(), true);
    EXPECT_FALSE(shown.contains(QLatin1String("BLINK"), Qt::CaseInsensitive));
    EXPECT_TRUE(shown.contains(QLatin1String("background-color:#FF0000")));
    EXPECT_TRUE(shown.contains(QLatin1String("color=\"#FFFFFF\"")));
    const QString hidden = BlinkPhaseHtml(label->Html(), false);
    EXPECT_TRUE(hidden.contains(QLatin1String("color:transparent")));

    // Rendered: white text on red in the shown phase, nothing of it in the hidden one.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Counts only pixels of exactly 0xFF0000, so blended edge pixels are not included.
    const auto countRed = [](const QImage& image) {
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == QColor(0xFF, 0, 0))
                    ++red;
        return red;
    };
    // The label starts in the shown phase; Toggle flips it by hand for each grab, and the second
    // Toggle restores the shown phase so the timer check starts from a known state.
    ASSERT_TRUE(label->BlinkVisible());
    const QImage on = label->grab().toImage();
    label->Toggle();
    const QImage off = label->grab().toImage();
    label->Toggle();
    EXPECT_GT(countRed(on), 50);
    EXPECT_EQ(countRed(off), 0);
    // The label toggles by itself every 500 ms.
    const bool before = label->BlinkVisible();
    // 650 ms is past one 500 ms period but short of two, so exactly one flip is expected; a wait
    // past 1000 ms could flip twice and land back on the start.
    QTest::qWait(650);
    EXPECT_NE(label->BlinkVisible(), before);
    dialog.reject();

    // The first attempt has no red part; an empty hint hides the label.
    TPasswordDlg first;
    first.SetHint(PasswordPrompt::AttemptHint(1));
    // Grabbed without showing the dialog; the first-attempt hint holds no red part.
    EXPECT_EQ(countRed(first.HintLabel()->grab().toImage()), 0);
    first.SetHint(QString());
    // An empty hint hides the label.
    EXPECT_TRUE(first.HintLabel()->isHidden());
}

TEST_F(PasswordDialogs, StarTogglesBetweenHiddenAndPlainText)
{
    TPasswordDlg dialog;
    QLineEdit* field = dialog.Field();
    // The field starts masked, with an accessible name; each click on the star button flips the
    // echo mode.
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Passwort"));
    ClickButton(dialog, "btnShowPassword");
    EXPECT_EQ(field->echoMode(), QLineEdit::Normal);
    ClickButton(dialog, "btnShowPassword");
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    // The three buttons are found by object name; their texts carry "&" mnemonics.
    for (const char* name : {"btnKeyboard", "btnOK", "btnCancel"})
        EXPECT_NE(Child<QPushButton>(dialog, name), nullptr) << name;
    EXPECT_EQ(Child<QPushButton>(dialog, "btnKeyboard")->text(), QStringLiteral("&Virtuelle Tastatur"));
    EXPECT_EQ(Child<QPushButton>(dialog, "btnOK")->text(), QStringLiteral("&OK"));
    EXPECT_EQ(Child<QPushButton>(dialog, "btnCancel")->text(), QStringLiteral("&Abbruch"));
}

TEST_F(PasswordDialogs, OnScreenKeyboardFromThePromptAcceptedAndCancelled)
{
    // Accepted: the keyboard's text is the password, decoded like a typed one.
    bool promptHidden = false;
    // The keyboard script is registered before the click on btnKeyboard, which opens the keyboard
    // from within the prompt.
    QByteArray password;
    EXPECT_TRUE(Prompt(
        PasswordPrompt::AttemptHint(1),
        [&](TPasswordDlg& prompt) {
            OnDialog<TKeyboardEntryDlg>([&](TKeyboardEntryDlg& keyboard) {
                // The prompt is hidden while the keyboard is open.
                promptHidden = !prompt.isVisible();
                TypeOnKeyboard(keyboard, QStringLiteral("a$41b"));
                // One star per typed character: "a$41b" is five characters, so five stars; the
                // escape is decoded only afterwards, giving "aAb".
                EXPECT_EQ(keyboard.Display()->text(), QStringLiteral("*****"));
                keyboard.Key(KeyboardKey::Enter)->click();
            });
            ClickButton(prompt, "btnKeyboard");
        },
        &password));
    EXPECT_TRUE(promptHidden);
    EXPECT_EQ(password, "aAb");

    // Cancelled: the prompt closes as cancelled.
    for (const int closingKey : {int(KeyboardKey::Cancel), -1}) {
        // -1 stands for the Escape key instead of a keyboard key; in both passes the text typed
        // into the prompt field is discarded and the prompt ends cancelled.
        password = "alt";
        EXPECT_FALSE(Prompt(
            PasswordPrompt::AttemptHint(1),
            [&](TPasswordDlg& prompt) {
                Type(prompt.Field(), QStringLiteral("getippt"));
                OnDialog<TKeyboardEntryDlg>([&](TKeyboardEntryDlg& keyboard) {
                    TypeOnKeyboard(keyboard, QStringLiteral("abc"));
                    if (closingKey >= 0)
                        keyboard.Key(closingKey)->click();
                    else
                        QTest::keyClick(&keyboard, Qt::Key_Escape);
                });
                ClickButton(prompt, "btnKeyboard");
            },
            &password));
        EXPECT_TRUE(password.isEmpty());
    }

    // Accepted without a key: cancelled as well.
    EXPECT_FALSE(Prompt(
        PasswordPrompt::AttemptHint(1),
        [&](TPasswordDlg& prompt) {
            // Enter on the keyboard with no text typed also cancels the prompt.
            OnDialog<TKeyboardEntryDlg>(
                [](TKeyboardEntryDlg& keyboard) { keyboard.Key(KeyboardKey::Enter)->click(); });
            ClickButton(prompt, "btnKeyboard");
        },
        &password));
}

TEST_F(PasswordDialogs, PromptFieldIsWipedWithTheFillerAndReadsMaskedToAssistiveTechnology)
{
    // seen is connected before typing, so its last two entries show what closing writes into the
    // field: the filler, then the empty text.
    for (const char* closing : {"btnOK", "btnCancel"}) {
        QStringList seen; // outlives the dialog, whose going also wipes
        TPasswordDlg dialog;
        dialog.open();
        QLineEdit* field = dialog.Field();
        QObject::connect(field, &QLineEdit::textChanged, [&seen](const QString& text) { seen << text; });
        Type(field, QStringLiteral("geheim"));
        // Assistive technology reads one star per character, six for "geheim", and never the plain
        // text; the name stays readable.
        EXPECT_EQ(AccessibleValue(field), QStringLiteral("******"));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field);
        ASSERT_TRUE(iface);
        // The text interface can be absent; then only the value and name checks apply.
        if (QAccessibleTextInterface* text = iface->textInterface()) {
            EXPECT_FALSE(text->text(0, text->characterCount()).contains(QLatin1String("geheim")));
        }
        EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Passwort"));
        ClickButton(dialog, closing);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(field->text().isEmpty()) << closing;
        EXPECT_TRUE(AccessibleValue(field).isEmpty()) << closing;
        ASSERT_GE(seen.size(), 2);
        EXPECT_EQ(seen.at(seen.size() - 2), PasswordUi::PromptFiller());
        EXPECT_EQ(seen.last(), QString());
        EXPECT_GE(PasswordUi::PromptFiller().size(), 140);
        // Only the cancel button marks the dialog cancelled, and TakePassword hands out the typed
        // text only after OK.
        EXPECT_EQ(dialog.Cancelled(), QLatin1String(closing) == QLatin1String("btnCancel"));
        QString taken;
        dialog.TakePassword(&taken);
        EXPECT_EQ(taken,
                  QLatin1String(closing) == QLatin1String("btnOK") ? QStringLiteral("geheim") : QString());
        // Nothing is kept once taken.
        QString again = QStringLiteral("x");
        dialog.TakePassword(&again);
        EXPECT_TRUE(again.isEmpty());
    }
}

// Text set through the accessible value counts as typed and is decoded the same way.
TEST_F(PasswordDialogs, TextSetThroughAccessibilityCountsAsTyped)
{
    QByteArray password;
    EXPECT_TRUE(Prompt(
        PasswordPrompt::AttemptHint(1),
        [](TPasswordDlg& dialog) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(dialog.Field());
            iface->setText(QAccessible::Value, QStringLiteral("a$41b"));
            ClickButton(dialog, "btnOK");
        },
        &password));
    EXPECT_EQ(password, "aAb");

    TfmNewPwd dialog;
    // Setting both fields through accessibility enables OK and updates the rating just as typing
    // does.
    for (QLineEdit* field : {dialog.Field1(), dialog.Field2()})
        QAccessible::queryAccessibleInterface(field)->setText(QAccessible::Value, QStringLiteral("Zugang7"));
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_EQ(dialog.Rating()->Score(), RatePassword("Zugang7").Score);
    // Inserting one character into the second field makes the entries differ and disables OK; the
    // check is skipped when no editable text interface exists.
    if (QAccessibleEditableTextInterface* editable =
            QAccessible::queryAccessibleInterface(dialog.Field2())->editableTextInterface()) {
        editable->insertText(0, QStringLiteral("x"));
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
    }
}

TEST_F(PasswordDialogs, NewPasswordOnlyForEqualNonEmptyEntriesWithTheEnterRules)
{
    QString title;
    // Each flag starts opposite to its expected value, so a script that never ran or stopped early
    // fails the checks below.
    bool okEnabledAfterTyping = true;
    bool focusOnSecond = false;
    bool secondCleared = false;
    bool okFocused = false;
    QByteArray password;
    OnDialog<TfmNewPwd>([&](TfmNewPwd& dialog) {
        title = dialog.windowTitle();
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        // Enter with both empty: "Sie müssen ein Passwort angeben!", the focus back in the second field.
        dialog.Field2()->setFocus();
        Enter(dialog.Field2());
        // "Kennwort1" and "Kennwort" differ, so OK stays disabled, and Enter in the second field
        // raises the mismatch message and keeps the focus there.
        Type(dialog.Field1(), QStringLiteral("Kennwort1"));
        Type(dialog.Field2(), QStringLiteral("Kennwort"));
        okEnabledAfterTyping = dialog.OkButton()->isEnabled();
        Enter(dialog.Field2());
        focusOnSecond = dialog.focusWidget() == dialog.Field2();
        // Enter in the first field moves to the second and clears it.
        Enter(dialog.Field1());
        // Clearing the second field after Enter in the first forces the repetition to be typed
        // again.
        secondCleared = dialog.Field2()->text().isEmpty();
        Type(dialog.Field2(), QStringLiteral("Kennwort1"));
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        // One character changed: disabled again.
        QTest::keyClick(dialog.Field2(), Qt::Key_Backspace);
        // Backspace then "2" changes one character; backspace then "1" below restores equality.
        Type(dialog.Field2(), QStringLiteral("2"));
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        QTest::keyClick(dialog.Field2(), Qt::Key_Backspace);
        Type(dialog.Field2(), QStringLiteral("1"));
        // Enter in the second field only moves the focus to "Übernehmen".
        Enter(dialog.Field2());
        okFocused = dialog.focusWidget() == dialog.OkButton();
        EXPECT_TRUE(dialog.isVisible());
        // Clicking OK while the entries match closes the dialog and hands "Kennwort1" to
        // PromptNewPassword.
        dialog.OkButton()->click();
    });
    EXPECT_TRUE(PasswordPrompt::PromptNewPassword(window, &password));
    EXPECT_EQ(password, "Kennwort1");
    EXPECT_EQ(title, QStringLiteral("Passwort Schutz"));
    EXPECT_FALSE(okEnabledAfterTyping);
    EXPECT_TRUE(focusOnSecond);
    EXPECT_TRUE(secondCleared);
    EXPECT_TRUE(okFocused);
    // Exactly two messages, the empty entry first and then the mismatch, both with the error icon.
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].Message, QStringLiteral("Sie müssen ein Passwort angeben!"));
    EXPECT_EQ(dialogs[1].Message,
              QStringLiteral("Die Angaben in den beiden Passwortfeldern stimmen nicht überein!"));
    for (const TDialogRequest& request : dialogs)
        EXPECT_EQ(request.Icon, TDialogIcon::Error);

    // Escapes are decoded here too; cancel gives nothing.
    OnDialog<TfmNewPwd>([](TfmNewPwd& dialog) {
        Type(dialog.Field1(), QStringLiteral("a$41b"));
        Type(dialog.Field2(), QStringLiteral("a$41b"));
        ClickButton(dialog, "btnOK");
    });
    // "a$41b" in both fields decodes to "aAb".
    EXPECT_TRUE(PasswordPrompt::PromptNewPassword(window, &password));
    EXPECT_EQ(password, "aAb");
    OnDialog<TfmNewPwd>([](TfmNewPwd& dialog) {
        Type(dialog.Field1(), QStringLiteral("abc"));
        Type(dialog.Field2(), QStringLiteral("abc"));
        ClickButton(dialog, "btnCancel");
    });
    // Cancel returns false and empties the output even though both fields matched.
    EXPECT_FALSE(PasswordPrompt::PromptNewPassword(window, &password));
    EXPECT_TRUE(password.isEmpty());
}

TEST_F(PasswordDialogs, NewPasswordHelpOpensTopic30001ThroughTheWindow)
{
    // Outside the window showHelp is replaced, so the click only records topic 30001.
    TfmNewPwd direct;
    std::vector<int> topics;
    direct.showHelp = [&topics](int topic) { topics.push_back(topic); };
    ClickButton(direct, "btnHelp");
    EXPECT_EQ(topics, std::vector<int>{30001});

    // Through PromptNewPassword the help click reaches the window's openHelpFile, which the
    // fixture records.
    OnDialog<TfmNewPwd>([](TfmNewPwd& dialog) {
        ClickButton(dialog, "btnHelp");
        ClickButton(dialog, "btnCancel");
    });
    QByteArray password;
    EXPECT_FALSE(PasswordPrompt::PromptNewPassword(window, &password));
    // This window has no program folder with help pages: the contents are asked for.
    ASSERT_EQ(helpFiles.size(), 1u);
    EXPECT_TRUE(helpFiles[0].endsWith(QLatin1String("help/index.html"))) << helpFiles[0].toStdString();
}

TEST_F(PasswordDialogs, NewPasswordFromTheOnScreenKeyboardFillsBothFields)
{
    // The keyboard text goes into both fields at once, so they match, OK is enabled and the rating
    // follows.
    OnDialog<TfmNewPwd>([](TfmNewPwd& dialog) {
        OnDialog<TKeyboardEntryDlg>([](TKeyboardEntryDlg& keyboard) {
            TypeOnKeyboard(keyboard, QStringLiteral("Tor7!"));
            keyboard.Key(KeyboardKey::Enter)->click();
        });
        ClickButton(dialog, "btnKeyboard");
        EXPECT_EQ(dialog.Field1()->text(), QStringLiteral("Tor7!"));
        EXPECT_EQ(dialog.Field2()->text(), QStringLiteral("Tor7!"));
        EXPECT_EQ(dialog.Rating()->Score(), RatePassword("Tor7!").Score);
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        dialog.OkButton()->click();
    });
    QByteArray password;
    EXPECT_TRUE(PasswordPrompt::PromptNewPassword(window, &password));
    EXPECT_EQ(password, "Tor7!");
}

TEST_F(PasswordDialogs, RatingLabelsAndBarColourEqualRatePassword)
{
    // The table holds the scores at both colour levels (179/180, 230/231), found once with RatePassword.
    const QString table[] = {
        QString(),
        QStringLiteral("a"),
        QStringLiteral("Passwort123"),
        QStringLiteral("a$41b"),
        QStringLiteral("Grüße!"),
        QStringLiteral("Xk9#mQ2!vL7@pR4$"),
        QStringLiteral("1o1O0DE4jhVF2f8lmLGHzobbCGyJy"),
        QStringLiteral("mADmnrjmlscI0u3wmCk43E6xfsIBE4"),
        QStringLiteral("xszwsrmpsqexvgdgjdt0ylqxphszmwhxrzspvvyqxsxqttzplhu"),
        QStringLiteral("3mAeeE9nydGg91MLlrrJHEcADCukft9xExdwDLyqhMAm"),
        QStringLiteral(" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"),
    };
    // Collects every score so the final loop can prove the table hits 179, 180, 230 and 231.
    std::vector<int> scores;
    TfmNewPwd dialog;
    TPasswordRatingView* view = dialog.Rating();
    // Before any input the label shows the empty-password text and the bar's maximum is 256.
    EXPECT_EQ(view->RatingLabel()->text(), QStringLiteral("Sie haben kein Passwort angegeben!"));
    EXPECT_EQ(view->RatingLabel()->toolTip(), QStringLiteral("Hier wird Ihr Passwort bewertet"));
    EXPECT_EQ(view->Bar()->maximum(), 256);
    EXPECT_EQ(view->Bar()->toolTip(),
              QStringLiteral("Anzahl der Schlüsselbits, die mit dem Passwort erzeugt werden können"));
    // Shown so the bar can be grabbed as drawn.
    dialog.show();
    for (const QString& typed : table) {
        SCOPED_TRACE(typed.toStdString());
        // Setting "x" first makes each row a real change: setText with unchanged text emits no
        // textChanged, and the first row, empty, equals the initial field.
        dialog.Field1()->setText(QStringLiteral("x"));
        dialog.Field1()->setText(typed);
        // The view rates the decoded bytes: "a$41b" gives three bytes and "Grüße!" eight, since
        // "ü" and "ß" take two UTF-8 bytes each, so the length label counts bytes, not typed
        // characters.
        const QByteArray bytes = DecodePasswordEscapes(typed);
        const TPasswordRating rating = RatePassword(bytes);
        scores.push_back(rating.Score);
        EXPECT_EQ(view->LengthLabel()->text(), QStringLiteral("(%1 Zeichen)").arg(bytes.size()));
        EXPECT_EQ(view->RatingLabel()->text(), rating.Text);
        EXPECT_EQ(view->KeyLengthLabel()->text(),
                  QStringLiteral("Schlüssellänge %1 [Bit]").arg(rating.Score));
        // Scores above 256 leave the bar at its maximum.
        EXPECT_EQ(view->Bar()->value(), qMin(rating.Score, 256));
        // Red below 180, yellow from 180 to 230, green from 231.
        const QColor expected = rating.Score < 180   ? QColor(0xFF, 0, 0)
                                : rating.Score < 231 ? QColor(0xFF, 0xFF, 0)
                                                     : QColor(0, 0xC0, 0);
        EXPECT_EQ(view->CurrentBarColor(), expected);
        // The image shows only when there is a password.
        EXPECT_EQ(view->Image()->isVisible(), !bytes.isEmpty());
        // Only scores above 20 are sampled, at x 4 on the middle row, which lies inside the
        // coloured chunk.
        if (rating.Score > 20) {
            // The drawn chunk has the colour.
            const QImage bar = view->Bar()->grab().toImage();
            EXPECT_EQ(bar.pixelColor(4, bar.height() / 2), expected);
        }
    }
    for (const int boundary : {179, 180, 230, 231})
        EXPECT_NE(std::find(scores.begin(), scores.end(), boundary), scores.end()) << boundary;
    // The navy rating text.
    EXPECT_TRUE(view->RatingLabel()->styleSheet().contains(QLatin1String("#000080")));
    dialog.reject();
}

// Each pass types into both fields, then closes by button or destroys the dialog outright.
TEST_F(PasswordDialogs, NewPasswordFieldsAreWipedOnEveryClose)
{
    for (const char* closing : {"btnOK", "btnCancel", "destroy"}) {
        SCOPED_TRACE(closing);
        QStringList seen; // outlives the dialog, whose going also wipes
        auto dialog = std::make_unique<TfmNewPwd>();
        dialog->open();
        QLineEdit* first = dialog->Field1();
        QLineEdit* second = dialog->Field2();
        QObject::connect(first, &QLineEdit::textChanged, [&seen](const QString& text) { seen << text; });
        Type(first, QStringLiteral("Geheim99"));
        Type(second, QStringLiteral("Geheim99"));
        EXPECT_EQ(AccessibleValue(first), QStringLiteral("********"));
        EXPECT_EQ(AccessibleValue(second), QStringLiteral("********"));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(second)->text(QAccessible::Name),
                  QStringLiteral("Passwort (Wiederholung)"));
        // QPointer turns null when the field is deleted, proving it went with the dialog; the wipe
        // still shows in seen during destruction.
        if (QLatin1String(closing) == QLatin1String("destroy")) {
            QPointer<QLineEdit> guard(first);
            dialog.reset();
            EXPECT_FALSE(guard);
            EXPECT_EQ(seen.at(seen.size() - 2), PasswordUi::NewPasswordFiller());
            EXPECT_EQ(seen.last(), QString());
            // The remaining checks need a living dialog.
            continue;
        }
        ClickButton(*dialog, closing);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(first->text().isEmpty());
        EXPECT_TRUE(second->text().isEmpty());
        EXPECT_TRUE(AccessibleValue(first).isEmpty());
        // On both buttons the filler is written before the text is cleared; the filler is 96
        // characters long.
        EXPECT_EQ(seen.at(seen.size() - 2), PasswordUi::NewPasswordFiller());
        EXPECT_EQ(PasswordUi::NewPasswordFiller().size(), 96);
        QString taken;
        dialog->TakePassword(&taken);
        EXPECT_EQ(taken,
                  QLatin1String(closing) == QLatin1String("btnOK") ? QStringLiteral("Geheim99") : QString());
    }
}

// Keys are grouped into rows by their top edges; five distinct y values mean five rows.
TEST_F(PasswordDialogs, KeyboardHas58KeysInFiveRowsAndTypesTheShownCaption)
{
    TKeyboardEntryDlg keyboard;
    const TKeyboardLayout& initial = InitialKeyboardLayout();
    std::vector<int> rowTops;
    keyboard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&keyboard));
    for (int i = 0; i < kKeyboardKeyCount; ++i) {
        ASSERT_NE(keyboard.Key(i), nullptr) << i;
        EXPECT_EQ(keyboard.ShownCaption(i), initial[i].Caption) << i;
        if (std::find(rowTops.begin(), rowTops.end(), keyboard.Key(i)->y()) == rowTops.end())
            rowTops.push_back(keyboard.Key(i)->y());
    }
    EXPECT_EQ(rowTops.size(), 5u);
    // The fixed keys keep their captions; accessible names use the plain character, or a word for
    // the space bar.
    EXPECT_EQ(keyboard.Key(KeyboardKey::Delete)->text(), QStringLiteral("Löschen"));
    EXPECT_EQ(keyboard.Key(KeyboardKey::Shuffle)->text(), QStringLiteral("Mischen"));
    EXPECT_EQ(keyboard.Key(6)->accessibleName(), QStringLiteral("6"));
    EXPECT_EQ(keyboard.Key(KeyboardKey::Space)->accessibleName(), QStringLiteral("Leertaste"));
    // The window title uses only characters of TitleAlphabet and stays under 50 characters.
    EXPECT_LT(keyboard.windowTitle().size(), 50);
    for (const QChar c : keyboard.windowTitle())
        EXPECT_TRUE(TKeyboardEntryDlg::TitleAlphabet().contains(c));
    EXPECT_EQ(TKeyboardEntryDlg::TitleAlphabet().size(), 102);
    EXPECT_EQ(keyboard.Display()->text(), QString());
    EXPECT_TRUE(keyboard.Display()->isReadOnly());

    // Shift latches for one key and shows the shift captions; "&" stays a caption, no mnemonic.
    keyboard.Key(KeyboardKey::LeftShift)->click();
    // Shift latches: the keys show their shift captions until one key is typed.
    EXPECT_EQ(keyboard.Latch(), TKeyboardEntryDlg::TLatch::Shift);
    EXPECT_EQ(keyboard.Key(14)->text(), QStringLiteral("Q"));
    // The caption "&" is set as "&&" because a push button reads a single "&" as a mnemonic
    // marker; the accessible name keeps the plain "&".
    EXPECT_EQ(keyboard.Key(6)->text(), QStringLiteral("&&"));
    EXPECT_EQ(keyboard.Key(6)->accessibleName(), QStringLiteral("&"));
    keyboard.Key(14)->click();
    EXPECT_EQ(keyboard.Latch(), TKeyboardEntryDlg::TLatch::None);
    EXPECT_EQ(keyboard.Key(14)->text(), QStringLiteral("q"));
    // Alt Gr likewise.
    keyboard.Key(KeyboardKey::AltGr)->click();
    EXPECT_EQ(keyboard.Key(14)->text(), QStringLiteral("@"));
    keyboard.Key(14)->click();
    keyboard.Key(14)->click();
    // Key 14 typed "Q" under Shift, "@" under AltGr and then "q" with no latch, so display and
    // rating follow the text "Q@q".
    EXPECT_EQ(keyboard.Display()->text(), QStringLiteral("***"));
    EXPECT_EQ(keyboard.Rating()->Score(), RatePassword("Q@q").Score);
    EXPECT_EQ(keyboard.Rating()->RatingLabel()->text(), RatePassword("Q@q").Text);

    // Keys of the physical keyboard type nothing, wherever the focus is.
    QTest::keyClicks(&keyboard, QStringLiteral("abc"));
    // Typing on the physical keyboard, into the dialog or into the read-only display, and Return
    // change nothing: the length stays 3 and the dialog stays open.
    QTest::keyClicks(keyboard.Display(), QStringLiteral("abc"));
    QTest::keyClick(&keyboard, Qt::Key_Return);
    EXPECT_EQ(keyboard.Length(), 3);
    EXPECT_TRUE(keyboard.isVisible());

    // "Löschen" empties display, text and rating.
    keyboard.Key(KeyboardKey::Delete)->click();
    // Delete empties text, display and rating together.
    EXPECT_EQ(keyboard.Length(), 0);
    EXPECT_EQ(keyboard.Display()->text(), QString());
    EXPECT_EQ(keyboard.Rating()->Score(), 0);
    // TakeText hands out the text and empties it, so the length is 0 afterwards.
    keyboard.Key(27)->click();
    EXPECT_EQ(keyboard.TakeText(), QStringLiteral("a"));
    EXPECT_EQ(keyboard.Length(), 0);
    keyboard.reject();
}

TEST_F(PasswordDialogs, KeyboardLayoutNumbersShuffleAsShuffleKeyboardLayout)
{
    // The expected captions come from ShuffleKeyboardLayout itself, applied once and twice with
    // seed 7, so the dialog must use the same shuffle.
    TKeyboardEntryDlg keyboard;
    const TKeyboardLayout& initial = InitialKeyboardLayout();
    const auto captions = [&keyboard] {
        QStringList list;
        for (int i = 0; i < kKeyboardKeyCount; ++i)
            list << keyboard.ShownCaption(i);
        return list;
    };
    const auto expected = [](const TKeyboardLayout& layout) {
        QStringList list;
        for (const TShuffleInfo& info : layout)
            list << info.Caption;
        return list;
    };
    TKeyboardLayout once = initial;
    ShuffleKeyboardLayout(once, 7);
    TKeyboardLayout twice = once;
    ShuffleKeyboardLayout(twice, 7);

    // The layout field starts at "0", the initial layout.
    EXPECT_EQ(keyboard.LayoutEdit()->text(), QStringLiteral("0"));
    keyboard.LayoutEdit()->clear();
    // The field accepts digits only, so "7x" leaves "7".
    QTest::keyClicks(keyboard.LayoutEdit(), QStringLiteral("7x"));
    EXPECT_EQ(keyboard.LayoutEdit()->text(), QStringLiteral("7")); // digits only
    ClickButton(keyboard, "btnLayoutOK");
    EXPECT_EQ(captions(), expected(once));
    EXPECT_NE(captions(), expected(initial));
    // Applied again ("Mischen" does the same): the current arrangement is shuffled once more.
    keyboard.Key(KeyboardKey::Shuffle)->click();
    // Mischen shuffles the current arrangement again with the number still in the field.
    EXPECT_EQ(captions(), expected(twice));
    EXPECT_NE(captions(), expected(once));
    for (int i = 0; i < kKeyboardKeyCount; ++i) {
        if (IsFixedKey(i)) {
            EXPECT_EQ(keyboard.ShownCaption(i), initial[i].Caption) << i;
        }
    }
    // Shift captions move with their key, and a key types what it shows.
    keyboard.Key(KeyboardKey::LeftShift)->click();
    // With Shift latched, key 0 shows the shift caption of the key that moved there, and typing
    // follows the shown captions: the shifted key 0, then plain key 1.
    EXPECT_EQ(keyboard.ShownCaption(0), twice[0].ShiftCaption);
    keyboard.Key(0)->click();
    keyboard.Key(1)->click();
    EXPECT_EQ(keyboard.TakeText(), twice[0].ShiftCaption + twice[1].Caption);
    // 0 (also an empty field) restores the initial layout.
    keyboard.LayoutEdit()->setText(QStringLiteral("0"));
    ClickButton(keyboard, "btnLayoutOK");
    EXPECT_EQ(captions(), expected(initial));
    keyboard.LayoutEdit()->setText(QStringLiteral("7"));
    // Return in the field applies the number like the button; from the initial layout, 7 gives the
    // once-shuffled arrangement again.
    QTest::keyClick(keyboard.LayoutEdit(), Qt::Key_Return);
    EXPECT_EQ(captions(), expected(once));
    // An empty field counts as 0.
    keyboard.LayoutEdit()->clear();
    ClickButton(keyboard, "btnLayoutOK");
    EXPECT_EQ(captions(), expected(initial));
}

TEST_F(PasswordDialogs, KeyboardRefusesThe101stKey)
{
    TKeyboardEntryDlg keyboard;
    QSignalSpy refused(&keyboard, &TKeyboardEntryDlg::KeyRefused);
    // Keys 27 to 37 in turn (27 + i % 11) fill the text to kMaxLength, 100 characters, without a
    // refusal.
    for (int i = 0; i < TKeyboardEntryDlg::kMaxLength; ++i)
        keyboard.Key(27 + i % 11)->click();
    EXPECT_EQ(keyboard.Length(), 100);
    EXPECT_EQ(refused.count(), 0);
    // The 101st key is refused: KeyRefused fires once, the text keeps 100 characters and holds no
    // "q".
    keyboard.Key(14)->click();
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(keyboard.Length(), 100);
    EXPECT_EQ(keyboard.Display()->text(), QString(100, QLatin1Char('*')));
    const QString text = keyboard.TakeText();
    EXPECT_EQ(text.size(), 100);
    EXPECT_FALSE(text.contains(QLatin1Char('q')));
}

TEST_F(PasswordDialogs, KeyboardWrapperKeepsTheAcceptedTextAndBurnsItOnCancel)
{
    TKeyboardDialog wrapper;
    OnDialog<TKeyboardEntryDlg>([](TKeyboardEntryDlg& keyboard) {
        TypeOnKeyboard(keyboard, QStringLiteral("ok1"));
        keyboard.Key(KeyboardKey::Enter)->click();
    });
    // Execute returns true after Enter, and Text keeps the accepted text.
    EXPECT_TRUE(wrapper.Execute());
    EXPECT_EQ(wrapper.Text(), QStringLiteral("ok1"));
    OnDialog<TKeyboardEntryDlg>([](TKeyboardEntryDlg& keyboard) {
        TypeOnKeyboard(keyboard, QStringLiteral("nein"));
        keyboard.Key(KeyboardKey::Cancel)->click();
    });
    // After a cancel Execute returns false and Text is empty, so even the earlier accepted "ok1"
    // is gone.
    EXPECT_FALSE(wrapper.Execute());
    EXPECT_TRUE(wrapper.Text().isEmpty());
}

TEST_F(PasswordDialogs, CapsLockWarningFollowsTheProbeEvery500ms)
{
    // The fake probe replaces the real one for both dialogs and is removed at the end.
    TFixedCapsLock probe;
    TCapsLockProbe::Install(&probe);
    for (const int kind : {0, 1}) {
        std::unique_ptr<QDialog> dialog;
        if (kind == 0)
            dialog = std::make_unique<TPasswordDlg>();
        else
            dialog = std::make_unique<TfmNewPwd>();
        // Off before show, so the warning starts hidden.
        probe.on = false;
        dialog->show();
        auto* warning = dialog->findChild<QWidget*>(QStringLiteral("hlblCapsLock"));
        ASSERT_NE(warning, nullptr);
        EXPECT_FALSE(warning->isVisible());
        probe.on = true;
        // The warning follows the probe within the 1500 ms wait, which spans several 500 ms
        // checks.
        EXPECT_TRUE(QTest::qWaitFor([warning] { return warning->isVisible(); }, 1500));
        EXPECT_EQ(warning->accessibleName(), QStringLiteral("WARNUNG Caps Lock aktiv"));
        probe.on = false;
        EXPECT_TRUE(QTest::qWaitFor([warning] { return !warning->isVisible(); }, 1500));
        dialog->reject();
    }
    // Installing nullptr removes the fake, so Current() no longer reports the test's state.
    TCapsLockProbe::Install(nullptr);
    // Offscreen there is no Xkb indicator.
    EXPECT_FALSE(TCapsLockProbe::Current().CapsLockOn());
}

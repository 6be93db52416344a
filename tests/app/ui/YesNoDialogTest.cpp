// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/YesNoDialog.h"

#include "PrintTo.h"
#include "TempDir.h"
#include "app/ui/TextPrompt.h"
#include "ui/DialogDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QPushButton* Button(QWidget& dialog, const char* name)
{
    // Looks up the button by object name; the result is null if none exists, which callers assert.
    return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
}

TDialogRequest Request(int buttons)
{
    // Supplies a title and a message; each test then adds buttons, captions or timing.
    TDialogRequest request;
    request.Title = QStringLiteral("Halvenstor Pravon - Frage");
    request.Message = QStringLiteral("Wirklich?");
    request.Buttons = buttons;
    return request;
}

} // namespace

TEST(YesNoDialog, ButtonsFollowTheBitsAndCaptionsReplaceTheDefaults)
{
    using namespace DialogButton;
    struct Row
    {
        int buttons;
        QStringList captions;
        // shown follows the order of names below.
        QStringList shown; // Yes, No, OK, Cancel; empty = hidden
    };
    // The third row shows that a caption replaces a default only where it is non-empty: No keeps
    // "&Nein", and OK stays hidden because its bit is not set.
    const Row rows[] = {
        {Yes | No, {}, {QStringLiteral("&Ja"), QStringLiteral("&Nein"), QString(), QString()}},
        {OK, {}, {QString(), QString(), QStringLiteral("&OK"), QString()}},
        {Yes | No | Cancel,
         {QStringLiteral("&Speichern"), QString(), QString(), QStringLiteral("Zurück")},
         {QStringLiteral("&Speichern"), QStringLiteral("&Nein"), QString(), QStringLiteral("Zurück")}},
        {Yes | No | OK | Cancel,
         {},
         {QStringLiteral("&Ja"), QStringLiteral("&Nein"), QStringLiteral("&OK"),
          QStringLiteral("A&bbrechen")}},
    };
    const char* names[] = {"btnYes", "btnNo", "btnOK", "btnCancel"};
    for (const Row& row : rows) {
        TfmYesNoDlg dialog;
        TDialogRequest request = Request(row.buttons);
        request.Captions = row.captions;
        dialog.Prepare(request);
        for (int i = 0; i < 4; ++i) {
            QPushButton* button = Button(dialog, names[i]);
            ASSERT_TRUE(button) << names[i];
            // Each of the four buttons exists; only its visibility follows the bits.
            EXPECT_EQ(!button->isHidden(), !row.shown[i].isEmpty()) << row.buttons << names[i];
            if (!row.shown[i].isEmpty()) {
                EXPECT_EQ(button->text(), row.shown[i]);
                // The accessible name is the caption without the mnemonic ampersand, for example
                // "&Speichern" becomes "Speichern".
                EXPECT_EQ(button->accessibleName(), QString(row.shown[i]).remove(QLatin1Char('&')));
            }
        }
        EXPECT_EQ(dialog.windowTitle(), request.Title);
        // The pnlMain label repeats the window title.
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("pnlMain"))->text(), request.Title);
        // Without ShowDoNotShowAgain and AutoCloseSeconds, the box and the countdown label both
        // stay hidden.
        EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("cbxDoNotShowAgain"))->isHidden());
        EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("hlblTimeRemaining"))->isHidden());
    }
}

TEST(YesNoDialog, EscapeAndClosingGiveCancelElseNoElseOK)
{
    using namespace DialogButton;
    struct Row
    {
        int buttons;
        bool byClose; // the window manager's close button instead of Esc
        TDialogResult expected;
    };
    // Escape and closing give Cancel when that button exists, else No, else OK; even a dialog with
    // only Yes answers OK, not Yes.
    const Row rows[] = {
        {Yes | No | Cancel, false, TDialogResult::Cancel},
        {Yes | No, false, TDialogResult::No},
        {OK, false, TDialogResult::OK},
        {Yes, false, TDialogResult::OK},
        {Yes | No | Cancel, true, TDialogResult::Cancel},
        {Yes | No, true, TDialogResult::No},
    };
    for (const Row& row : rows) {
        // The action is registered before Run, which does not return until the dialog closes, so
        // the action must close it.
        OnDialog<TfmYesNoDlg>([&row](TfmYesNoDlg& dialog) {
            if (row.byClose)
                dialog.close();
            else
                QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        const TDialogAnswer answer = TfmYesNoDlg::Run(nullptr, Request(row.buttons));
        EXPECT_EQ(answer.Result, row.expected) << row.buttons << " close " << row.byClose;
    }
}

TEST(YesNoDialog, EnterPressesTheDefaultButton)
{
    using namespace DialogButton;
    // Without DefaultResult, Return presses Yes when present and otherwise OK; an explicit default
    // can point Return at No or Cancel.
    const struct
    {
        int Buttons;
        std::optional<TDialogResult> Default;
        TDialogResult Expected;
    } rows[] = {
        {Yes | No, std::nullopt, TDialogResult::Yes},
        {Yes | No, TDialogResult::No, TDialogResult::No},
        {Yes | No | Cancel, TDialogResult::Cancel, TDialogResult::Cancel},
        {OK, std::nullopt, TDialogResult::OK},
    };
    for (const auto& row : rows) {
        OnDialog<TfmYesNoDlg>([](TfmYesNoDlg& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
        TDialogRequest request = Request(row.Buttons);
        request.DefaultResult = row.Default;
        EXPECT_EQ(TfmYesNoDlg::Run(nullptr, request).Result, row.Expected) << row.Buttons;
    }
}

TEST(YesNoDialog, ClickedButtonAndTickedBoxAreReturned)
{
    TDialogRequest request = Request(DialogButton::Yes | DialogButton::No);
    request.ShowDoNotShowAgain = true;
    OnDialog<TfmYesNoDlg>([](TfmYesNoDlg& dialog) {
        auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("cbxDoNotShowAgain"));
        // The box shows only because the request sets ShowDoNotShowAgain.
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->text(), QStringLiteral("Diese Nachricht nicht mehr anzeigen"));
        box->click();
        Button(dialog, "btnYes")->click();
    });
    TDialogAnswer answer = TfmYesNoDlg::Run(nullptr, request);
    EXPECT_EQ(answer.Result, TDialogResult::Yes);
    EXPECT_TRUE(answer.DoNotShowAgain);

    // A second run starts with the box unticked again, so DoNotShowAgain is false.
    OnDialog<TfmYesNoDlg>([](TfmYesNoDlg& dialog) { Button(dialog, "btnNo")->click(); });
    answer = TfmYesNoDlg::Run(nullptr, request);
    EXPECT_EQ(answer.Result, TDialogResult::No);
    EXPECT_FALSE(answer.DoNotShowAgain);
}

TEST(YesNoDialog, CountdownShowsTheSecondsLeftAndClosesAtTheLastTick)
{
    TfmYesNoDlg dialog;
    TDialogRequest request = Request(DialogButton::OK);
    // The countdown starts at five seconds; Tick is called by hand below instead of waiting for
    // the timer.
    request.AutoCloseSeconds = 5;
    request.AutoCloseResult = TDialogResult::OK;
    dialog.Prepare(request);
    dialog.show();
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("hlblTimeRemaining"));
    EXPECT_TRUE(label->isVisible());
    // The auto-close button gets the focus.
    EXPECT_EQ(dialog.focusWidget(), Button(dialog, "btnOK"));
    QTimer* timer = dialog.findChild<QTimer*>(QStringLiteral("AutoCloseTimer"));
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);

    QStringList texts;
    // Each tick lowers the count by one: 5 becomes 4 after the first tick and 1 after the fourth,
    // while the dialog stays open.
    for (int tick = 1; tick <= 4; ++tick) {
        dialog.Tick();
        texts << label->text();
        EXPECT_TRUE(dialog.isVisible()) << tick;
    }
    EXPECT_EQ(texts, QStringList({QStringLiteral("Schließe Fenster automatisch in 4 Sekunden"),
                                  QStringLiteral("Schließe Fenster automatisch in 3 Sekunden"),
                                  QStringLiteral("Schließe Fenster automatisch in 2 Sekunden"),
                                  QStringLiteral("Schließe Fenster automatisch in 1 Sekunden")}));
    // The fifth tick reaches zero: the dialog hides, the timer stops, and the answer is
    // AutoCloseResult.
    dialog.Tick();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(dialog.Answer().Result, TDialogResult::OK);
}

TEST(YesNoDialog, TimerClosesWithTheAutoCloseResultAndTheQueryCutsItShort)
{
    struct Row
    {
        int closeAfterQueries; // the query says "close" at this call; 0 never
        int expectedQueries;
    };
    // Row{0, 3}: the query never says close, and three ticks run down a 3-second countdown. Row{1,
    // 1}: the first query says close and ends a 1000-second countdown at once.
    for (const Row row : {Row{0, 3}, Row{1, 1}}) {
        TfmYesNoDlg dialog;
        TDialogRequest request = Request(DialogButton::Yes | DialogButton::No);
        // 1000 seconds cannot elapse within the 5000 ms bound, so in that row only the query can
        // end the dialog.
        request.AutoCloseSeconds = row.closeAfterQueries ? 1000 : 3;
        request.AutoCloseResult = TDialogResult::Yes;
        int queries = 0;
        request.onAutoCloseQuery = [&] { return ++queries == row.closeAfterQueries; };
        dialog.Prepare(request);
        // Ticks every 10 ms, so exec returns quickly in both rows.
        dialog.SetTickInterval(10);
        QElapsedTimer clock;
        clock.start();
        dialog.exec();
        EXPECT_LT(clock.elapsed(), 5000);
        // Both ways of closing give AutoCloseResult.
        EXPECT_EQ(dialog.Answer().Result, TDialogResult::Yes);
        EXPECT_EQ(queries, row.expectedQueries);
    }
}

TEST(YesNoDialog, MessageIsRichTextAndLoadsNoPicture)
{
    TTempDir dir;
    // A real picture is written to disk so the test can show that the dialog does not read it.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString file = dir.File(QStringLiteral("bild.png"));
    ASSERT_TRUE(picture.save(file));

    TfmYesNoDlg dialog;
    TDialogRequest request = Request(DialogButton::OK);
    // The message holds an image pointing at the file, one with an unusable source, and bold
    // markup.
    request.Message = QStringLiteral("<img src=\"%1\"><img src=x><b>fett</b> normal").arg(file);
    dialog.Prepare(request);
    auto* view = dialog.findChild<QTextBrowser*>(QStringLiteral("HTMLabel1"));
    ASSERT_TRUE(view);
    // Rendered as rich text, so no tag appears in the plain text.
    EXPECT_FALSE(view->toPlainText().contains(QStringLiteral("<b>")));
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("fett normal")));
    bool bold = false;
    // Looks through the fragments of the first block for the one holding "fett" and takes its
    // weight.
    for (auto it = view->document()->begin().begin(); !it.atEnd(); ++it) {
        if (it.fragment().text().contains(QStringLiteral("fett")))
            bold = it.fragment().charFormat().fontWeight() >= QFont::Bold;
    }
    EXPECT_TRUE(bold);
    EXPECT_TRUE(view->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    EXPECT_FALSE(view->openLinks());
    // An empty answer would let the document read the file itself: what it gets is a transparent pixel.
    const QImage loaded =
        view->document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(file)).value<QImage>();
    // Read from disk, the 4x4 red file would come back 4x4; a 1x1 transparent pixel shows the
    // document was answered without the file.
    EXPECT_EQ(loaded.size(), QSize(1, 1));
    EXPECT_EQ(qAlpha(loaded.pixel(0, 0)), 0);
}

TEST(YesNoDialog, CentredOnTheWindowWhenShownElseOnTheScreen)
{
    QWidget window;
    window.setGeometry(40, 60, 420, 320);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

    TfmYesNoDlg dialog;
    dialog.Prepare(Request(DialogButton::OK));
    // A hidden window is ignored, so the dialog is centred on the primary screen's available area,
    // within two pixels.
    dialog.PlaceOver(&window);
    EXPECT_LE((dialog.frameGeometry().center() - screen.center()).manhattanLength(), 2) << "window hidden";

    window.show();
    // Once the window is shown, the dialog is centred on its frame.
    dialog.PlaceOver(&window);
    EXPECT_LE((dialog.frameGeometry().center() - window.frameGeometry().center()).manhattanLength(), 2);

    // A hidden window does not own the running dialog, a shown one does.
    for (bool shown : {false, true}) {
        window.setVisible(shown);
        QWidget* owner = &window;
        OnDialog<TfmYesNoDlg>([&owner](TfmYesNoDlg& running) {
            // The parent is read from inside the running dialog: null for the hidden window, the
            // window when shown; the dialog stays on top either way.
            owner = running.parentWidget();
            EXPECT_TRUE(running.windowFlags() & Qt::WindowStaysOnTopHint);
            // Rejecting ends the modal run so Run returns.
            running.reject();
        });
        TfmYesNoDlg::Run(&window, Request(DialogButton::OK));
        EXPECT_EQ(owner, shown ? &window : nullptr) << shown;
    }
}

TEST(TextPrompt, ReturnsTheTypedTextOnlyOnOK)
{
    for (bool ok : {true, false}) {
        OnDialog<QDialog>([ok](QDialog& dialog) {
            auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("edtPrompt"));
            ASSERT_TRUE(edit);
            // The field starts with the caller's text.
            EXPECT_EQ(edit->text(), QStringLiteral("vorher"));
            edit->clear();
            QTest::keyClicks(edit, QStringLiteral("Neuer Name"));
            // OK must return true and hand back the typed text; Cancel must return false and leave
            // the caller's string as it was.
            Button(dialog, ok ? "btnOK" : "btnCancel")->click();
        });
        QString text = QStringLiteral("vorher");
        EXPECT_EQ(PromptTextDialog(nullptr, QStringLiteral("Umbenennen"), QStringLiteral("Name:"), &text),
                  ok);
        EXPECT_EQ(text, ok ? QStringLiteral("Neuer Name") : QStringLiteral("vorher"));
    }
}

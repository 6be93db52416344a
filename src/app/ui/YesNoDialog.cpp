// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/YesNoDialog.h"

#include "core/ui/ImageList.h"
#include "core/ui/SafeTextBrowser.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// Doubled ampersands are parked as \x01, so removing single ones leaves them intact. "A&bbrechen"
// becomes "Abbrechen", and "Q&&A" becomes "Q&A".
QString WithoutMnemonic(QString caption)
{
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return caption;
}

// The accessible name leaves out the mnemonic, so "&Ja" is read as "Ja".
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(WithoutMnemonic(caption));
    return button;
}

// Gives the icon label its accessible name; None gives an empty name.
QString IconName(TDialogIcon icon)
{
    switch (icon) {
    case TDialogIcon::None:
        return QString();
    case TDialogIcon::Warning:
        return QStringLiteral("Warnung");
    case TDialogIcon::Information:
        return QStringLiteral("Information");
    case TDialogIcon::Error:
        return QStringLiteral("Fehler");
    case TDialogIcon::Question:
        return QStringLiteral("Frage");
    }
    return QString();
}

// None also maps to the question picture, but Prepare hides the image for None.
TImage ImageOf(TDialogIcon icon)
{
    switch (icon) {
    case TDialogIcon::Warning:
        return TImage::DialogWarning;
    case TDialogIcon::Information:
        return TImage::DialogInformation;
    case TDialogIcon::Error:
        return TImage::DialogError;
    default:
        return TImage::DialogQuestion;
    }
}

// The result Esc gives for a set of buttons.
TDialogResult EscapeResult(int buttons)
{
    // Cancel takes precedence over No, and No over OK. For example, Yes|No gives No, OK|Cancel
    // gives Cancel, and Yes alone gives OK.
    if (buttons & DialogButton::Cancel)
        return TDialogResult::Cancel;
    if (buttons & DialogButton::No)
        return TDialogResult::No;
    return TDialogResult::OK;
}

} // namespace

// A tool window that stays on top. The four buttons are built once, and Prepare sets their
// captions and visibility for each request.
TfmYesNoDlg::TfmYesNoDlg(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("fmYesNoDlg"));

    auto* header = new QWidget(this);
    auto* headerLayout = new QGridLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    FImage = new QLabel(header);
    FImage->setObjectName(QStringLiteral("img"));
    FImage->setFixedSize(32, 32);
    FCaption = new QLabel(header);
    FCaption->setObjectName(QStringLiteral("pnlMain"));
    FCaption->setTextFormat(Qt::PlainText);
    QFont captionFont = FCaption->font();
    captionFont.setBold(true);
    captionFont.setPointSizeF(captionFont.pointSizeF() * 1.2);
    FCaption->setFont(captionFont);
    FTimeRemaining = new QLabel(header);
    FTimeRemaining->setObjectName(QStringLiteral("hlblTimeRemaining"));
    FTimeRemaining->setTextFormat(Qt::PlainText);
    FTimeRemaining->setStyleSheet(QStringLiteral("color: #ff0000; font-weight: bold;"));
    FTimeRemaining->hide();
    // The image spans both rows on the left; the caption sits above the countdown in column 1,
    // which takes the spare width.
    headerLayout->addWidget(FImage, 0, 0, 2, 1, Qt::AlignTop);
    headerLayout->addWidget(FCaption, 0, 1);
    headerLayout->addWidget(FTimeRemaining, 1, 1);
    headerLayout->setColumnStretch(1, 1);

    FMessage = new TSafeTextBrowser(this);
    FMessage->setObjectName(QStringLiteral("HTMLabel1"));
    FMessage->setAccessibleName(QStringLiteral("Meldung"));
    // Only selection is enabled, so links in the message cannot be followed by mouse or keyboard.
    FMessage->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    FMessage->setFrameShape(QFrame::NoFrame);
    FMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With both the viewport fill and the stylesheet background cleared, the message shows on the
    // dialog's own background.
    FMessage->viewport()->setAutoFillBackground(false);
    FMessage->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));

    FDoNotShowAgain = new QCheckBox(QStringLiteral("Diese Nachricht nicht mehr anzeigen"), this);
    FDoNotShowAgain->setObjectName(QStringLiteral("cbxDoNotShowAgain"));
    FDoNotShowAgain->setAccessibleName(FDoNotShowAgain->text());
    FDoNotShowAgain->hide();

    FYes = MakeButton(this, QStringLiteral("btnYes"), QStringLiteral("&Ja"));
    FNo = MakeButton(this, QStringLiteral("btnNo"), QStringLiteral("&Nein"));
    FOK = MakeButton(this, QStringLiteral("btnOK"), QStringLiteral("&OK"));
    FCancel = MakeButton(this, QStringLiteral("btnCancel"), QStringLiteral("A&bbrechen"));
    connect(FYes, &QPushButton::clicked, this, [this] { Finish(TDialogResult::Yes); });
    connect(FNo, &QPushButton::clicked, this, [this] { Finish(TDialogResult::No); });
    connect(FOK, &QPushButton::clicked, this, [this] { Finish(TDialogResult::OK); });
    connect(FCancel, &QPushButton::clicked, this, [this] { Finish(TDialogResult::Cancel); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {FYes, FNo, FOK, FCancel})
        buttons->addWidget(button);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(FMessage);
    layout->addWidget(FDoNotShowAgain);
    layout->addLayout(buttons);

    // Fires every second; each tick takes one second off the countdown in Tick.
    FAutoCloseTimer.setParent(this);
    FAutoCloseTimer.setObjectName(QStringLiteral("AutoCloseTimer"));
    FAutoCloseTimer.setInterval(1000);
    connect(&FAutoCloseTimer, &QTimer::timeout, this, &TfmYesNoDlg::Tick);

    // Fills the controls with default values so a new dialog is consistent before any request is
    // applied.
    Prepare(TDialogRequest{});
}

// Must run before the dialog is shown, because showEvent reads the countdown and default result
// set here.
void TfmYesNoDlg::Prepare(const TDialogRequest& request)
{
    setWindowTitle(request.Title);
    setAccessibleName(request.Title);
    FCaption->setText(request.Title);
    FCaption->setAccessibleName(request.Title);

    FImage->setVisible(request.Icon != TDialogIcon::None);
    if (request.Icon != TDialogIcon::None)
        FImage->setPixmap(PravonImage(ImageOf(request.Icon)).pixmap(QSize(32, 32), devicePixelRatioF()));
    FImage->setAccessibleName(IconName(request.Icon));

    FMessage->setHtml(request.Message);
    // Wide enough for the longest line up to a limit, then as high as the wrapped text.
    QTextDocument* document = FMessage->document();
    // A width of -1 turns wrapping off, so idealWidth measures the longest unwrapped line.
    document->setTextWidth(-1);
    // The slack keeps the measured wrapping valid whatever the view takes for its own margins.
    const int slack = 24;
    // An ideal width of 400 gives 424, wrapping at 400; 100 gives 280; 900 gives 540, wrapping at
    // 516.
    const int width = qBound(280, qCeil(document->idealWidth()) + slack, 540);
    document->setTextWidth(width - slack);
    const int height = qCeil(document->size().height()) + 8;
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Height is capped at three fifths of the available screen height, or 600 without a screen;
    // longer text scrolls inside the view.
    const int maxHeight = screen ? screen->availableGeometry().height() * 3 / 5 : 600;
    FMessage->setMinimumWidth(width);
    FMessage->setFixedHeight(qMin(height, maxHeight));

    FDoNotShowAgain->setVisible(request.ShowDoNotShowAgain);
    // Reset so a tick from an earlier request does not carry over.
    FDoNotShowAgain->setChecked(false);

    const QStringList defaults = {QStringLiteral("&Ja"), QStringLiteral("&Nein"), QStringLiteral("&OK"),
                                  QStringLiteral("A&bbrechen")};
    const int bits[] = {DialogButton::Yes, DialogButton::No, DialogButton::OK, DialogButton::Cancel};
    QPushButton* const buttons[] = {FYes, FNo, FOK, FCancel};
    for (int i = 0; i < 4; ++i) {
        // Captions are read in the order Yes, No, OK, Cancel. A missing or empty entry falls back
        // to the default caption.
        const QString caption =
            i < request.Captions.size() && !request.Captions[i].isEmpty() ? request.Captions[i] : defaults[i];
        buttons[i]->setText(caption);
        buttons[i]->setAccessibleName(WithoutMnemonic(caption));
        buttons[i]->setVisible(request.Buttons & bits[i]);
    }

    // A negative value counts as 0, which means no countdown.
    FAutoCloseSeconds = qMax(0, request.AutoCloseSeconds);
    FAutoCloseResult = request.AutoCloseResult;
    FDefaultResult = request.DefaultResult;
    FOnAutoCloseQuery = request.onAutoCloseQuery;
    FTicks = 0;
    FTimeRemaining->setVisible(FAutoCloseSeconds > 0);
    // Preset to what Esc would give for the requested buttons, so Answer has a result before any
    // button is pressed.
    FResult = EscapeResult(request.Buttons);
    // Shrinks or grows the dialog to the new content, since an earlier request may have left it
    // larger.
    adjustSize();
}

TDialogAnswer TfmYesNoDlg::Answer() const
{
    // Uses isHidden instead of isVisible because the checkbox's own flag still holds after the
    // dialog has closed.
    return TDialogAnswer{FResult, !FDoNotShowAgain->isHidden() && FDoNotShowAgain->isChecked()};
}

QPushButton* TfmYesNoDlg::ButtonOf(TDialogResult result) const
{
    switch (result) {
    case TDialogResult::Yes:
        return FYes;
    case TDialogResult::No:
        return FNo;
    case TDialogResult::OK:
        return FOK;
    case TDialogResult::Cancel:
        return FCancel;
    }
    // The final return covers a value outside the listed cases.
    return FNo;
}

// The countdown restarts on every show. Focus goes to the auto-close result's button, otherwise to
// the default result's button, otherwise to the first visible button.
void TfmYesNoDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    QPushButton* focus = nullptr;
    if (FAutoCloseSeconds > 0) {
        focus = ButtonOf(FAutoCloseResult);
        FTicks = 0;
        const QString text =
            QStringLiteral("Schließe Fenster automatisch in %1 Sekunden").arg(FAutoCloseSeconds);
        FTimeRemaining->setText(text);
        FTimeRemaining->setAccessibleName(text);
        FAutoCloseTimer.start();
    } else if (FDefaultResult) {
        focus = ButtonOf(*FDefaultResult);
    }
    // focus is replaced only while it is null or hidden, so the first visible button in the order
    // Yes, OK, No, Cancel wins. For example, No|Cancel with no default focuses No.
    for (QPushButton* button : {FYes, FOK, FNo, FCancel}) {
        if (!focus || focus->isHidden())
            focus = button;
    }
    // If every button is hidden, no button becomes the default.
    if (!focus->isHidden()) {
        focus->setDefault(true);
        focus->setFocus(Qt::OtherFocusReason);
    }
}

// For AutoCloseSeconds 5, ticks 1 to 4 show 4 down to 1 seconds and tick 5 closes with
// FAutoCloseResult. A query that returns true closes it early.
void TfmYesNoDlg::Tick()
{
    ++FTicks;
    // Copied: the query may show something that pumps events while it runs.
    const std::function<bool()> query = FOnAutoCloseQuery;
    if ((query && query()) || FTicks >= FAutoCloseSeconds) {
        Finish(FAutoCloseResult);
        return;
    }
    const QString text =
        QStringLiteral("Schließe Fenster automatisch in %1 Sekunden").arg(FAutoCloseSeconds - FTicks);
    FTimeRemaining->setText(text);
    FTimeRemaining->setAccessibleName(text);
}

// Every way out goes through here. The timer stops so no tick follows the close. done always gets
// Accepted; the actual answer is kept in FResult.
void TfmYesNoDlg::Finish(TDialogResult result)
{
    FAutoCloseTimer.stop();
    FResult = result;
    FTicks = 0;
    done(QDialog::Accepted);
}

// Esc and closing the window land here. The escape result is built from the buttons now visible,
// because the request itself is not kept.
void TfmYesNoDlg::reject()
{
    int buttons = 0;
    if (!FYes->isHidden())
        buttons |= DialogButton::Yes;
    if (!FNo->isHidden())
        buttons |= DialogButton::No;
    if (!FOK->isHidden())
        buttons |= DialogButton::OK;
    if (!FCancel->isHidden())
        buttons |= DialogButton::Cancel;
    Finish(EscapeResult(buttons));
}

// Keeps the dialog inside the screen's available area. With an area 1920 wide and a 500-wide
// dialog centred at x = 1800, left 1550 is clamped to 1420; qMax pins a dialog wider than the area
// to its left edge.
void TfmYesNoDlg::PlaceOver(const QWidget* mainWindow)
{
    adjustSize();
    const bool onWindow = mainWindow && mainWindow->isVisible() && !mainWindow->isMinimized();
    const QScreen* screen = mainWindow ? mainWindow->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QPoint centre = onWindow ? mainWindow->frameGeometry().center() : area.center();
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(centre);
    // Keep the whole dialog on the screen even when the window hangs over its edge.
    frame.moveLeft(qBound(area.left(), frame.left(), qMax(area.left(), area.right() - frame.width() + 1)));
    frame.moveTop(qBound(area.top(), frame.top(), qMax(area.top(), area.bottom() - frame.height() + 1)));
    move(frame.topLeft());
}

// The window becomes the parent only while it is on screen; otherwise the dialog is top-level so
// it is not hidden with a minimised window. PlaceOver still uses the window to choose the screen.
TDialogAnswer TfmYesNoDlg::Run(QWidget* mainWindow, const TDialogRequest& request)
{
    const bool onWindow = mainWindow && mainWindow->isVisible() && !mainWindow->isMinimized();
    // Held by a guard: the main window may go away while the dialog waits.
    QPointer<TfmYesNoDlg> dialog = new TfmYesNoDlg(onWindow ? mainWindow : nullptr);
    dialog->Prepare(request);
    dialog->PlaceOver(mainWindow);
    dialog->exec();
    // If the dialog was destroyed during exec, the answer is what Esc would give for the requested
    // buttons, without "do not show again".
    if (!dialog)
        return TDialogAnswer{EscapeResult(request.Buttons), false};
    const TDialogAnswer answer = dialog->Answer();
    // Deleted explicitly because it may have no parent to free it.
    delete dialog;
    return answer;
}

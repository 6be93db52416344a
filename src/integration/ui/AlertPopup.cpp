// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/ui/AlertPopup.h"

#include "core/ui/ImageList.h"
#include "core/ui/SafeTextBrowser.h"
#include "integration/PopupText.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 140;
constexpr double kOpacityFrom = 100.0 / 255.0;
constexpr double kOpacityTo = 250.0 / 255.0;
constexpr double kOpacityStep = 2.0 / 255.0 * 8; // eight original steps per tick
constexpr int kFadeTickMs = 10;

QToolButton* Button(QWidget* parent, const QString& name, const QString& caption, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// Tool window without frame that stays on top and never takes focus; with
// WA_ShowWithoutActivating, show() leaves the focus in the window the user is working in.
TAlertPopup::TAlertPopup(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("thePopUp"));
    setAccessibleName(QStringLiteral("Pravon Popup"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kWidth, kHeight);
    setStyleSheet(QStringLiteral("#thePopUp { background: #fffff4; border: 1px solid #6080a0; }"));
    // Slot 0 holds the summary with image 11, slot 1 the event with image 12 and its preset text
    // until an event arrives.
    FMessages[0].Image = 11;
    FMessages[1].Image = 12;
    FMessages[1].Text = QStringLiteral("Keine E-Mail Ereignis");

    FImage = new QLabel(this);
    FImage->setObjectName(QStringLiteral("imgPopUp"));
    FTitle = new QLabel(this);
    FTitle->setObjectName(QStringLiteral("lblPopUpTitle"));
    FTitle->setTextFormat(Qt::PlainText);
    QFont bold = FTitle->font();
    bold.setBold(true);
    FTitle->setFont(bold);
    FText = new TSafeTextBrowser(this);
    FText->setObjectName(QStringLiteral("htmlPopUp"));
    FText->setAccessibleName(QStringLiteral("Meldung"));
    FText->setFrameShape(QFrame::NoFrame);
    FText->setFocusPolicy(Qt::NoFocus);
    // Without its own background fill, the text viewport shows the popup's stylesheet colour
    // behind the text.
    FText->viewport()->setAutoFillBackground(false);
    // 300 by 140 pixels hold a summary only in a slightly smaller font and without page margins.
    QFont small = FText->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    FText->setFont(small);
    FText->document()->setDocumentMargin(1);
    // Links in the message leave the popup as LinkActivated with the link's text.
    connect(FText, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { emit LinkActivated(url.toString()); });
    FPosition = new QLabel(this);
    FPosition->setObjectName(QStringLiteral("lblPopUpPosition"));

    QToolButton* previous = Button(this, QStringLiteral("btnPopUpPrevious"), QStringLiteral("<"), QStringLiteral("Zurück"));
    QToolButton* next = Button(this, QStringLiteral("btnPopUpNext"), QStringLiteral(">"), QStringLiteral("Vor"));
    QToolButton* clear = Button(this, QStringLiteral("btnPopUpDelete"), QStringLiteral("–"), QStringLiteral("Löschen"));
    FPin = Button(this, QStringLiteral("btnPopUpPin"), QStringLiteral("•"), QStringLiteral("Popup"));
    FPin->setCheckable(true);
    QToolButton* close = Button(this, QStringLiteral("btnPopUpClose"), QStringLiteral("×"), QStringLiteral("Schließen"));
    // With two slots, back and forward both switch to the other message: (0 + 1) % 2 = 1 and (1 +
    // 1) % 2 = 0.
    connect(previous, &QToolButton::clicked, this, [this] {
        FCurrent = (FCurrent + 1) % 2;
        ShowCurrent();
    });
    connect(next, &QToolButton::clicked, this, [this] {
        FCurrent = (FCurrent + 1) % 2;
        ShowCurrent();
    });
    // Clearing empties the summary but puts the preset text back into the event slot, the same
    // text the constructor sets.
    connect(clear, &QToolButton::clicked, this, [this] {
        FMessages[static_cast<size_t>(FCurrent)].Text = FCurrent == 1 ? QStringLiteral("Keine E-Mail Ereignis") : QString();
        ShowCurrent();
    });
    // Releasing the pin restarts the hide timer with its last interval, the latest display time or
    // the 2000 ms from leaveEvent, unless the pointer is on the popup.
    connect(FPin, &QToolButton::toggled, this, [this](bool pinned) {
        FPinned = pinned;
        if (!pinned && !underMouse())
            FHideTimer.start();
    });
    connect(close, &QToolButton::clicked, this, &QWidget::hide);

    auto* head = new QHBoxLayout;
    head->addWidget(FImage);
    head->addWidget(FTitle, 1);
    head->addWidget(FPin);
    head->addWidget(close);
    auto* foot = new QHBoxLayout;
    foot->addWidget(previous);
    foot->addWidget(FPosition);
    foot->addWidget(next);
    foot->addStretch(1);
    foot->addWidget(clear);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    layout->addLayout(head);
    layout->addWidget(FText, 1);
    layout->addLayout(foot);

    FHideTimer.setSingleShot(true);
    // Checked again on timeout: the pointer or the pin may still hold the popup, which then waits
    // for leaveEvent or unpinning to start the timer again.
    connect(&FHideTimer, &QTimer::timeout, this, [this] {
        if (!underMouse() && !FPinned)
            hide();
    });
    FFadeTimer.setInterval(kFadeTickMs);
    // Each tick raises the opacity by kOpacityStep, about 0.063: from about 0.39 to the cap of
    // about 0.98 takes (250 − 100) / 16 = 9.4, so ten ticks or about 100 ms, and the timer stops
    // at the cap.
    connect(&FFadeTimer, &QTimer::timeout, this, [this] {
        const double opacity = std::min(windowOpacity() + kOpacityStep, kOpacityTo);
        setWindowOpacity(opacity);
        if (opacity >= kOpacityTo)
            FFadeTimer.stop();
    });
}

void TAlertPopup::ShowMessage(TPopupPreset preset, const QString& title, const QString& body, int displayMs)
{
    // A display time of 0 or less neither stores nor shows the message.
    if (displayMs <= 0)
        return;
    // The event preset fills slot 1 and every other preset slot 0; that slot becomes the one
    // shown.
    FCurrent = preset == TPopupPreset::Event ? 1 : 0;
    TMessage& message = FMessages[static_cast<size_t>(FCurrent)];
    message.Title = PopupText::Title(title);
    message.Text = PopupText::Message(title, body);
    ShowCurrent();
    PlaceAtCorner();
    // The fade starts only when the popup was hidden; a message arriving while it is shown keeps
    // the current opacity.
    if (!isVisible()) {
        setWindowOpacity(kOpacityFrom);
        FFadeTimer.start();
    }
    show();
    raise();
    // Each message restarts the hide timer, so the popup stays for the display time of the latest
    // one.
    FHideTimer.start(displayMs);
}

QString TAlertPopup::CurrentTitle() const
{
    return FMessages[static_cast<size_t>(FCurrent)].Title;
}

QString TAlertPopup::CurrentText() const
{
    return FMessages[static_cast<size_t>(FCurrent)].Text;
}

void TAlertPopup::ShowCurrent()
{
    const TMessage& message = FMessages[static_cast<size_t>(FCurrent)];
    FTitle->setText(message.Title);
    FTitle->setAccessibleName(message.Title);
    FImage->setPixmap(PravonImage(message.Image).pixmap(16, 16));
    FText->setHtml(PopupText::ForDisplay(message.Text));
    // Always out of two: "1 von 2" for the summary, "2 von 2" for the event.
    FPosition->setText(QStringLiteral("%1 von %2").arg(FCurrent + 1).arg(2));
    // Screen readers get the shown message as plain text without its markup.
    setAccessibleDescription(FText->toPlainText());
}

void TAlertPopup::PlaceAtCorner()
{
    // Without a primary screen the popup keeps its position.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Example: a free area of 0..1919 by 0..1039 puts the top left at (1919 − 300 − 8, 1039 − 140
    // − 8) = (1611, 891).
    move(area.right() - kWidth - 8, area.bottom() - kHeight - 8);
}

void TAlertPopup::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // While the pointer rests on the popup it stays open, however long that takes.
    FHideTimer.stop();
}

void TAlertPopup::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Two seconds after the pointer leaves, a visible popup that is not pinned hides.
    if (isVisible() && !FPinned)
        FHideTimer.start(2000);
}

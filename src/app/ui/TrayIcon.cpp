// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/TrayIcon.h"

#include "core/ui/ImageList.h"

#include <QAction>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {

// The final return covers a value outside the listed cases.
TImage ImageOf(TMailboxImage image)
{
    switch (image) {
    case TMailboxImage::Open:
        return TImage::MailOpen;
    case TMailboxImage::Closed:
        return TImage::MailClosed;
    case TMailboxImage::Disabled:
        return TImage::MailDisabled;
    case TMailboxImage::Flash:
        return TImage::MailFlash;
    case TMailboxImage::Error:
        return TImage::MailError;
    }
    return TImage::MailClosed;
}

// Red sits in the lowest byte and blue in bits 16–23. For example, 0x0000FF gives pure red and
// 0xFF0000 gives pure blue.
QColor FromBgr(uint32_t color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// Menu captions show "&" literally.
QString MenuText(const QString& caption)
{
    // For example, "A&B" becomes "A&&B", so the menu shows "A&B" instead of underlining B.
    return QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Callbacks are copied before the call: one may replace the set or end the program.
void Call(const std::function<void()>& callback)
{
    const std::function<void()> copy = callback;
    if (copy)
        copy();
}

} // namespace

// The menu lives in a unique_ptr because a QMenu needs a widget parent and this object is a plain
// QObject.
TTrayIcon::TTrayIcon(QObject* parent) : QObject(parent), FMenu(std::make_unique<QMenu>())
{
    FIcon = new QSystemTrayIcon(this);
    FIcon->setObjectName(QStringLiteral("TrayIcon"));
    FMenu->setObjectName(QStringLiteral("pmTray"));
    FMenu->setAccessibleName(QStringLiteral("Pravon"));

    QAction* show = FMenu->addAction(QStringLiteral("    Pravon anzeigen..."));
    show->setObjectName(QStringLiteral("miTrayShow"));
    connect(show, &QAction::triggered, this, [this] { Call(FCallbacks.showMails); });

    FCheckMenu = FMenu->addMenu(QStringLiteral("    Prüfe Konto..."));
    FCheckMenu->setObjectName(QStringLiteral("pmTrayCheck"));
    FCheckMenu->setAccessibleName(QStringLiteral("Prüfe Konto"));
    FCheckMenu->menuAction()->setObjectName(QStringLiteral("miTrayCheck"));
    // The account submenu is rebuilt each time it opens, so it lists the items current at that
    // moment; without checkMenuItems it opens empty.
    connect(FCheckMenu, &QMenu::aboutToShow, this, [this] {
        const auto items =
            FCallbacks.checkMenuItems ? FCallbacks.checkMenuItems() : std::vector<TAccountMenuItem>();
        FillCheckMenu(FCheckMenu, items);
    });

    FNewMail = FMenu->addAction(QStringLiteral("    Neue E-Mail..."));
    FNewMail->setObjectName(QStringLiteral("miTrayNewMail"));
    connect(FNewMail, &QAction::triggered, this, [this] { Call(FCallbacks.newMail); });

    FMailClient = FMenu->addAction(QStringLiteral("    E-Mail Client..."));
    FMailClient->setObjectName(QStringLiteral("miTrayMailClient"));
    connect(FMailClient, &QAction::triggered, this, [this] { Call(FCallbacks.mailClient); });

    FAutocheck = FMenu->addAction(QStringLiteral("    Autocheck"));
    FAutocheck->setObjectName(QStringLiteral("miTrayAutocheck"));
    FAutocheck->setCheckable(true);
    // The callback is copied before the call, as in Call; checked is the action's state after the
    // click.
    connect(FAutocheck, &QAction::triggered, this, [this](bool checked) {
        const auto toggle = FCallbacks.toggleAutocheck;
        if (toggle)
            toggle(checked);
    });

    QAction* help = FMenu->addAction(QStringLiteral("    Hilfe"));
    help->setObjectName(QStringLiteral("miTrayHelp"));
    connect(help, &QAction::triggered, this, [this] { Call(FCallbacks.help); });

    QAction* quit = FMenu->addAction(QStringLiteral("    Beenden"));
    quit->setObjectName(QStringLiteral("miTrayQuit"));
    connect(quit, &QAction::triggered, this, [this] { Call(FCallbacks.quit); });

    // Each time the main menu opens, the Autocheck tick is reset from autocheckOn, so it follows
    // changes made elsewhere; without that callback it keeps its last state.
    connect(FMenu.get(), &QMenu::aboutToShow, this, [this] {
        if (FCallbacks.autocheckOn)
            FAutocheck->setChecked(FCallbacks.autocheckOn());
    });
    FIcon->setContextMenu(FMenu.get());
    // Only a Trigger activation opens the mails. Double clicks and other reasons do nothing here;
    // the context menu is handled by Qt.
    connect(FIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            Call(FCallbacks.showMails);
    });

    FCycleTimer.setObjectName(QStringLiteral("tmrTrayCycle"));
    FCycleTimer.setInterval(1500);
    // Steps to the next frame and wraps round: with three frames the index runs 0, 1, 2, 0.
    connect(&FCycleTimer, &QTimer::timeout, this, [this] {
        if (!FFrames.empty())
            ShowFrame((FFrameIndex + 1) % FFrames.size());
    });
    // Runs both setters once, so the entries without callbacks start disabled and the icon has a
    // picture before any real state arrives.
    SetCallbacks({});
    Apply(TTrayState{});
}

TTrayIcon::~TTrayIcon()
{
    // Detaches the menu, which the unique_ptr frees during member destruction, before the QObject
    // base deletes FIcon.
    FIcon->setContextMenu(nullptr);
}

void TTrayIcon::SetCallbacks(TTrayCallbacks callbacks)
{
    FCallbacks = std::move(callbacks);
    // An entry is enabled exactly when its callback is set.
    FNewMail->setEnabled(bool(FCallbacks.newMail));
    FMailClient->setEnabled(bool(FCallbacks.mailClient));
}

// Draws on a 16-unit grid scaled to size. For size 32 the scale is 2: the badge box is at (6, 2),
// 18 × 28 px, and the number is centred on x = 18.
QImage TTrayIcon::RenderFrame(const TTrayFrame& frame, int size)
{
    QImage image = RenderPravonImage(TImage::MailOpen, size);
    // A Plain frame is the open-mail picture alone, without a badge or number.
    if (frame.Plain)
        return image;
    const qreal scale = size / 16.0;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(FromBgr(frame.Color));
    const QRectF box(3 * scale, 1 * scale, 9 * scale, 14 * scale);
    if (frame.Ellipse)
        painter.drawEllipse(box);
    else
        painter.drawRect(box);

    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    // For size 16 this gives 9 px, and for size 32 it gives 18 px.
    font.setPixelSize(qMax(1, qRound(9 * scale))); // about 7 pt at 96 dpi
    const QString text = QString::number(frame.Count);
    // Counts of two and more digits are narrowed until they fit the box.
    while (font.pixelSize() > 1 && QFontMetricsF(font).horizontalAdvance(text) > 10 * scale)
        font.setPixelSize(font.pixelSize() - 1);
    const QFontMetricsF metrics(font);
    const qreal x = 9 * scale - metrics.horizontalAdvance(text) / 2;
    painter.setFont(font);
    painter.setPen(frame.WhiteText ? Qt::white : Qt::black);
    // The baseline sits one unit down plus the ascent, so the tops of the digits line up with the
    // top of the box.
    painter.drawText(QPointF(x, 1 * scale + metrics.ascent()), text);
    return image;
}

// Renders sizes 16, 22, 24 and 32 at ratios 1 and 2, plus the screen's own ratio if that differs.
// A 1.5 screen adds 24, 33, 36 and 48 px pixmaps, and Qt picks the closest one.
QIcon TTrayIcon::FrameIcon(const TTrayFrame& frame)
{
    QIcon icon;
    std::vector<qreal> ratios{1.0, 2.0};
    // Without an application object, only ratios 1 and 2 are used.
    const qreal screenRatio = qApp ? qApp->devicePixelRatio() : 1.0;
    if (screenRatio != 1.0 && screenRatio != 2.0)
        ratios.push_back(screenRatio);
    for (qreal ratio : ratios) {
        for (int size : {16, 22, 24, 32}) {
            QPixmap pixmap = QPixmap::fromImage(RenderFrame(frame, qRound(size * ratio)));
            pixmap.setDevicePixelRatio(ratio);
            icon.addPixmap(pixmap);
        }
    }
    return icon;
}

void TTrayIcon::Apply(const TTrayState& state)
{
    // Stopped before the frames are replaced, so no tick can index the old set.
    FCycleTimer.stop();
    FFrames.clear();
    // With no frames, the mailbox picture is the single frame, so FFrames is never empty when
    // ShowFrame(0) runs.
    if (state.Frames.empty())
        FFrames.push_back(PravonImage(ImageOf(state.Image)));
    for (const TTrayFrame& frame : state.Frames)
        FFrames.push_back(FrameIcon(frame));
    ShowFrame(0);
    // Cycles only with two or more frames; a single frame stays still.
    if (FFrames.size() > 1)
        FCycleTimer.start();
    // A state without a hint keeps the previous tooltip.
    if (state.Hint)
        FIcon->setToolTip(*state.Hint);
}

void TTrayIcon::ShowFrame(size_t index)
{
    FFrameIndex = index;
    // index must be below FFrames.size(). Callers pass 0 after Apply has added at least one frame,
    // or a result taken modulo the size.
    FIcon->setIcon(FFrames[index]);
}

QString TTrayIcon::ToolTip() const
{
    return FIcon->toolTip();
}

void TTrayIcon::Show()
{
    FIcon->show();
}

void TTrayIcon::Hide()
{
    FIcon->hide();
}

bool TTrayIcon::Available() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool TTrayIcon::ShowBalloon(const QString& title, const QString& text, TBalloonIcon icon, int msecs)
{
    // A hidden icon is treated like a missing notification area: the caller gets false.
    if (!Available() || !FIcon->isVisible())
        return false;
    QSystemTrayIcon::MessageIcon kind = QSystemTrayIcon::NoIcon;
    switch (icon) {
    case TBalloonIcon::None:
        kind = QSystemTrayIcon::NoIcon;
        break;
    case TBalloonIcon::Info:
        kind = QSystemTrayIcon::Information;
        break;
    case TBalloonIcon::Warning:
        kind = QSystemTrayIcon::Warning;
        break;
    case TBalloonIcon::Error:
        kind = QSystemTrayIcon::Critical;
        break;
    }
    FIcon->showMessage(title, text, kind, msecs);
    return true;
}

// Submenus are filled recursively from Children. Each plain entry captures its own copy of item,
// so the entry still has it after the items vector is gone.
void TTrayIcon::FillCheckMenu(QMenu* menu, const std::vector<TAccountMenuItem>& items)
{
    menu->clear();
    for (const TAccountMenuItem& item : items) {
        if (item.Kind == TAccountMenuItem::Separator) {
            menu->addSeparator();
            continue;
        }
        if (item.Kind == TAccountMenuItem::Submenu) {
            QMenu* sub = menu->addMenu(MenuText(item.Caption));
            sub->setAccessibleName(item.Caption);
            FillCheckMenu(sub, item.Children);
            continue;
        }
        QAction* action = menu->addAction(MenuText(item.Caption));
        // The callback is copied before the call, for the same reason as in Call.
        connect(action, &QAction::triggered, this, [this, item] {
            const auto activate = FCallbacks.activateItem;
            if (activate)
                activate(item);
        });
    }
}

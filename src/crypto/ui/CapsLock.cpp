// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/ui/CapsLock.h"

#include "crypto/ui/BlinkLabel.h"

#include <QGuiApplication>
#include <QVBoxLayout>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

// Poll period of TCapsLockWarning: while the warning is on screen, the probe is asked every 500
// ms.
constexpr int kPollIntervalMs = 500;

// The Xkb indicator named "Caps Lock" of the display Qt runs on (the first indicator when the keyboard
// has no such name); nothing outside xcb.
class TSystemCapsLockProbe : public TCapsLockProbe
{
public:
    bool CapsLockOn() override
    {
        // Without xcb there is no X display to ask, so Caps Lock is reported off.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return false;
        const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        Display* display = x11 ? x11->display() : nullptr;
        if (!display)
            return false;
        // The atom is interned on the first call and cached in FCapsAtom; while it is still 0, the
        // lookup is tried again on the next call.
        if (FCapsAtom == 0)
            FCapsAtom = XInternAtom(display, "Caps Lock", False);
        int index = 0;
        Bool on = False;
        Bool real = False;
        // A named indicator counts only if the keyboard really has it (real); otherwise the code
        // falls through to the raw indicator state below.
        if (FCapsAtom != 0 && XkbGetNamedIndicator(display, FCapsAtom, &index, &on, nullptr, &real) && real)
            return on;
        unsigned int state = 0;
        if (XkbGetIndicatorState(display, XkbUseCoreKbd, &state) != Success)
            return false;
        // Bit 0 of the Xkb indicator state is the keyboard's first indicator. A failed state query
        // reports Caps Lock off.
        return (state & 1u) != 0;
    }

private:
    Atom FCapsAtom = 0;
};

// Set by Install and not owned; while null, Current hands out the system probe.
TCapsLockProbe* gInstalled = nullptr;

} // namespace

TCapsLockProbe& TCapsLockProbe::Current()
{
    // A function-local static, built on first use, gives one system probe for the program, so its
    // cached atom lasts across calls.
    static TSystemCapsLockProbe system;
    return gInstalled ? *gInstalled : static_cast<TCapsLockProbe&>(system);
}

void TCapsLockProbe::Install(TCapsLockProbe* probe)
{
    gInstalled = probe;
}

TCapsLockWarning::TCapsLockWarning(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlCapsLock"));
    FLabel = new TBlinkLabel(this);
    FLabel->setObjectName(QStringLiteral("hlblCapsLock"));
    FLabel->SetHtml(
        QStringLiteral("<P align=\"center\"><FONT color=\"#FFFF00\"><b><blink>WARNUNG</blink></b><br>"
                       "Caps Lock aktiv</FONT></P>"));
    FLabel->setAutoFillBackground(true);
    QPalette palette = FLabel->palette();
    palette.setColor(QPalette::Window, QColor(0xC0, 0x00, 0x00));
    palette.setColor(QPalette::WindowText, QColor(0xFF, 0xFF, 0x00));
    FLabel->setPalette(palette);
    QSizePolicy policy = FLabel->sizePolicy();
    // The layout keeps the label's space while it is hidden, so the dialog does not shift each
    // time Caps Lock is toggled.
    policy.setRetainSizeWhenHidden(true);
    FLabel->setSizePolicy(policy);
    FLabel->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FLabel);

    FTimer.setParent(this);
    FTimer.setObjectName(QStringLiteral("tmrCapsLock"));
    FTimer.setInterval(kPollIntervalMs);
    connect(&FTimer, &QTimer::timeout, this, &TCapsLockWarning::Poll);
}

void TCapsLockWarning::Poll()
{
    // Visibility follows the probe's answer on every call; nothing is remembered between polls.
    FLabel->setVisible(TCapsLockProbe::Current().CapsLockOn());
}

void TCapsLockWarning::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Asking once before the timer starts shows the right state at once, instead of after the
    // first 500 ms.
    Poll();
    FTimer.start();
}

void TCapsLockWarning::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // No polling goes on while the warning is hidden; showEvent starts it again.
    FTimer.stop();
}

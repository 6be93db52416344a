// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/ui/GlobalHotKeys.h"

#include "integration/HotKeys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <X11/Xlib.h>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

// CapsLock and NumLock change the reported state: each grab is repeated with them.
constexpr uint16_t kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// Shift, Control and Mod1 are the modifiers a combination may hold; masking a key press with them
// drops CapsLock and NumLock before comparing.
constexpr uint16_t kComboMasks = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

QNativeInterface::QX11Application* X11()
{
    // Null without an application or when Qt does not run on X11.
    return qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

// Under XWayland a grab sees the X programs only: the keys would work in some windows and not in others.
bool WaylandSession()
{
    return qgetenv("XDG_SESSION_TYPE") == "wayland" || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Root window of the first screen in the connection's setup; 0 when the setup lists none.
xcb_window_t ScreenRoot(xcb_connection_t* connection)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    return screen ? screen->root : 0;
}

} // namespace

TGlobalHotKeys::TGlobalHotKeys()
{
    // The filter is installed only where grabs can work; elsewhere key presses are never looked
    // at.
    if (Available())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

TGlobalHotKeys::~TGlobalHotKeys()
{
    // Releases the grabs before the filter is removed.
    Unregister();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TGlobalHotKeys::Available()
{
    // Needs Qt's xcb platform with a live connection, and even then no Wayland session.
    if (QGuiApplication::platformName() != QStringLiteral("xcb") || !X11() || !X11()->connection())
        return false;
    return !WaylandSession();
}

QString TGlobalHotKeys::Note()
{
    if (Available())
        return QStringLiteral("Tastenkombination in das Feld drücken; Rücktaste leert es. Buchstaben und Ziffern "
                              "brauchen Strg oder Alt. Die Kürzel gelten nach \"Speichere Einstellungen\".");
    if (WaylandSession())
        return QStringLiteral("Systemweite Tastaturkürzel sind unter Wayland nicht verfügbar");
    return QStringLiteral("Systemweite Tastaturkürzel gibt es nur auf einem X11-Bildschirm.");
}

int TGlobalHotKeys::Register(const std::array<int, 4>& stored)
{
    // Old grabs go first, so a changed combination no longer reacts.
    Unregister();
    if (!Available())
        return 0;
    xcb_connection_t* connection = X11()->connection();
    Display* display = X11()->display();
    const xcb_window_t root = ScreenRoot(connection);
    int grabbed = 0;
    for (int i = 0; i < 4; ++i) {
        HotKeys::TX11Combination combination;
        // Slots ToX11 cannot convert, such as 0 for none, are skipped.
        if (!HotKeys::ToX11(stored[size_t(i)], &combination))
            continue;
        // A keysym on no key of the current keyboard map gives keycode 0 and is skipped.
        const KeyCode keyCode = display ? XKeysymToKeycode(display, combination.KeySym) : 0;
        if (keyCode == 0)
            continue;
        bool ok = true;
        // Four grabs per combination, one per state of CapsLock and NumLock; xcb_request_check
        // waits for the server's answer to each.
        for (uint16_t lock : kLockMasks) {
            const xcb_void_cookie_t cookie =
                xcb_grab_key_checked(connection, 1, root, uint16_t(combination.Modifiers) | lock, keyCode,
                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            // Another program holds the key: an error reply, never a fatal X error.
            if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
                std::free(error);
                ok = false;
            }
        }
        // The combination is recorded even after a failed grab, so Unregister releases the grabs
        // that did succeed, but only fully grabbed ones are counted. Numbers run 1 to 4 for slots
        // 0 to 3.
        FGrabs.push_back({i + 1, uint8_t(keyCode), uint16_t(combination.Modifiers)});
        if (ok)
            ++grabbed;
    }
    // Sends requests still queued to the X server.
    xcb_flush(connection);
    return grabbed;
}

void TGlobalHotKeys::Unregister()
{
    if (FGrabs.empty())
        return;
    QNativeInterface::QX11Application* x11 = X11();
    if (x11 && x11->connection()) {
        xcb_connection_t* connection = x11->connection();
        const xcb_window_t root = ScreenRoot(connection);
        for (const TGrab& grab : FGrabs)
            for (uint16_t lock : kLockMasks)
                xcb_ungrab_key(connection, grab.KeyCode, root, grab.Modifiers | lock);
        xcb_flush(connection);
    }
    // The list is emptied even when no connection remains to release the grabs.
    FGrabs.clear();
}

bool TGlobalHotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (FGrabs.empty() || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks events sent through SendEvent; masking it lets those key presses match as
    // well.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    // Example: a stored Control|Mod1 combination pressed with NumLock on reports
    // Control|Mod1|Mod2; the mask leaves Control|Mod1, which matches.
    const uint16_t modifiers = press->state & kComboMasks;
    for (const TGrab& grab : FGrabs) {
        if (grab.KeyCode != press->detail || grab.Modifiers != modifiers)
            continue;
        // The action may open dialogs and pump events: it runs once the event is handled.
        const int number = grab.Number;
        // The timer's context is this object, so the call is dropped when the hot keys are
        // destroyed first.
        QTimer::singleShot(0, this, [this, number] {
            if (pressed)
                pressed(number);
        });
        // Returning true keeps the key press from reaching Qt's own handling.
        return true;
    }
    return false;
}

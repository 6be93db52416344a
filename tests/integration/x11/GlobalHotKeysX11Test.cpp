// SPDX-License-Identifier: GPL-3.0-or-later
// The system-wide hot keys on a real X server (Xvfb, started by ctest): key presses made with XTest
// reach the grab, also with NumLock on; a combination another client holds is skipped quietly.
#include "integration/ui/GlobalHotKeys.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>
#include <vector>
// Last: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

Display* OwnDisplay()
{
    return qApp->nativeInterface<QNativeInterface::QX11Application>()->display();
}

void Pump(int msecs)
{
    QDeadlineTimer deadline(msecs);
    while (!deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Presses the keys in order and releases them in reverse, as a user would, from a client of its own.
void Press(Display* display, std::initializer_list<KeySym> keys)
{
    for (KeySym key : keys)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, 0);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, *it), False, 0);
    XSync(display, False);
}

bool WaitForCount(const std::vector<int>& numbers, size_t count)
{
    QDeadlineTimer deadline(5000);
    while (numbers.size() < count && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return numbers.size() >= count;
}

} // namespace

TEST(GlobalHotKeysX11, PressedCombinationRunsAlsoWithNumLock)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb with QT_QPA_PLATFORM=xcb";
    ASSERT_TRUE(TGlobalHotKeys::Available());
    Display* typist = XOpenDisplay(nullptr);
    ASSERT_NE(typist, nullptr);

    TGlobalHotKeys keys;
    std::vector<int> numbers;
    keys.pressed = [&numbers](int number) { numbers.push_back(number); };
    // Ctrl+Alt+P as hot key 2; Ctrl+Alt+F-keys switch consoles in Xvfb's keymap and never arrive.
    EXPECT_EQ(keys.Register({0, 0xC050, 0, 0}), 1);
    Pump(100);

    Press(typist, {XK_Control_L, XK_Alt_L, XK_p});
    ASSERT_TRUE(WaitForCount(numbers, 1));
    EXPECT_EQ(numbers[0], 2);

    Press(typist, {XK_Num_Lock});
    Press(typist, {XK_Control_L, XK_Alt_L, XK_p});
    EXPECT_TRUE(WaitForCount(numbers, 2)) << "not seen with NumLock on";
    Press(typist, {XK_Num_Lock});

    // Without Alt it is no hot key.
    Press(typist, {XK_Control_L, XK_p});
    Pump(300);
    EXPECT_EQ(numbers.size(), 2u);

    keys.Unregister();
    Press(typist, {XK_Control_L, XK_Alt_L, XK_p});
    Pump(300);
    EXPECT_EQ(numbers.size(), 2u) << "still grabbed after Unregister";
    XCloseDisplay(typist);
}

TEST(GlobalHotKeysX11, CombinationHeldElsewhereIsSkippedQuietly)
{
    ASSERT_TRUE(TGlobalHotKeys::Available());
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const KeyCode q = XKeysymToKeycode(other, XK_q);
    XGrabKey(other, q, ControlMask | Mod1Mask, DefaultRootWindow(other), True, GrabModeAsync, GrabModeAsync);
    XSync(other, False);

    TGlobalHotKeys keys;
    EXPECT_EQ(keys.Register({0xC051, 0xC050, 0, 0}), 1); // Ctrl+Alt+Q is taken, Ctrl+Alt+P is free
    Pump(100);
    EXPECT_NE(OwnDisplay(), nullptr);
    XCloseDisplay(other);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// The four system-wide hot keys on X11: each combination is grabbed on the root window, also with
// NumLock and CapsLock on, and its key presses are read from the window's event stream. A combination
// held by another program is skipped without an error. Nothing happens on Wayland, where a grab would only
// see the X programs.
class TGlobalHotKeys : public QObject, public QAbstractNativeEventFilter
{
public:
    TGlobalHotKeys();
    ~TGlobalHotKeys() override;

    // An X display of the window's own and no Wayland session.
    static bool Available();
    // What the page "Tastaturkürzel" says about them here.
    static QString Note();
    // Releases the old grabs, then grabs the stored combinations (0 = none). Returns how many were grabbed.
    int Register(const std::array<int, 4>& stored);
    void Unregister();

    // A hot key was pressed: its number 1 to 4. Runs after the event, never inside X's event handling.
    std::function<void(int number)> pressed;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct TGrab
    {
        int Number;
        uint8_t KeyCode;
        uint16_t Modifiers;
    };
    std::vector<TGrab> FGrabs;
};

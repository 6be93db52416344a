// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <Qt>
#include <array>

// The system-wide hot keys as the settings keep them: a virtual-key code in the low byte, 0x2000 Shift,
// 0x4000 Ctrl, 0x8000 Alt; 0 = none. One table turns them into X11 key symbols and back from Qt keys.
namespace HotKeys {

constexpr int kShift = 0x2000, kCtrl = 0x4000, kAlt = 0x8000;
// The X11 modifier masks (ShiftMask, ControlMask, Mod1Mask).
constexpr unsigned kX11Shift = 1u << 0, kX11Control = 1u << 2, kX11Alt = 1u << 3;

struct TX11Combination
{
    unsigned KeySym = 0;
    unsigned Modifiers = 0;
};

// False for 0, for a key without an X11 counterpart and for a letter, digit or space without Ctrl or
// Alt: a grab of it would swallow typing in every program.
bool ToX11(int stored, TX11Combination* combination);
// The stored value of a Qt key with its modifiers; 0 when the key has no stored form or may not be a hot key.
int FromQtKey(int qtKey, Qt::KeyboardModifiers modifiers);
// "Strg+Alt+F5"; empty for 0.
QString Text(int stored);
// The action of a hot key: numbers 2 to 4 their own choice, any other number the first.
int ActionOfHotKey(const std::array<int, 4>& actions, int number);

} // namespace HotKeys

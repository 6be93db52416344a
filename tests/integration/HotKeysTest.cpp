// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/HotKeys.h"

#include "PrintTo.h"

#include <gtest/gtest.h>

// Each row pairs a stored value with three expectations: whether ToX11 accepts it, the X11 key
// symbol and modifier mask it must give, and the label Text returns. A rejected value still gets a
// label, and the label is empty where the value names no key.
TEST(HotKeys, StoredValuesBecomeX11Combinations)
{
    const struct
    {
        int stored;
        bool valid;
        unsigned keySym, modifiers;
        const char* text;
    } cases[] = {
        {0xC074, true, 0xffc2, HotKeys::kX11Control | HotKeys::kX11Alt, "Strg+Alt+F5"},
        {0x4050, true, 'p', HotKeys::kX11Control, "Strg+P"},
        {0xA031, true, '1', HotKeys::kX11Shift | HotKeys::kX11Alt, "Umschalt+Alt+1"},
        {0x0078, true, 0xffc6, 0, "F9"},
        {0x4065, true, 0xffb5, HotKeys::kX11Control, "Strg+Num 5"},
        {0x402E, true, 0xffff, HotKeys::kX11Control, "Strg+Entf"},
        {0x2050, false, 0, 0, "Umschalt+P"}, // would swallow typed capitals
        {0x0020, false, 0, 0, "Leertaste"},
        {0x4007, false, 0, 0, ""}, // no such key
        {0, false, 0, 0, ""},
    };
    for (const auto& c : cases) {
        HotKeys::TX11Combination combination;
        // KeySym and Modifiers are only compared for accepted values, so nothing is checked in the
        // combination after a refusal.
        EXPECT_EQ(HotKeys::ToX11(c.stored, &combination), c.valid) << std::hex << c.stored;
        if (c.valid) {
            EXPECT_EQ(combination.KeySym, c.keySym) << std::hex << c.stored;
            EXPECT_EQ(combination.Modifiers, c.modifiers) << std::hex << c.stored;
        }
        EXPECT_EQ(HotKeys::Text(c.stored), QString::fromUtf8(c.text)) << std::hex << c.stored;
    }
}

TEST(HotKeys, QtKeysGiveStoredValues)
{
    // This is the reverse of the table above: Ctrl+Alt+F5 gives 0xC074, the value ToX11 turns back
    // into Control and Alt with key symbol 0xffc2.
    EXPECT_EQ(HotKeys::FromQtKey(Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier), 0xC074);
    EXPECT_EQ(HotKeys::FromQtKey(Qt::Key_P, Qt::ControlModifier | Qt::AltModifier), 0xC050);
    EXPECT_EQ(HotKeys::FromQtKey(Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier), 0x4065);
    // A key with no modifier, or a modifier key on its own, gives 0, which the table treats as no
    // hot key.
    EXPECT_EQ(HotKeys::FromQtKey(Qt::Key_P, Qt::NoModifier), 0);
    EXPECT_EQ(HotKeys::FromQtKey(Qt::Key_Control, Qt::ControlModifier), 0);
}

TEST(HotKeys, NumbersTwoToFourHaveTheirOwnActionOthersTheFirst)
{
    const std::array<int, 4> actions{1, 2, 3, 6};
    // Hot key 4 picks actions[3], which is 6. Hot keys 0 and 7 fall back to actions[0], which is
    // 1, and hot key 1 gets that same entry.
    EXPECT_EQ(HotKeys::ActionOfHotKey(actions, 1), 1);
    EXPECT_EQ(HotKeys::ActionOfHotKey(actions, 4), 6);
    EXPECT_EQ(HotKeys::ActionOfHotKey(actions, 7), 1);
    EXPECT_EQ(HotKeys::ActionOfHotKey(actions, 0), 1);
}

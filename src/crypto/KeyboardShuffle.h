// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <array>

// One key of the on-screen keyboard as created: its three captions and where it started.
struct TShuffleInfo
{
    QString Caption;
    QString ShiftCaption;
    QString AltGrCaption;
    int InitialIndex = 0;
    int ImageIndex = -1;
};

constexpr int kKeyboardKeyCount = 58;
using TKeyboardLayout = std::array<TShuffleInfo, kKeyboardKeyCount>;

namespace KeyboardKey {
constexpr int Delete = 13, Enter = 26, LeftShift = 39, RightShift = 51, LeftCtrl = 52, Space = 53, AltGr = 54,
              RightCtrl = 55, Shuffle = 56, Cancel = 57;
}

// The German QWERTZ touch keyboard in its initial arrangement.
const TKeyboardLayout& InitialKeyboardLayout();
// True for the keys that never move: "Löschen", "Eingabe", both "Shift", both "strg", space, "Alt Gr",
// "Mischen" and "Abbruch".
bool IsFixedKey(int index);
// Rearranges the captions as they stand now under layout number (a seed); 0 restores the initial layout.
void ShuffleKeyboardLayout(TKeyboardLayout& layout, int layoutNumber);
// The layout field's text as a number: 0 when empty or not a number.
int ParseLayoutNumber(const QString& text);

// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/KeyboardShuffle.h"

#include "crypto/RuntimeRandom.h"

#include <utility>

namespace {

// Position 49 is "." and the last position whose caption is swapped away. Position 50, "-", only
// moves when it is picked as a target.
constexpr int kLastShuffled = 49;
constexpr int kLastTarget = 54;

TKeyboardLayout MakeInitialLayout()
{
    struct Key
    {
        const char16_t* normal;
        const char16_t* shift;
        const char16_t* altGr;
    };
    // Rows follow the KeyboardKey positions. Fixed keys carry the same caption on all three
    // layers, and an empty AltGr caption means the key has no third character.
    static const Key keys[kKeyboardKeyCount] = {
        {u"^", u"\u00B0", u""},
        {u"1", u"!", u""},
        {u"2", u"\"", u"\u00B2"},
        {u"3", u"\u00A7", u"\u00B3"},
        {u"4", u"$", u""},
        {u"5", u"%", u""},
        {u"6", u"&", u""},
        {u"7", u"/", u"{"},
        {u"8", u"(", u"["},
        {u"9", u")", u"]"},
        {u"0", u"=", u"}"},
        {u"\u00DF", u"?", u"\\"},
        {u"\u00B4", u"`", u""},
        {u"L\u00F6schen", u"L\u00F6schen", u"L\u00F6schen"},
        {u"q", u"Q", u"@"},
        {u"w", u"W", u""},
        {u"e", u"E", u"\u20AC"},
        {u"r", u"R", u""},
        {u"t", u"T", u""},
        {u"z", u"Z", u""},
        {u"u", u"U", u""},
        {u"i", u"I", u""},
        {u"o", u"O", u""},
        {u"p", u"P", u""},
        {u"\u00FC", u"\u00DC", u""},
        {u"+", u"*", u"~"},
        {u"Eingabe", u"Eingabe", u"Eingabe"},
        {u"a", u"A", u""},
        {u"s", u"S", u""},
        {u"d", u"D", u""},
        {u"f", u"F", u""},
        {u"g", u"G", u""},
        {u"h", u"H", u""},
        {u"j", u"J", u""},
        {u"k", u"K", u""},
        {u"l", u"L", u""},
        {u"\u00F6", u"\u00D6", u""},
        {u"\u00E4", u"\u00C4", u""},
        {u"#", u"'", u""},
        {u"Shift", u"Shift", u"Shift"},
        {u"<", u">", u"|"},
        {u"y", u"Y", u""},
        {u"x", u"X", u""},
        {u"c", u"C", u""},
        {u"v", u"V", u""},
        {u"b", u"B", u""},
        {u"n", u"N", u""},
        {u"m", u"M", u"\u00B5"},
        {u",", u";", u""},
        {u".", u":", u""},
        {u"-", u"_", u""},
        {u"Shift", u"Shift", u"Shift"},
        {u"strg", u"strg", u"strg"},
        {u" ", u" ", u" "},
        {u"Alt Gr", u"Alt Gr", u"Alt Gr"},
        {u"strg", u"strg", u"strg"},
        {u"Mischen", u"Mischen", u"Mischen"},
        {u"Abbruch", u"Abbruch", u"Abbruch"},
    };
    TKeyboardLayout layout;
    for (int i = 0; i < kKeyboardKeyCount; ++i) {
        auto& info = layout[static_cast<size_t>(i)];
        info.Caption = QString::fromUtf16(keys[i].normal);
        info.ShiftCaption = QString::fromUtf16(keys[i].shift);
        info.AltGrCaption = QString::fromUtf16(keys[i].altGr);
        // InitialIndex records the starting position; ImageIndex keeps its default of -1.
        info.InitialIndex = i;
    }
    return layout;
}

} // namespace

const TKeyboardLayout& InitialKeyboardLayout()
{
    static const TKeyboardLayout layout = MakeInitialLayout();
    return layout;
}

bool IsFixedKey(int index)
{
    // index >= 51 covers all seven positions from RightShift through Cancel.
    return index == KeyboardKey::Delete || index == KeyboardKey::Enter || index == KeyboardKey::LeftShift ||
           index >= KeyboardKey::RightShift;
}

void ShuffleKeyboardLayout(TKeyboardLayout& layout, int layoutNumber)
{
    // Zero copies the initial layout over whatever was there. Any other number shuffles the layout
    // as it stands, and only captions swap, so InitialIndex and ImageIndex stay with their
    // positions.
    if (layoutNumber == 0) {
        layout = InitialKeyboardLayout();
        return;
    }
    // The number is the seed, so the same number gives the same series of swaps.
    TRuntimeRandom random(static_cast<uint32_t>(layoutNumber));
    for (int p = 0; p <= kLastShuffled; ++p) {
        if (IsFixedKey(p))
            continue;
        int r = 0;
        // r is always above p. Fixed positions (13, 26, 39 and 51 to 54 within reach) are drawn
        // again until a movable one comes up.
        do {
            r = p + 1 + static_cast<int>(random.Next(static_cast<uint32_t>(kLastTarget - p)));
        } while (IsFixedKey(r));
        auto& a = layout[static_cast<size_t>(p)];
        auto& b = layout[static_cast<size_t>(r)];
        std::swap(a.Caption, b.Caption);
        std::swap(a.ShiftCaption, b.ShiftCaption);
        std::swap(a.AltGrCaption, b.AltGrCaption);
    }
}

int ParseLayoutNumber(const QString& text)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    // "  42 " gives 42 and "abc" gives 0. A negative value such as "-5" passes through, is not 0,
    // and so shuffles.
    return ok ? number : 0;
}

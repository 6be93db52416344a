// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/HotKeys.h"

#include <QStringList>

namespace HotKeys {
namespace {

// One key in the three codings converted here: the virtual key kept in stored codes, the X11
// keysym and the Qt key, plus its German display name.
struct TKey
{
    int VirtualKey;
    unsigned KeySym;
    int QtKey;
    const char* Name;
};

// Keys beyond letters, digits and function keys.
constexpr TKey kKeys[] = {
    {0x08, 0xff08, Qt::Key_Backspace, "Rücktaste"}, {0x09, 0xff09, Qt::Key_Tab, "Tab"},
    {0x0D, 0xff0d, Qt::Key_Return, "Eingabe"},      {0x13, 0xff13, Qt::Key_Pause, "Pause"},
    {0x20, 0x0020, Qt::Key_Space, "Leertaste"},     {0x21, 0xff55, Qt::Key_PageUp, "Bild auf"},
    {0x22, 0xff56, Qt::Key_PageDown, "Bild ab"},    {0x23, 0xff57, Qt::Key_End, "Ende"},
    {0x24, 0xff50, Qt::Key_Home, "Pos1"},           {0x25, 0xff51, Qt::Key_Left, "Links"},
    {0x26, 0xff52, Qt::Key_Up, "Oben"},             {0x27, 0xff53, Qt::Key_Right, "Rechts"},
    {0x28, 0xff54, Qt::Key_Down, "Unten"},          {0x2D, 0xff63, Qt::Key_Insert, "Einfg"},
    {0x2E, 0xffff, Qt::Key_Delete, "Entf"},
};

// Tries the ranges first, then kKeys; any other key fails, so ToX11 and Text refuse it. Examples:
// 'C' gives keysym 'c' and name "C"; 0x74 gives 0xffbe + 4 = 0xffc2 and "F5"; 0x63 gives 0xffb3
// and "Num 3".
bool Lookup(int virtualKey, unsigned* keySym, QString* name)
{
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z')) {
        // X11 names letters by their small form.
        *keySym = virtualKey >= 'A' ? unsigned(virtualKey - 'A' + 'a') : unsigned(virtualKey);
        *name = QString(QChar(virtualKey));
        return true;
    }
    if (virtualKey >= 0x60 && virtualKey <= 0x69) { // number pad
        *keySym = 0xffb0 + unsigned(virtualKey - 0x60);
        *name = QStringLiteral("Num %1").arg(virtualKey - 0x60);
        return true;
    }
    if (virtualKey >= 0x70 && virtualKey <= 0x87) { // F1 to F24
        *keySym = 0xffbe + unsigned(virtualKey - 0x70);
        *name = QStringLiteral("F%1").arg(virtualKey - 0x70 + 1);
        return true;
    }
    for (const TKey& key : kKeys) {
        if (key.VirtualKey == virtualKey) {
            *keySym = key.KeySym;
            *name = QString::fromUtf8(key.Name);
            return true;
        }
    }
    return false;
}

// Keys that enter a character: space, digits, letters and number-pad digits; as a hot key they
// need Ctrl or Alt.
bool TypesText(int virtualKey)
{
    return virtualKey == 0x20 || (virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z') ||
           (virtualKey >= 0x60 && virtualKey <= 0x69);
}

} // namespace

// The low byte of stored is the virtual key; kShift, kCtrl and kAlt are tested as separate flags.
// Zero, negative and unknown codes fail, and so does a key that types text with only Shift, since
// Shift+A would just enter "A".
bool ToX11(int stored, TX11Combination* combination)
{
    const int virtualKey = stored & 0xff;
    unsigned keySym = 0;
    QString name;
    if (stored <= 0 || !Lookup(virtualKey, &keySym, &name))
        return false;
    if (TypesText(virtualKey) && !(stored & (kCtrl | kAlt)))
        return false;
    combination->KeySym = keySym;
    combination->Modifiers = ((stored & kShift) ? kX11Shift : 0u) | ((stored & kCtrl) ? kX11Control : 0u) |
                             ((stored & kAlt) ? kX11Alt : 0u);
    return true;
}

// Builds the stored code from a Qt key press and keeps it only when ToX11 accepts it: plain A or
// Shift+5 give 0, while Ctrl+A gives 'A' with kCtrl set.
int FromQtKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    int virtualKey = 0;
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        virtualKey = qtKey; // Qt's codes of digits and letters are the virtual keys
    else if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        virtualKey = 0x70 + (qtKey - Qt::Key_F1);
    else
        for (const TKey& key : kKeys)
            if (key.QtKey == qtKey)
                virtualKey = key.VirtualKey;
    if (virtualKey == 0)
        return 0;
    // Qt reports number-pad digits as ordinary digits with KeypadModifier; moving them to
    // 0x60..0x69 keeps Ctrl+Num 3 apart from Ctrl+3.
    if (modifiers & Qt::KeypadModifier && virtualKey >= '0' && virtualKey <= '9')
        virtualKey = 0x60 + (virtualKey - '0');
    const int stored = virtualKey | ((modifiers & Qt::ShiftModifier) ? kShift : 0) |
                       ((modifiers & Qt::ControlModifier) ? kCtrl : 0) | ((modifiers & Qt::AltModifier) ? kAlt : 0);
    TX11Combination combination;
    return ToX11(stored, &combination) ? stored : 0;
}

// Modifiers come first in the fixed order Strg, Umschalt, Alt, joined by "+": Ctrl+Shift+F5 gives
// "Strg+Umschalt+F5". Codes Lookup rejects give an empty text.
QString Text(int stored)
{
    unsigned keySym = 0;
    QString name;
    if (stored <= 0 || !Lookup(stored & 0xff, &keySym, &name))
        return {};
    QStringList parts;
    if (stored & kCtrl)
        parts << QStringLiteral("Strg");
    if (stored & kShift)
        parts << QStringLiteral("Umschalt");
    if (stored & kAlt)
        parts << QStringLiteral("Alt");
    parts << name;
    return parts.join(QLatin1Char('+'));
}

// Numbers 2 to 4 pick actions[1] to actions[3]; 1 and any other number, out-of-range ones
// included, fall back to actions[0].
int ActionOfHotKey(const std::array<int, 4>& actions, int number)
{
    return number >= 2 && number <= 4 ? actions[size_t(number - 1)] : actions[0];
}

} // namespace HotKeys

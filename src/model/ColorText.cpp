// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ColorText.h"

namespace ColorText {

namespace {
// One entry of the name table: the name written to the account file, and the colour in the
// 0x00BBGGRR layout.
struct NamedColor
{
    const char* name;
    uint32_t value;
};

// Both directions search front to back, so the first entry with a matching name or value wins.
// clNone and clDefault carry values above 0xFFFFFF.
constexpr NamedColor kNames[] = {
    {"clBlack", 0x000000},    {"clMaroon", 0x000080},     {"clGreen", 0x008000},    {"clOlive", 0x008080},
    {"clNavy", 0x800000},     {"clPurple", 0x800080},     {"clTeal", 0x808000},     {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},   {"clRed", 0x0000FF},        {"clLime", 0x00FF00},     {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},     {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},     {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF},    {"clMedGray", 0xA4A0A0},
    {"clNone", 0x1FFFFFFF},   {"clDefault", 0x20000000},
};
} // namespace

QString ColorToText(uint32_t color)
{
    // Checked before the table because kProgramLime has no entry there. Reading the result back
    // with TextToColor gives kStandardLime, while TrayColor gives kProgramLime again.
    if (color == kProgramLime)
        return QStringLiteral("clLime");
    for (const NamedColor& named : kNames) {
        if (named.value == color)
            return QString::fromLatin1(named.name);
    }
    // No name matched: for example, 0x1234 gives "$00001234", with the hex digits padded to eight
    // and upper-cased.
    return QLatin1Char('$') + QString::number(color, 16).rightJustified(8, QLatin1Char('0')).toUpper();
}

bool TextToColor(const QString& text, uint32_t* color)
{
    const QString trimmed = text.trimmed();
    for (const NamedColor& named : kNames) {
        if (trimmed.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0) {
            *color = named.value;
            return true;
        }
    }
    bool ok = false;
    qlonglong value = 0;
    // Without a "$" or "0x" prefix the text is read as decimal, so "255" gives 0xFF.
    if (trimmed.startsWith(QLatin1Char('$')))
        value = trimmed.mid(1).toLongLong(&ok, 16);
    else if (trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = trimmed.mid(2).toLongLong(&ok, 16);
    else
        value = trimmed.toLongLong(&ok, 10);
    // Negative values down to INT32_MIN are accepted and wrap in the cast, so "-1" gives
    // 0xFFFFFFFF.
    if (!ok || value < INT32_MIN || value > UINT32_MAX)
        return false;
    *color = static_cast<uint32_t>(value);
    return true;
}

uint32_t TrayColor(const QString& text, uint32_t fallback)
{
    // Only the name "clLime" (case and outer blanks ignored) maps to the program's lime;
    // "$0000FF00" still reads as the standard lime.
    if (text.trimmed().compare(QLatin1String("clLime"), Qt::CaseInsensitive) == 0)
        return kProgramLime;
    uint32_t color = 0;
    return TextToColor(text, &color) ? color : fallback;
}

uint32_t EditorColor(const QString& text, uint32_t fallback)
{
    uint32_t color = 0;
    return TextToColor(text, &color) ? color : fallback;
}

} // namespace ColorText

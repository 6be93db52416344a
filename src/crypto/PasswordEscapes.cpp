// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/PasswordEscapes.h"

#include "crypto/BurnString.h"
#include "crypto/LazyOpenssl.h"

#include <QList>

namespace {

// Gives the value 0 to 15 of one hexadecimal digit, or -1 for any other character, which the
// escape decoder reads as no escape.
int HexValue(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f')
        return static_cast<int>(c - U'a' + 10);
    if (c >= U'A' && c <= U'F')
        return static_cast<int>(c - U'A' + 10);
    return -1;
}

// Encodes one code point as 1 to 4 UTF-8 bytes chosen by its range; for example U+00E4 gives C3
// A4.
void AppendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out.append(static_cast<char>(c));
    } else if (c < 0x800) {
        out.append(static_cast<char>(0xC0 | (c >> 6)));
        out.append(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(static_cast<char>(0xE0 | (c >> 12)));
        out.append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | (c >> 18)));
        out.append(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace

QByteArray DecodePasswordEscapes(const QString& typed)
{
    // Characters, not UTF-16 units or bytes: "among the last two characters" counts what was typed.
    QList<uint> chars = typed.toUcs4();
    const qsizetype n = chars.size();
    QByteArray out;
    // Reserves three bytes per UTF-16 unit, which covers the UTF-8 length of every character.
    out.reserve(typed.size() * 3);
    // Set to false by the first "$" not followed by two hex digits; from then on "$xx" stays
    // literal text, so "$4x$41" comes out as "$4x$41" while "$41" alone gives "A".
    bool hexAllowed = true;
    bool undecoded = false;
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<char32_t>(chars[i]);
        if (c != U'$') {
            AppendUtf8(out, c);
            continue;
        }
        // "$$" is checked before the end-of-text test, so "ab$$" still decodes to "ab$".
        if (i + 1 < n && chars[i + 1] == '$') {
            out.append('$');
            ++i;
            continue;
        }
        // A single "$" with fewer than two characters after it, as in "ab$4", stops decoding; the
        // whole typed text is then returned as UTF-8.
        if (i + 2 >= n) {
            undecoded = true;
            break;
        }
        const int high = HexValue(static_cast<char32_t>(chars[i + 1]));
        const int low = HexValue(static_cast<char32_t>(chars[i + 2]));
        if (hexAllowed && high >= 0 && low >= 0) {
            out.append(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            hexAllowed = false;
            out.append('$');
            AppendUtf8(out, static_cast<char32_t>(chars[i + 1]));
            ++i;
        }
    }
    // Wipes the UCS-4 copy of the typed text.
    if (!chars.isEmpty())
        OPENSSL_cleanse(chars.data(), static_cast<size_t>(chars.size()) * sizeof(uint));
    if (undecoded) {
        // Wipes the partly decoded bytes before they are replaced by the plain UTF-8 of the text.
        BurnString(out);
        return typed.toUtf8();
    }
    return out;
}

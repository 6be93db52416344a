// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// Mail text is nearly all ASCII; these loops handle it sixteen units at a time in a form the compiler turns
// into vector instructions, and leave the first other unit to the caller. Also the one decimal writer of
// the hot paths (Qt's number formatting costs more than the rest of writing a count).
namespace AsciiRuns {

constexpr qsizetype kBlock = 16;

namespace Detail {
template <bool Lower> inline char Byte(char16_t u)
{
    if constexpr (Lower)
        return static_cast<char>(static_cast<unsigned>(u - u'A') < 26u ? u + 32 : u);
    else
        return static_cast<char>(u);
}

template <bool Lower> inline qsizetype CopyLeading(const char16_t* in, qsizetype size, char* out)
{
    qsizetype i = 0;
    for (; i + kBlock <= size; i += kBlock) {
        char16_t any = 0;
        for (qsizetype k = 0; k < kBlock; ++k)
            any |= in[i + k];
        if (any >= 0x80)
            break;
        for (qsizetype k = 0; k < kBlock; ++k)
            out[i + k] = Byte<Lower>(in[i + k]);
    }
    for (; i < size && in[i] < 0x80; ++i)
        out[i] = Byte<Lower>(in[i]);
    return i;
}
} // namespace Detail

// Copies the leading ASCII units of in[0, size) to out as bytes; returns how many were copied.
inline qsizetype CopyLeading(const char16_t* in, qsizetype size, char* out)
{
    return Detail::CopyLeading<false>(in, size, out);
}

// The same with A-Z written as a-z.
inline qsizetype LowerLeading(const char16_t* in, qsizetype size, char* out)
{
    return Detail::CopyLeading<true>(in, size, out);
}

// Writes the decimal digits of value (with "-" when negative) so that they end just before end; returns
// where they begin. Room for 20 characters is enough for any value.
inline char* DecimalBefore(qint64 value, char* end)
{
    char* p = end;
    quint64 magnitude = value < 0 ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--p = '-';
    return p;
}

// Whether all bytes of data[0, size) are ASCII.
inline bool IsAscii(const char* data, qsizetype size)
{
    unsigned char any = 0;
    for (qsizetype i = 0; i < size; ++i)
        any |= static_cast<unsigned char>(data[i]);
    return any < 0x80;
}

} // namespace AsciiRuns

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// Mail text is nearly all ASCII; these loops handle it sixteen units at a time in a form the compiler turns
// into vector instructions, and leave the first other unit to the caller.
namespace AsciiRuns {

constexpr qsizetype kBlock = 16;

// Copies the leading ASCII units of in[0, size) to out as bytes; returns how many were copied.
inline qsizetype CopyLeading(const char16_t* in, qsizetype size, char* out)
{
    qsizetype i = 0;
    for (; i + kBlock <= size; i += kBlock) {
        char16_t any = 0;
        for (qsizetype k = 0; k < kBlock; ++k)
            any |= in[i + k];
        if (any >= 0x80)
            break;
        for (qsizetype k = 0; k < kBlock; ++k)
            out[i + k] = static_cast<char>(in[i + k]);
    }
    for (; i < size && in[i] < 0x80; ++i)
        out[i] = static_cast<char>(in[i]);
    return i;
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

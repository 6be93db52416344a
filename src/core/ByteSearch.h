// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ByteSearch {

// True when needle[0, m) occurs in hay[0, n); an empty needle occurs everywhere. The signatures are
// searched in every message this way: sixteen positions at a time, each with the needle's first and last
// byte (libc's memmem compares byte by byte), and only those candidates compared whole.
inline bool Contains(const char* hay, std::size_t n, const char* needle, std::size_t m)
{
    if (m == 0)
        return true;
    if (m > n)
        return false;
    if (m == 1)
        return std::memchr(hay, needle[0], n) != nullptr;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[m - 1]);
    for (; i + m - 1 + 16 <= n; i += 16) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + m - 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
        for (; mask != 0; mask &= mask - 1) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
            if (std::memcmp(hay + at + 1, needle + 1, m - 2) == 0)
                return true;
        }
    }
#endif
    for (; i + m <= n; ++i) {
        if (hay[i] == needle[0] && std::memcmp(hay + i + 1, needle + 1, m - 1) == 0)
            return true;
    }
    return false;
}

} // namespace ByteSearch

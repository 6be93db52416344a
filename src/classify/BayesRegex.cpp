// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/BayesRegex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {
// Mail text is outside input; nested quantifiers must not be able to stall the interface.
constexpr uint32_t kMatchLimit = 1000000;
constexpr uint32_t kDepthLimit = 10000;
// The counter stops at 65: on the 65th search it passes 64, so the JIT compile is tried exactly
// once and the counter never grows after that.
constexpr int kSearchesBeforeJit = 64;
} // namespace

TBayesRegex::TBayesRegex(const char* pattern, bool anchored)
{
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                      PCRE2_CASELESS | PCRE2_DOTALL | PCRE2_UTF | (anchored ? PCRE2_ANCHORED : 0u),
                      &errorCode, &errorOffset, nullptr);
    // If the pattern does not compile, FCode stays null. IsValid then reports false and Search
    // returns false. The match data and context are never made, and the PCRE2 free calls in the
    // destructor accept the null pointers.
    if (!code)
        return;
    FCode = code;
    // One match-data block, sized for this pattern's groups, is shared by every Search on this
    // object instead of being allocated for each call.
    FMatchData = pcre2_match_data_create_from_pattern(code, nullptr);
    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context, kMatchLimit);
    pcre2_set_depth_limit(context, kDepthLimit);
    FMatchContext = context;
}

TBayesRegex::~TBayesRegex()
{
    // The free calls go in the reverse order of creation.
    pcre2_match_context_free(static_cast<pcre2_match_context*>(FMatchContext));
    pcre2_match_data_free(static_cast<pcre2_match_data*>(FMatchData));
    pcre2_code_free(static_cast<pcre2_code*>(FCode));
}

bool TBayesRegex::Search(const char* subject, size_t size, size_t offset, size_t* begin, size_t* end) const
{
    // An offset past the end is treated as no match rather than passed to PCRE2.
    if (!FCode || offset > size)
        return false;
    // Without JIT (unavailable, or failed) the interpreter goes on.
    if (FSearches <= kSearchesBeforeJit && ++FSearches > kSearchesBeforeJit)
        pcre2_jit_compile(static_cast<pcre2_code*>(FCode), PCRE2_JIT_COMPLETE);
    auto* data = static_cast<pcre2_match_data*>(FMatchData);
    // PCRE2_NO_UTF_CHECK skips validation, so the subject must already be valid UTF-8. Hitting the
    // match or depth limit gives a negative code, which is reported as no match just like a real
    // miss.
    const int rc =
        pcre2_match(static_cast<pcre2_code*>(FCode), reinterpret_cast<PCRE2_SPTR>(subject), size, offset,
                    PCRE2_NO_UTF_CHECK, data, static_cast<pcre2_match_context*>(FMatchContext));
    if (rc < 0)
        return false;
    // Only pair 0 is read: the byte bounds of the whole match, with capture groups ignored.
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
    if (begin)
        *begin = vector[0];
    if (end)
        *end = vector[1];
    return true;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/PatternScan.h"

// This must come before pcre2.h so the header selects the 8-bit code unit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <memory>
#include <pcre2.h>

namespace {

// One deleter type serves three PCRE2 object kinds. Overload resolution picks the matching free
// function from the pointer type.
struct TFree
{
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

} // namespace

namespace PatternScan {

bool FindAll(const QByteArray& text, const char* pattern, bool caseless, QList<TMatch>* found)
{
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    std::unique_ptr<pcre2_code, TFree> code(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                      caseless ? PCRE2_CASELESS : 0, &errorCode, &errorOffset, nullptr));
    // The compile error code and offset are not passed on; the caller only gets false.
    if (!code)
        return false;
    std::unique_ptr<pcre2_match_context, TFree> context(pcre2_match_context_create(nullptr));
    // Match data created from the pattern holds one offset pair for the whole match and one for
    // each capture group.
    std::unique_ptr<pcre2_match_data, TFree> data(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    if (!context || !data)
        return false;
    // The limits apply to each pcre2_match call, so every match gets its own budget.
    pcre2_set_match_limit(context.get(), kMatchLimit);
    pcre2_set_depth_limit(context.get(), kDepthLimit);
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.constData());
    const auto length = static_cast<PCRE2_SIZE>(text.size());
    PCRE2_SIZE start = 0;
    // Allowing start == length lets an empty match at the very end be found. For example, "x*" on
    // "ab" matches empty at 0, 1 and 2, then start becomes 3 and the loop ends.
    while (start <= length && found->size() < kMaxMatches) {
        const int rc = pcre2_match(code.get(), subject, length, start, 0, data.get(), context.get());
        if (rc == PCRE2_ERROR_NOMATCH)
            return true;
        // Any negative code other than no-match, such as a hit limit, ends the scan. The matches
        // already found stay in found.
        if (rc < 0)
            return false;
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
        TMatch match;
        match.Whole =
            text.mid(static_cast<qsizetype>(ovector[0]), static_cast<qsizetype>(ovector[1] - ovector[0]));
        // The pair count comes from the pattern, so Groups always has one entry per group, even
        // for groups that did not take part.
        const uint32_t pairs = pcre2_get_ovector_count(data.get());
        for (uint32_t i = 1; i < pairs; ++i) {
            const PCRE2_SIZE from = ovector[2 * i];
            const PCRE2_SIZE to = ovector[2 * i + 1];
            match.Groups.append(from == PCRE2_UNSET ? QByteArray()
                                                    : text.mid(static_cast<qsizetype>(from),
                                                               static_cast<qsizetype>(to - from)));
        }
        found->append(match);
        // An empty match moves on by one byte, so the scan always ends.
        start = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
    }
    return true;
}

} // namespace PatternScan

// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/RegexCache.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <QByteArray>
#include <QHash>
#include <memory>
#include <pcre2.h>

namespace {

constexpr int kCacheLimit = 512;
constexpr int kSearchesBeforeJit = 16;

struct TCodeDeleter
{
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct TContextDeleter
{
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct TMatchDataDeleter
{
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

using TCode = std::shared_ptr<pcre2_code>; // null: the pattern does not compile

TCode Compile(const QString& pattern)
{
    if (pattern.size() > RegexCache::kMaxPatternLength)
        return {};
    const QByteArray utf8 = pattern.toUtf8();
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8.constData()), static_cast<PCRE2_SIZE>(utf8.size()),
                      PCRE2_CASELESS | PCRE2_DOTALL | PCRE2_UTF, &errorCode, &errorOffset, nullptr);
    if (!code)
        return {};
    return TCode(code, TCodeDeleter());
}

struct TEntry
{
    TCode Code;
    int Searches = 0;
};

// The entry is valid until the next call.
TEntry& CachedEntry(const QString& pattern)
{
    thread_local QHash<QString, TEntry> cache;
    const auto it = cache.find(pattern);
    if (it != cache.end())
        return *it;
    if (cache.size() >= kCacheLimit)
        cache.clear();
    return *cache.insert(pattern, TEntry{Compile(pattern)});
}

pcre2_match_context* LimitedContext()
{
    thread_local std::unique_ptr<pcre2_match_context, TContextDeleter> context;
    if (!context) {
        context.reset(pcre2_match_context_create(nullptr));
        pcre2_set_match_limit(context.get(), RegexCache::kMatchLimit);
        pcre2_set_depth_limit(context.get(), RegexCache::kDepthLimit);
    }
    return context.get();
}

} // namespace

namespace RegexCache {

bool Matches(const QString& text, const QString& pattern)
{
    TEntry& entry = CachedEntry(pattern);
    const TCode code = entry.Code;
    if (!code)
        return false;
    // Machine code speeds up a rule used on many messages a lot, but costs more than a one-message run
    // gains; the limits below hold for it as well.
    if (entry.Searches <= kSearchesBeforeJit && ++entry.Searches > kSearchesBeforeJit)
        pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
    std::unique_ptr<pcre2_match_data, TMatchDataDeleter> data(
        pcre2_match_data_create_from_pattern(code.get(), nullptr));
    if (!data)
        return false;
    // Qt writes every lone surrogate as "?", so the subject is valid UTF-8 and PCRE2 need not check it
    // again (a pass over the whole text for every rule).
    const QByteArray subject = text.toUtf8();
    const int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(subject.constData()),
                               static_cast<PCRE2_SIZE>(subject.size()), 0, PCRE2_NO_UTF_CHECK, data.get(),
                               LimitedContext());
    // Negative results are "no match" and every error, the exceeded limits among them.
    return rc >= 0;
}

bool IsValid(const QString& pattern)
{
    return CachedEntry(pattern).Code != nullptr;
}

} // namespace RegexCache

// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/RegexCache.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <QByteArray>
#include <QHash>
#include <memory>
#include <pcre2.h>

namespace {

constexpr int kCacheLimit = 512;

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
    // Speeds up the rule stage a lot; the limits below hold for compiled code as well.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    return TCode(code, TCodeDeleter());
}

TCode CachedCode(const QString& pattern)
{
    thread_local QHash<QString, TCode> cache;
    const auto it = cache.constFind(pattern);
    if (it != cache.constEnd())
        return *it;
    if (cache.size() >= kCacheLimit)
        cache.clear();
    TCode code = Compile(pattern);
    cache.insert(pattern, code);
    return code;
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
    const TCode code = CachedCode(pattern);
    if (!code)
        return false;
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
    return CachedCode(pattern) != nullptr;
}

} // namespace RegexCache

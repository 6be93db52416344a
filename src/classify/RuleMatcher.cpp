// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/RuleMatcher.h"

#include "classify/FilterRule.h"
#include "classify/RegexCache.h"
#include "classify/WildcardExpression.h"
#include "core/AsciiRuns.h"
#include "core/ByteSearch.h"
#include "core/TextCodec.h"
#include "platform/PortablePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cstring>

namespace {
constexpr int kKeywordCacheLimit = 256;
constexpr int kNeedleCacheLimit = 1024;

bool Contains(const QString& text, const QString& pattern)
{
    return !pattern.isEmpty() && text.contains(pattern, Qt::CaseInsensitive);
}

// Every rule and signature pattern is asked whether it names a keyword file, for every message. Only a
// text starting with "/" (or ":", Qt's resources) can be an absolute path here; the others are told
// without Qt's path parsing.
bool MayBeAbsolutePath(const QString& path)
{
    return (path.startsWith(u'/') || path.startsWith(u':')) && QDir::isAbsolutePath(path);
}

bool IsExistingFile(const QString& path)
{
    if (!MayBeAbsolutePath(path))
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.dir().exists();
}
} // namespace

bool MatchPattern(const QString& text, int comparison, const QString& pattern, int nearWindow)
{
    switch (comparison) {
    case RuleCompare::Contains:
        return Contains(text, pattern);
    case RuleCompare::Equals:
        return text.compare(pattern, Qt::CaseInsensitive) == 0;
    case RuleCompare::IsEmpty:
        return text.isEmpty();
    case RuleCompare::NotContains:
        return !Contains(text, pattern);
    case RuleCompare::Expression:
        return MatchWildcardExpression(text, pattern, nearWindow);
    case RuleCompare::Regex:
        return RegexCache::Matches(text, pattern);
    default:
        return false;
    }
}

namespace {
// Simple case folding per code point: what Qt's case-insensitive search compares. It keeps every
// character's length in UTF-16, so positions in the folded text are those of the original.
QString FoldCase(const QString& text, bool* loneSurrogate = nullptr)
{
    QString folded(text.size(), Qt::Uninitialized);
    const auto* in = reinterpret_cast<const char16_t*>(text.utf16());
    char16_t* out = reinterpret_cast<char16_t*>(folded.data());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = in[i];
        if (unit < 0x80) {
            out[i] = (unit >= 'A' && unit <= 'Z') ? char16_t(unit + 32) : unit;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(in[i + 1])) {
            const char32_t fold = QChar::toCaseFolded(QChar::surrogateToUcs4(unit, in[i + 1]));
            if (QChar::requiresSurrogates(fold)) {
                out[i] = QChar::highSurrogate(fold);
                out[i + 1] = QChar::lowSurrogate(fold);
            } else {
                out[i] = unit;
                out[i + 1] = in[i + 1];
            }
            ++i;
        } else {
            if (QChar::isSurrogate(unit) && loneSurrogate)
                *loneSurrogate = true;
            const char32_t fold = QChar::toCaseFolded(char32_t(unit));
            out[i] = QChar::requiresSurrogates(fold) ? unit : char16_t(fold);
        }
    }
    return folded;
}
} // namespace

TFoldedText::TFoldedText(const QString& text)
{
    // Folded straight into UTF-8, where a byte match of whole characters is a character match. A lone
    // surrogate has no UTF-8 form, so such a text is searched as it is.
    const auto* in = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    FUtf8.resize(size * 3); // the longest encoding of one UTF-16 unit
    char* out = FUtf8.data();
    qsizetype n = 0;
    const auto put = [&](char32_t c) {
        if (c < 0x80) {
            out[n++] = static_cast<char>(c);
        } else if (c < 0x800) {
            out[n++] = static_cast<char>(0xC0 | (c >> 6));
            out[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out[n++] = static_cast<char>(0xE0 | (c >> 12));
            out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out[n++] = static_cast<char>(0xF0 | (c >> 18));
            out[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    for (qsizetype i = 0; i < size; ++i) {
        // Runs of ASCII (nearly all of a message) go a block at a time; in[i] is then another unit.
        const qsizetype ascii = AsciiRuns::LowerLeading(in + i, size - i, out + n);
        i += ascii;
        n += ascii;
        if (i >= size)
            break;
        const char16_t unit = in[i];
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(in[i + 1])) {
            const char32_t c = QChar::surrogateToUcs4(unit, in[i + 1]);
            const char32_t fold = QChar::toCaseFolded(c);
            put(QChar::requiresSurrogates(fold) ? fold : c); // the same rule as FoldCase
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            FUtf8.clear();
            FFolded = FoldCase(text);
            FUseUtf8 = false;
            return;
        } else {
            const char32_t fold = QChar::toCaseFolded(char32_t(unit));
            put(QChar::requiresSurrogates(fold) ? unit : fold);
        }
    }
    FUtf8.truncate(n);
    FUseUtf8 = true;
}

bool TFoldedText::Contains(const QString& pattern) const
{
    if (pattern.isEmpty())
        return false;
    // The same few signatures are searched in every message: each is folded once.
    struct TNeedle
    {
        QString Folded;
        QByteArray Utf8; // empty when the pattern holds a lone surrogate
    };
    thread_local QHash<QString, TNeedle> needles;
    auto it = needles.constFind(pattern);
    if (it == needles.constEnd()) {
        if (needles.size() >= kNeedleCacheLimit)
            needles.clear();
        bool lone = false;
        TNeedle needle{FoldCase(pattern, &lone), {}};
        if (!lone)
            needle.Utf8 = needle.Folded.toUtf8();
        it = needles.insert(pattern, needle);
    }
    if (!FUseUtf8 || it->Utf8.isEmpty())
        return FFolded.contains(it->Folded, Qt::CaseSensitive);
    return ByteSearch::Contains(FUtf8.constData(), static_cast<size_t>(FUtf8.size()), it->Utf8.constData(),
                                static_cast<size_t>(it->Utf8.size()));
}

bool MatchContainsRule(const TFoldedText& text, const QString& patternText, const TRuleMatchOptions& options)
{
    const QString file = KeywordFile::Resolve(patternText, options.PortableProgramDir);
    if (file.isEmpty())
        return text.Contains(patternText);
    QStringList lines;
    if (!KeywordFile::Lines(file, &lines))
        return false;
    for (const QString& line : lines) {
        if (text.Contains(line))
            return true;
    }
    return false;
}

bool MatchRule(const QString& text, int comparison, const QString& patternText,
               const TRuleMatchOptions& options)
{
    const QString file = KeywordFile::Resolve(patternText, options.PortableProgramDir);
    if (file.isEmpty())
        return MatchPattern(text, comparison, patternText, options.NearWindow);
    QStringList lines;
    if (!KeywordFile::Lines(file, &lines))
        return false;
    for (const QString& line : lines) {
        if (MatchPattern(text, comparison, line, options.NearWindow))
            return true;
    }
    return false;
}

namespace KeywordFile {

QString Resolve(const QString& patternText, const QString& portableProgramDir)
{
    if (IsExistingFile(patternText))
        return patternText;
    if (!portableProgramDir.isEmpty() && MayBeAbsolutePath(patternText)) {
        const QString adjusted = AdjustPortablePath(patternText, portableProgramDir);
        if (adjusted != patternText && IsExistingFile(adjusted))
            return adjusted;
    }
    return {};
}

bool Lines(const QString& path, QStringList* lines)
{
    // The file is read on every test, so a change is seen at once even within one clock tick; only the
    // decoding is kept for unchanged content.
    struct TEntry
    {
        QByteArray content;
        QStringList lines;
    };
    thread_local QHash<QString, TEntry> cache;

    QFile file(path);
    if (file.size() > kMaxFileSize || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.read(kMaxFileSize + 1);
    if (content.size() > kMaxFileSize || file.error() != QFileDevice::NoError)
        return false;
    const auto it = cache.constFind(path);
    if (it != cache.constEnd() && it->content == content) {
        *lines = it->lines;
        return true;
    }
    *lines = TextCodec::DecodeFileLines(content);
    if (cache.size() >= kKeywordCacheLimit)
        cache.clear();
    cache.insert(path, TEntry{content, *lines});
    return true;
}

} // namespace KeywordFile

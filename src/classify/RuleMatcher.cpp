// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/RuleMatcher.h"

#include "classify/FilterRule.h"
#include "classify/RegexCache.h"
#include "classify/WildcardExpression.h"
#include "core/TextCodec.h"
#include "platform/PortablePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {
constexpr int kKeywordCacheLimit = 256;

bool Contains(const QString& text, const QString& pattern)
{
    return !pattern.isEmpty() && text.contains(pattern, Qt::CaseInsensitive);
}

bool IsExistingFile(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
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
QString FoldCase(const QString& text)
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
            const char32_t fold = QChar::toCaseFolded(char32_t(unit));
            out[i] = QChar::requiresSurrogates(fold) ? unit : char16_t(fold);
        }
    }
    return folded;
}
} // namespace

TFoldedText::TFoldedText(const QString& text) : FFolded(FoldCase(text)) {}

bool TFoldedText::Contains(const QString& pattern) const
{
    return !pattern.isEmpty() && FFolded.contains(FoldCase(pattern), Qt::CaseSensitive);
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
    if (!portableProgramDir.isEmpty() && QDir::isAbsolutePath(patternText)) {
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

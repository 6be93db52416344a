// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The comparisons of a rule. Comparison numbers and names: classify/FilterRule.h.
struct TRuleMatchOptions
{
    int NearWindow = 80; // NEAR distance of the expression comparison, from the rule's area
    // Set in the portable copy: a keyword-file path that does not exist is tried once more on the mount
    // of the program folder.
    QString PortableProgramDir;
};

// A text searched by many "enthält" patterns (the signatures): folded once, as the case-insensitive
// comparison folds each character, so that each pattern is a plain search in it. Contains gives what
// MatchPattern's "enthält" gives for the original text.
class TFoldedText
{
public:
    explicit TFoldedText(const QString& text);
    bool Contains(const QString& pattern) const;

private:
    QString FFolded;
    QByteArray FUtf8; // the folded text in UTF-8, searched byte for byte
    bool FUseUtf8 = false;
};

// A rule of the comparison "enthält" over a folded text, keyword files included (see MatchRule).
bool MatchContainsRule(const TFoldedText& text, const QString& patternText,
                       const TRuleMatchOptions& options = {});

// One pattern against one text. An empty pattern is never contained; "ist leer" ignores the pattern;
// an expression that does not parse and a regular expression that does not compile never match; an
// unknown comparison never matches.
bool MatchPattern(const QString& text, int comparison, const QString& pattern, int nearWindow = 80);

// A rule's pattern text against one text: when patternText names an existing keyword file, each of its
// lines is a pattern and the first line whose comparison holds decides (an empty file never matches);
// otherwise patternText itself is the pattern.
bool MatchRule(const QString& text, int comparison, const QString& patternText,
               const TRuleMatchOptions& options = {});

namespace KeywordFile {
constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;
// The keyword file patternText names, or empty when it names none (not an absolute path of an existing
// file). Applies the portable repair when programDir is given.
QString Resolve(const QString& patternText, const QString& portableProgramDir = {});
// The file's lines, as they stand (CR LF or LF; lines that are not UTF-8 read as Windows-1252), read anew
// on every call. False when unreadable or too large.
bool Lines(const QString& path, QStringList* lines);
} // namespace KeywordFile

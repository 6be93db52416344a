// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Regular expressions of the rule comparison "entspricht regulärem Ausdruck" and of other pattern tests:
// Perl-compatible, caseless, "." also matches line breaks, "^" and "$" only at the ends of the text,
// Unicode characters never split. Each distinct pattern is compiled once and kept. A pattern that does not
// compile never matches; a match that would backtrack beyond the limits counts as no match.
namespace RegexCache {

constexpr int kMaxPatternLength = 4096;
constexpr quint32 kMatchLimit = 1'000'000;
constexpr quint32 kDepthLimit = 10'000;

// True when the pattern finds a match anywhere in text.
bool Matches(const QString& text, const QString& pattern);
// True when the pattern compiles (for the rule editor).
bool IsValid(const QString& pattern);

} // namespace RegexCache

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

// Every match of a Perl-compatible pattern in a byte text (no UTF-8 check: address books and preference
// files of other programs may hold anything). The match and depth limits hold for each match; a match
// that exceeds them ends the scan, and what was found so far is kept.
namespace PatternScan {

constexpr quint32 kMatchLimit = 1'000'000;
constexpr quint32 kDepthLimit = 10'000;
constexpr int kMaxMatches = 1'000'000;

struct TMatch
{
    QByteArray Whole;
    QList<QByteArray> Groups; // numbered groups 1..n; an unset group is empty
};

// False when the pattern does not compile or a match ran into a limit (found holds the matches before it).
bool FindAll(const QByteArray& text, const char* pattern, bool caseless, QList<TMatch>* found);

} // namespace PatternScan

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <cstddef>

// A regular expression of the content filter, compiled once and reused for every search. Options:
// case-insensitive (a pattern may switch it off), dot matches line breaks, no multi-line anchors, UTF-8
// subjects (so a character such as "Ö" in a class is one character and a match never splits one). A search
// that runs into the match limit counts as no match.
class TBayesRegex
{
public:
    // anchored: a match must start at the offset given to Search.
    explicit TBayesRegex(const char* pattern, bool anchored = false);
    ~TBayesRegex();
    TBayesRegex(const TBayesRegex&) = delete;
    TBayesRegex& operator=(const TBayesRegex&) = delete;

    bool IsValid() const { return FCode != nullptr; }
    // Searches subject (valid UTF-8) from byte offset; on a match sets [*begin, *end).
    bool Search(const char* subject, size_t size, size_t offset, size_t* begin = nullptr,
                size_t* end = nullptr) const;

private:
    void* FCode = nullptr;
    // Compiled to machine code only once it is used often: a one-message run would spend more on
    // compiling than the searches save.
    mutable int FSearches = 0;
    void* FMatchData = nullptr;
    void* FMatchContext = nullptr;
};

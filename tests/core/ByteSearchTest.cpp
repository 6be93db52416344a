// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ByteSearch.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {
bool Reference(const std::string& hay, const std::string& needle)
{
    return hay.find(needle) != std::string::npos;
}

// Passes pointers with explicit lengths, so the NUL bytes in the "NUL bytes inside" row count as
// part of the text and the needle instead of ending them.
bool Search(const std::string& hay, const std::string& needle)
{
    return ByteSearch::Contains(hay.data(), hay.size(), needle.data(), needle.size());
}
} // namespace

// Each row is judged against std::string::find rather than a fixed answer. The empty needle
// therefore follows find's rule: it is found at position 0, so the expected result is true even in
// a non-empty text.
TEST(ByteSearch, FindsWhatStringFindFinds)
{
    const struct
    {
        const char* name;
        std::string hay;
        std::string needle;
    } rows[] = {
        {"empty needle", "abc", ""},
        {"empty text", "", "a"},
        {"needle longer than the text", "ab", "abc"},
        {"one byte", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxy", "y"},
        {"at the very start", "viagra and more text after it, long enough for a block", "viagra"},
        {"at the very end, after a block", std::string(40, 'x') + "casino", "casino"},
        {"first and last byte match, middle does not", std::string(33, 'a') + "abba" + std::string(20, 'a'),
         "abca"},
        {"needle as long as the text", "exactly this", "exactly this"},
        {"bytes above 0x7F",
         std::string(20, ' ') +
             "gr\xC3\xBC\xC3\x9F"
             "e" +
             std::string(20, ' '),
         "\xC3\xBC\xC3\x9F"},
        {"the match crosses a block boundary", std::string(14, '.') + "boundary" + std::string(30, '.'),
         "boundary"},
        {"NUL bytes inside", std::string("a\0b\0c", 5) + std::string(30, '-') + std::string("x\0y", 3),
         std::string("x\0y", 3)},
    };
    // The row name goes into the failure message, so a failing edge case is named rather than
    // shown only as a mismatched bool.
    for (const auto& row : rows)
        EXPECT_EQ(Search(row.hay, row.needle), Reference(row.hay, row.needle)) << row.name;
}

// Texts of a three-letter alphabet make matches, near misses and candidates at every offset common.
TEST(ByteSearch, AgreesWithStringFindOnRandomTexts)
{
    // A fixed seed makes all 20000 rounds repeat exactly on every run, so a mismatch printed below
    // can be reproduced.
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> letter(0, 2);
    const auto text = [&](std::size_t size) {
        std::string s(size, 'a');
        for (char& c : s)
            c = static_cast<char>('a' + letter(random));
        return s;
    };
    int found = 0;
    for (int round = 0; round < 20000; ++round) {
        // Texts are 0 to 79 bytes long, empty included, while needles are 1 to 12 bytes long and
        // never empty. Needles longer than the text therefore also occur.
        const std::string hay = text(static_cast<std::size_t>(random() % 80));
        const std::string needle = text(1 + static_cast<std::size_t>(random() % 12));
        const bool expected = Reference(hay, needle);
        // ASSERT stops at the first disagreement and prints the text and needle that caused it.
        ASSERT_EQ(Search(hay, needle), expected) << hay << " / " << needle;
        found += expected;
    }
    // These bounds make sure the random mix produces both hits and misses. If nearly all rounds
    // agreed on a single outcome, the comparison would exercise only one path of the search.
    EXPECT_GT(found, 2000);
    EXPECT_LT(found, 18000);
}

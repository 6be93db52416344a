// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// Memory for a large table that is read at every start (the learned table: megabytes of small entries).
// Every 4 KiB page touched for the first time costs a page fault; in 2 MiB pages, where the kernel offers
// them, a table of that size costs two or three.
namespace LargeBlock {
constexpr std::size_t kHugePage = std::size_t(2) << 20;

struct TBlock
{
    char* Data = nullptr; // nullptr when the memory could not be had
    std::size_t Size = 0; // at least what was asked for, in whole huge pages
};

TBlock Allocate(std::size_t atLeast);
void Free(const TBlock& block);
} // namespace LargeBlock

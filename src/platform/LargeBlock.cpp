// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LargeBlock.h"

#include <cstdint>
#include <sys/mman.h>

namespace LargeBlock {

TBlock Allocate(std::size_t atLeast)
{
    TBlock block;
    const std::size_t size = (atLeast + kHugePage - 1) / kHugePage * kHugePage;
    // One huge page more than needed, so the block can start on a huge-page boundary.
    const std::size_t mapped = size + kHugePage;
    void* mapping = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return block;
    auto* const first = static_cast<char*>(mapping);
    const auto start = (reinterpret_cast<std::uintptr_t>(first) + kHugePage - 1) & ~(kHugePage - 1);
    block.Data = reinterpret_cast<char*>(start);
    block.Size = size;
    // The parts before and after the aligned block go back at once.
    if (block.Data > first)
        munmap(first, static_cast<std::size_t>(block.Data - first));
    char* const end = block.Data + size;
    if (first + mapped > end)
        munmap(end, static_cast<std::size_t>(first + mapped - end));
    // Only a hint: without transparent huge pages the block is ordinary memory.
    madvise(block.Data, size, MADV_HUGEPAGE);
    return block;
}

void Free(const TBlock& block)
{
    if (block.Data)
        munmap(block.Data, block.Size);
}

} // namespace LargeBlock

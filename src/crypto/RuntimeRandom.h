// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The linear congruential generator of the original runtime: seed := seed * 134775813 + 1 (mod 2^32);
// a draw from 0..range-1 is the high 32 bits of seed * range. Layouts and pool shuffles depend on it.
class TRuntimeRandom
{
public:
    explicit TRuntimeRandom(uint32_t seed = 0) : FSeed(seed) {}
    void SetSeed(uint32_t seed) { FSeed = seed; }
    uint32_t Seed() const { return FSeed; }
    uint32_t Next(uint32_t range)
    {
        FSeed = FSeed * 134775813u + 1u;
        return static_cast<uint32_t>((static_cast<uint64_t>(FSeed) * range) >> 32);
    }

private:
    uint32_t FSeed;
};

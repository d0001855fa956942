// The noise the effect unit's benchmarks feed their buses from; the buses are
// the effect tests' own (unit_buses).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "tests/chipsim/effects/unit_buses.h"

inline std::vector<int32_t> bench_noise(std::mt19937& gen, int32_t peak, size_t count)
{
    std::uniform_int_distribution<int32_t> noise(-peak, peak);
    std::vector<int32_t> out(count);
    for (int32_t& v : out)
        v = noise(gen);
    return out;
}

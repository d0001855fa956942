// What the engine fuzzers share: the input read byte by byte (zeros once it
// runs out) and the mix buses of one render block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "chipsim/core/mix_buses.h"

namespace engine_fuzz {

struct reader {
    const uint8_t* p;
    size_t n;
    bool empty() const { return n == 0; }
    uint8_t byte()
    {
        if (n == 0) {
            return 0;
        }
        --n;
        return *p++;
    }
    uint32_t word() { return byte() | (static_cast<uint32_t>(byte()) << 8); }
};

// The 13 buses, each of one render block, kept for the whole run.
inline mix_bus* buses()
{
    static std::vector<int32_t> storage(mix_bus_count * mix_bus_samples);
    static mix_bus b[mix_bus_count];
    for (int i = 0; i < mix_bus_count; ++i) {
        b[i] = storage.data() + i * mix_bus_samples;
    }
    return b;
}

} // namespace engine_fuzz

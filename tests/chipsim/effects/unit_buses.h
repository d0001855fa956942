// A set of 13 caller buses and an effect unit to render them, for the effect
// unit's tests.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "chipsim/effects/effect_unit.h"

struct unit_buses {
    std::array<std::vector<int32_t>, mix_bus_count> data;
    mix_bus ptr[mix_bus_count];

    explicit unit_buses(uint32_t n)
    {
        for (int b = 0; b < mix_bus_count; ++b) {
            data[b].assign(n, 0);
            ptr[b] = data[b].data();
        }
    }
    unit_buses(const unit_buses&) = delete;
    unit_buses& operator=(const unit_buses&) = delete;

    // Copies samples into a bus (its storage stays where ptr points).
    void set(int bus, const std::vector<int32_t>& samples)
    {
        std::copy_n(samples.begin(), std::min(samples.size(), data[bus].size()), data[bus].begin());
    }
};

inline std::unique_ptr<effect_unit> make_unit(int32_t rate)
{
    auto unit = std::make_unique<effect_unit>();
    effect_unit_init(*unit, rate);
    return unit;
}

// Samples per render block of the chip at an output rate (about 1 ms).
inline uint32_t block_size(int32_t rate) { return static_cast<uint32_t>(rate + 999) / 1000; }

// Renders count samples in chip-sized blocks. Each block's buses are filled by
// fill(buses, first sample index, length); the output buses listed are collected.
template <typename Fill>
std::array<std::vector<int32_t>, mix_bus_count> render_blocks(effect_unit& unit, uint32_t count, int multi, Fill fill)
{
    std::array<std::vector<int32_t>, mix_bus_count> out;
    const uint32_t block = block_size(unit.rate);
    for (uint32_t pos = 0; pos < count; pos += block) {
        const uint32_t n = std::min(block, count - pos);
        unit_buses buses(n);
        fill(buses, pos, n);
        effect_unit_render(unit, n, buses.ptr, multi);
        for (int b = 0; b < mix_bus_count; ++b)
            out[b].insert(out[b].end(), buses.data[b].begin(), buses.data[b].end());
    }
    return out;
}

// The 13 mix buses every engine renders into. Each holds one render block (at most
// 48 samples at 48 kHz; room for 1024) of int32 samples at the 16-bit scale and is
// cleared at the start of every block.
#pragma once

#include <cstdint>

using mix_bus = int32_t*;

inline constexpr int mix_bus_count = 13;
inline constexpr int mix_bus_samples = 1024;

enum mix_bus_index : int {
    bus_main_left = 0,
    bus_main_right = 1,
    bus_send_a = 2,        // mono effect send
    bus_send_b_left = 3,   // stereo effect send
    bus_send_b_right = 4,
    bus_direct_0 = 5,      // direct outputs 0 to 3: bus_direct_0 + port
    bus_direct_1 = 6,
    bus_direct_2 = 7,
    bus_direct_3 = 8,
    bus_tone_left = 9,     // written only by the tone generator
    bus_tone_right = 10,
    bus_alt_left = 11,     // alternative pair
    bus_alt_right = 12,
};

// Every engine's per-block render takes the block length and the array of the
// 13 buses: void render_xxx(uint32_t n, mix_bus* buses).

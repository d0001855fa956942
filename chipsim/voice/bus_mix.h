// Adding a voice's block into the mix buses, shared by the voice engines: panned
// into a pair of buses, or plain into one, with 32-bit bus additions that wrap
// instead of overflowing (so the order in which voices are added changes nothing).
#pragma once

#include <cstdint>

inline void bus_add(int32_t& bus, int64_t x)
{
    bus = static_cast<int32_t>(static_cast<uint32_t>(bus) + static_cast<uint32_t>(x));
}

// Panned pair: bus_l += (x x left) >> sh, bus_r += (x x right) >> sh, for c
// samples. The products are formed in 64 bits wherever they could leave 32.
void mix_panned(const int32_t* __restrict x, const int32_t* __restrict left,
                const int32_t* __restrict right, uint32_t sh, int32_t* __restrict bus_l,
                int32_t* __restrict bus_r, uint32_t c);

// bus += x << shift, for c samples.
void mix_plain(const int32_t* __restrict x, uint32_t shift, int32_t* __restrict bus, uint32_t c);

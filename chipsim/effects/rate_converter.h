// The polyphase rate converter between the output rate and the 48 kHz rate of
// the effect networks. It carries the 13 mix buses up to 48 kHz through input
// rings and the processed output buses back down through output rings. At
// 48000 Hz (and after construction) it has unit steps and no taps and is not used.
#pragma once

#include <cstdint>

#include "chipsim/core/mix_buses.h"

inline constexpr uint32_t rate_conv_ring_size = 2496;
inline constexpr int rate_conv_output_rings = 8;
// Tap counts rounded up to whole groups of four for the side-by-side filters.
inline constexpr int rate_conv_lane_group = 4;
inline constexpr int rate_conv_up_lanes_max = 320 * 16;
inline constexpr int rate_conv_down_lanes_max = 147 * 32;

// The buses that come back down, in output ring order.
inline constexpr int rate_conv_output_buses[rate_conv_output_rings] = {
    bus_main_left, bus_main_right, bus_direct_0, bus_direct_1,
    bus_direct_2,  bus_direct_3,   bus_alt_left, bus_alt_right};

struct rate_converter {
    int32_t rate;
    int32_t up_step, up_modulus;     // L, M
    int32_t down_step, down_modulus; // S, R
    int32_t up_taps, down_taps;
    const int32_t* up_table;   // [M][up_taps]
    const int32_t* down_table; // [R][down_taps]
    int32_t count_remainder;

    // The tables again for filters that take four taps side by side: per phase
    // the taps padded with zeros to a multiple of four and reversed, so that
    // they line up with a window read oldest first; each coefficient in the low
    // half of a 32-bit lane, the high half 0.
    int32_t up_padded_taps, down_padded_taps;
    int32_t up_lanes[rate_conv_up_lanes_max];
    int32_t down_lanes[rate_conv_down_lanes_max];

    // Each ring is stored twice over (entry k also at k + ring size), so that a
    // filter window never wraps; the visible ring is 2496 entries as ever.
    int32_t in_ring[mix_bus_count][2 * rate_conv_ring_size];
    uint32_t in_write;
    uint32_t up_read;
    int32_t up_phase;
    // Trailing zero samples per input ring: lets silent buses skip the filter
    // without changing a result. Trailing samples within 16 bits: lets a
    // window of them take the side-by-side filter, whose products are exact
    // only for those.
    uint32_t in_zero_run[mix_bus_count];
    uint32_t in_narrow_run[mix_bus_count];

    int32_t out_ring[rate_conv_output_rings][2 * rate_conv_ring_size];
    uint32_t out_write;
    uint32_t down_read;
    int32_t down_phase;
    uint32_t out_zero_run[rate_conv_output_rings];
    uint32_t out_narrow_run[rate_conv_output_rings];
};

// Construction: rate 48000, unit steps, no taps, rings and positions zero.
void rate_converter_init(rate_converter& rc);
// Selects the tables and steps of the rate; any rate without tables gets unit
// steps and no taps. Rings and positions are reset.
void rate_converter_setup(rate_converter& rc, int32_t rate);
// Zeroes rings, positions, phases and the count remainder; keeps the set-up.
void rate_converter_reset(rate_converter& rc);
// The number of 48 kHz samples for n output samples; the remainder carries.
uint32_t rate_converter_count48(rate_converter& rc, uint32_t n);
// Writes n samples of each of the 13 buses into its input ring (0 for a missing
// bus, and for all when buses is null).
void rate_converter_push_in(rate_converter& rc, uint32_t n, const mix_bus* buses);
// Interpolates m samples at 48 kHz into the 13 buses of out (missing ones skipped).
void rate_converter_up(rate_converter& rc, uint32_t m, const mix_bus* out);
// Writes m samples of buses 0 and 1, and with multi also 5 to 8, 11 and 12,
// into the output rings (0 for a missing bus).
void rate_converter_push_out(rate_converter& rc, uint32_t m, const mix_bus* buses, int multi);
// Decimates n output-rate samples into buses 0 and 1 of out, and with multi also
// 5 to 8, 11 and 12, overwriting them (missing ones skipped).
void rate_converter_down(rate_converter& rc, uint32_t n, const mix_bus* out, int multi);

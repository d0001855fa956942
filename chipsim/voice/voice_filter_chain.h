// The signal half of a voice filter sample: the two integrators driven by the
// input, the resonance feedback R and the cutoff coefficient C (both Q13). Written
// once for the single filter and for filters run side by side, in 32-bit
// arithmetic only, so that a loop over many filters becomes vector code, yet equal
// bit for bit to the same chain with every product formed in 64 bits.
#pragma once

#include <algorithm>
#include <cstdint>

inline constexpr int32_t voice_filter_sample_min = -8388608;
inline constexpr int32_t voice_filter_sample_max = 8388607;

// Clamps to the signed 24-bit range of the integrators.
inline int32_t voice_filter_sat(int32_t v)
{
    return std::min(std::max(v, voice_filter_sample_min), voice_filter_sample_max);
}

// (a x b) >> 13 of the full product (arithmetic shift) for a within the 24-bit
// range and 0 <= b < 2^15. With a = 2^13 h + l (h = a >> 13, 0 <= l < 2^13) the
// product is 2^13 h b + l b, so the shift is h b + ((l b) >> 13), and neither part
// leaves 32 bits.
inline int32_t voice_filter_mul_q13(int32_t a, int32_t b)
{
    return (a >> 13) * b + (((a & 0x1FFF) * b) >> 13);
}

// One sample: u = sat(x + band R), h = sat(u + low), band = sat(band - h C),
// low = sat(low + band C) with the new band; answers low. band and low stay within
// the 24-bit range, R and C within 0 to 2^15. An input beyond +-2^28 saturates u
// exactly as it would unclamped (the feedback term is below 2^25), so clamping it
// first keeps the sum within 32 bits.
inline int32_t voice_filter_chain_step(int32_t& band, int32_t& low, int32_t r, int32_t c, int32_t x)
{
    constexpr int32_t input_limit = 1 << 28;
    x = std::min(std::max(x, -input_limit), input_limit);
    const int32_t u = voice_filter_sat(x + voice_filter_mul_q13(band, r));
    const int32_t h = voice_filter_sat(u + low);
    band = voice_filter_sat(band - voice_filter_mul_q13(h, c));
    low = voice_filter_sat(low + voice_filter_mul_q13(band, c));
    return low;
}

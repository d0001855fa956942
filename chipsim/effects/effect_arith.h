// The fixed-point arithmetic of the effect networks. Samples run at 24-bit
// scale in int32; every product is a signed 64-bit product shifted
// arithmetically and truncated to 32 bits. Sums are formed in 64 bits and
// truncated once with wrap32, which wraps exactly as 32-bit sums would, so host
// values that overflow never meet signed overflow.
#pragma once

#include <algorithm>
#include <cstdint>

namespace effect_math {

// The 32-bit value of a 64-bit sum (two's complement wrap).
inline int32_t wrap32(int64_t x) { return static_cast<int32_t>(static_cast<uint64_t>(x)); }

// a·b: (a x b) >> 15, truncated to 32 bits; returned widened for the sums.
inline int64_t mul(int32_t a, int32_t b) { return wrap32((static_cast<int64_t>(a) * b) >> 15); }

// (a x b) >> 23, truncated to 32 bits.
inline int64_t q23(int32_t a, int32_t b) { return wrap32((static_cast<int64_t>(a) * b) >> 23); }

// A parameter times 256, truncated to 32 bits.
inline int64_t shl8(int32_t p) { return static_cast<int32_t>(static_cast<uint32_t>(p) << 8); }

// |x| of a 32-bit value, wrapping at the most negative one.
inline int32_t abs32(int32_t x) { return wrap32(x < 0 ? -static_cast<int64_t>(x) : x); }

inline int32_t wrap24(int32_t x)
{
    if (x > 0x7FFFFF)
        return wrap32(static_cast<int64_t>(x) - 0x1000000);
    if (x < -0x800000)
        return wrap32(static_cast<int64_t>(x) + 0x1000000);
    return x;
}

inline int32_t sat24(int32_t x) { return std::clamp(x, -0x800000, 0x7FFFFF); }
inline int32_t clip24(int32_t x) { return std::clamp(x, 0, 0x7FFFFF); }

} // namespace effect_math

#include "chipsim/voice/bus_mix.h"

#include "chipsim/voice/avx2_clones.h"

namespace {

// Whether every product x x gain of a panned mix fits 32 bits: the largest
// magnitude of x times a bound of the gains stays below 2^31. The bound is the
// gains or-ed together: exact while the pan holds still, at most twice the
// largest gain while it moves, and huge if a gain were negative.
bool pan_products_fit(const int32_t* x, const int32_t* left, const int32_t* right, uint32_t c)
{
    int32_t mx = 0;
    uint32_t mg = 0;
    for (uint32_t j = 0; j < c; ++j) {
        const int32_t m = x[j] ^ (x[j] >> 31); // |x|, less 1 below 0
        mx = m > mx ? m : mx;
        mg |= static_cast<uint32_t>(left[j]) | static_cast<uint32_t>(right[j]);
    }
    return (static_cast<uint64_t>(mx) + 1) * mg < (uint64_t{1} << 31);
}

// Panned pair: (x x gain) >> sh per side. Loud algorithms and the filtered kernels
// exceed 32 bits here, so the products are 64-bit; where they cannot, the same
// sums are formed in 32 bits, which the compiler turns into vector code.
CHIPSIM_AVX2_CLONES void panned(const int32_t* __restrict x, const int32_t* __restrict left,
                                const int32_t* __restrict right, uint32_t sh, int32_t* __restrict bus_l,
                                int32_t* __restrict bus_r, uint32_t c)
{
    if (pan_products_fit(x, left, right, c)) {
        for (uint32_t j = 0; j < c; ++j) {
            bus_add(bus_l[j], (x[j] * left[j]) >> sh);
            bus_add(bus_r[j], (x[j] * right[j]) >> sh);
        }
        return;
    }
    for (uint32_t j = 0; j < c; ++j) {
        bus_add(bus_l[j], (static_cast<int64_t>(x[j]) * left[j]) >> sh);
        bus_add(bus_r[j], (static_cast<int64_t>(x[j]) * right[j]) >> sh);
    }
}

CHIPSIM_AVX2_CLONES void plain(const int32_t* __restrict x, uint32_t shift, int32_t* __restrict bus, uint32_t c)
{
    for (uint32_t j = 0; j < c; ++j) {
        bus_add(bus[j], static_cast<int64_t>(x[j]) * (int64_t{1} << shift));
    }
}

} // namespace

void mix_panned(const int32_t* __restrict x, const int32_t* __restrict left, const int32_t* __restrict right,
                uint32_t sh, int32_t* __restrict bus_l, int32_t* __restrict bus_r, uint32_t c)
{
    panned(x, left, right, sh, bus_l, bus_r, c);
}

void mix_plain(const int32_t* __restrict x, uint32_t shift, int32_t* __restrict bus, uint32_t c)
{
    plain(x, shift, bus, c);
}

// Random but repeatable FM settings for the busy scenes that pin the engine's
// output: a small deterministic generator and operators drawn from it within
// ranges that sound.
#pragma once

#include <cstdint>

#include "fm_tone_bytes.h"

namespace fmtest {

// A small deterministic generator, so that the scene is the same everywhere.
struct scene_random {
    uint32_t s;
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    int in(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1)); }
    bool one_in(int n) { return next() % static_cast<uint32_t>(n) == 0; }
    uint8_t bits(uint8_t mask) { return static_cast<uint8_t>(next() & mask); }
};

// An operator that attacks fast enough to be heard, with every other field at
// random.
inline op_spec random_operator(scene_random& r)
{
    op_spec o;
    o.ar = r.in(14, 31);
    o.dr = r.one_in(3) ? 0 : r.in(2, 31);
    o.sr = r.one_in(2) ? 0 : r.in(2, 24);
    o.rr = r.in(2, 31);
    o.sl = r.in(0, 15);
    o.tl = r.in(0, 40);
    o.ksl = r.in(0, 3);
    o.mul = r.in(0, 15);
    o.dt = r.in(0, 15);
    o.wave = r.in(0, 31);
    o.fb = r.in(0, 7);
    o.ksr = r.in(0, 1);
    o.ignore_off = r.one_in(8);
    o.hold_en = r.in(0, 1);
    o.fixed = r.one_in(8);
    o.fixed_block = r.in(0, 7);
    o.fixed_fnum = r.in(0, 1023);
    o.am_en = r.in(0, 1);
    o.am_depth = r.in(0, 3);
    o.vib_en = r.in(0, 1);
    o.vib_depth = r.in(0, 3);
    return o;
}

} // namespace fmtest

// FM tone records assembled from readable operator settings: the bytes a host
// writes into sound memory. Needs nothing of the chip, so that tests of the
// engine and tests of the exported interface build their tones alike.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace fmtest {

// Readable settings of one operator, encoded into the 10-byte block.
struct op_spec {
    int ar = 31, dr = 0, sr = 0, rr = 0; // 5-bit rates (1 is not encodable)
    int sl = 0, tl = 0, ksl = 0;
    int mul = 1, dt = 0, wave = 0, fb = 0;
    int ksr = 0, ignore_off = 0, hold_en = 0;
    int fixed = 0, fixed_block = 0, fixed_fnum = 0;
    int am_en = 0, am_depth = 0, vib_en = 0, vib_depth = 0;
};

// An operator that never sounds: attack rate 0 keeps its level at 0.
inline op_spec silent_op()
{
    op_spec s;
    s.ar = 0;
    return s;
}

struct tone_spec {
    int algorithm = 0;
    int filter = 0;
    int pan = 16, octave_code = 1, lfo_rate = 0, group_pan_only = 0, pan_mode = 0;
    std::array<op_spec, 4> ops{};
    std::array<uint8_t, 16> filter_block{};
};

inline std::array<uint8_t, 10> encode_operator(const op_spec& s)
{
    auto hi = [](int r) { return static_cast<uint8_t>((r >> 1) & 15); };
    auto lo = [](int r) { return static_cast<uint8_t>(r & 1); };
    std::array<uint8_t, 10> b{};
    b[0] = static_cast<uint8_t>((hi(s.sr) << 4) | (s.ignore_off << 3) | (s.fixed << 2) |
                                (s.hold_en << 1) | s.ksr);
    b[1] = static_cast<uint8_t>((hi(s.rr) << 4) | hi(s.dr));
    b[2] = static_cast<uint8_t>((hi(s.ar) << 4) | (s.sl & 15));
    b[3] = static_cast<uint8_t>(((s.tl & 63) << 2) | (s.ksl & 3));
    b[4] = static_cast<uint8_t>(((s.am_depth & 3) << 5) | (s.am_en << 4) |
                                ((s.vib_depth & 3) << 1) | s.vib_en);
    b[5] = static_cast<uint8_t>((lo(s.ar) << 3) | (lo(s.dr) << 2) | (lo(s.sr) << 1) | lo(s.rr));
    b[6] = static_cast<uint8_t>(((s.wave & 31) << 3) | (s.fb & 7));
    b[7] = static_cast<uint8_t>(((s.fixed_block & 7) << 2) | ((s.fixed_fnum >> 8) & 3));
    b[8] = static_cast<uint8_t>(s.fixed_fnum & 0xFF);
    b[9] = static_cast<uint8_t>(((s.mul & 15) << 4) | (s.dt & 15));
    return b;
}

inline std::vector<uint8_t> encode_tone(const tone_spec& t)
{
    std::vector<uint8_t> r;
    r.push_back(static_cast<uint8_t>(((t.pan & 31) << 3) | (t.octave_code & 3)));
    r.push_back(static_cast<uint8_t>(((t.lfo_rate & 3) << 6) | (t.group_pan_only << 5) |
                                     (t.pan_mode << 4) | (t.filter << 3) | (t.algorithm & 7)));
    const int n = t.algorithm >= 2 ? 4 : 2;
    for (int i = 0; i < n; ++i) {
        auto b = encode_operator(t.ops[i]);
        r.insert(r.end(), b.begin(), b.end());
    }
    r.insert(r.end(), t.filter_block.begin(), t.filter_block.end());
    return r;
}

} // namespace fmtest

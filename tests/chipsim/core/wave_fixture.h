// Wave voices through the exported interface: tone headers assembled from
// readable settings and written into sound memory with sample data, a wave
// register set keyed through voice registers, and measurements on the output.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "chip_fixture.h"
#include "signal_measure.h"

namespace wave_test {

using namespace chip_test;

inline constexpr uint32_t header_address = 0x10000;
inline constexpr uint32_t data_address = 0x10100;

// Readable settings of a tone header.
struct tone_spec {
    int format = 1; // 0 ADPCM, 1 16-bit, 2 8-bit unsigned, 3 8-bit signed
    int noise = 0;
    int pan = 16, ks_octave = 0, lfo_rate = 0, group_pan_only = 0, pan_mode = 0, filter = 0;
    int ar = 31, dr = 0, sr = 0, rr = 0, sl = 0, tl = 0;
    int ksr = 0, ksl = 0, ignore_off = 0, release_at_sr = 0;
    int vib_on = 0, vib_scale = 0, trem_on = 0, trem_add = 0;
    int peg_on = 0, peg_ignore_off = 0, peg_hold = 0;
    std::array<int, 4> peg_rate{};
    std::array<int, 5> peg_level{};
    uint32_t start = data_address;
    uint32_t loop = 0, end = 0;
    std::array<uint8_t, 16> filter_block{};
};

inline std::vector<uint8_t> encode_header(const tone_spec& t)
{
    auto hi = [](int r) { return (r >> 1) & 15; };
    auto lo = [](int r) { return r & 1; };
    std::vector<uint8_t> h(39, 0);
    h[0] = static_cast<uint8_t>(((t.pan & 31) << 3) | (t.ks_octave & 7));
    h[1] = static_cast<uint8_t>(((t.lfo_rate & 3) << 6) | (t.group_pan_only << 5) | (t.pan_mode << 4) |
                                (t.filter << 3) | (t.noise << 2) | (t.format & 3));
    h[2] = static_cast<uint8_t>((hi(t.sr) << 4) | (t.ignore_off << 3) | (t.peg_on << 2) |
                                (t.release_at_sr << 1) | t.ksr);
    h[3] = static_cast<uint8_t>((hi(t.rr) << 4) | hi(t.dr));
    h[4] = static_cast<uint8_t>((hi(t.ar) << 4) | (t.sl & 15));
    h[5] = static_cast<uint8_t>(((t.tl & 63) << 2) | (t.ksl & 3));
    h[6] = static_cast<uint8_t>(((t.trem_add & 3) << 5) | (t.trem_on << 4) | ((t.vib_scale & 3) << 1) | t.vib_on);
    h[7] = static_cast<uint8_t>((lo(t.ar) << 3) | (lo(t.dr) << 2) | (lo(t.sr) << 1) | lo(t.rr));
    h[8] = static_cast<uint8_t>(t.start >> 9);
    h[9] = static_cast<uint8_t>((t.start >> 1) & 0xFF);
    h[10] = static_cast<uint8_t>(t.loop >> 8);
    h[11] = static_cast<uint8_t>(t.loop & 0xFF);
    h[12] = static_cast<uint8_t>(t.end >> 8);
    h[13] = static_cast<uint8_t>(t.end & 0xFF);
    std::copy(t.filter_block.begin(), t.filter_block.end(), h.begin() + 14);
    h[30] = static_cast<uint8_t>((t.peg_ignore_off << 7) | (t.peg_rate[0] & 31));
    h[31] = static_cast<uint8_t>((t.peg_hold << 7) | (t.peg_rate[1] & 31));
    h[32] = static_cast<uint8_t>(t.peg_rate[2] & 31);
    h[33] = static_cast<uint8_t>(t.peg_rate[3] & 31);
    for (int i = 0; i < 5; ++i) {
        h[34 + i] = static_cast<uint8_t>(t.peg_level[i]);
    }
    return h;
}

// 16-bit samples, low byte first.
inline std::vector<uint8_t> pcm16_bytes(const std::vector<int16_t>& s)
{
    std::vector<uint8_t> b;
    for (int16_t x : s) {
        b.push_back(static_cast<uint8_t>(x & 0xFF));
        b.push_back(static_cast<uint8_t>((x >> 8) & 0xFF));
    }
    return b;
}

inline std::vector<int16_t> sine_samples(uint32_t n, double period, double amplitude)
{
    std::vector<int16_t> s(n);
    for (uint32_t i = 0; i < n; ++i) {
        s[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * i / period)));
    }
    return s;
}

// Unity levels on the way out: master and wave engine level 31, mix voice 0 and
// group 0 at full volume, centre pan.
inline void unity_levels()
{
    write_control(24, 0x7C);
    write_control(25, 0x7C);
    write_control(27, 0x7C);
    write_voice(11, 0x40);
    write_voice(12, 0x7C);
    write_voice(114, 0x40);
    write_voice(115, 0x7C);
}

// Loads the tone at header_address on wave register set `set`, sets its pitch and
// volume, mix voice 0, and keys it on.
inline void key_tone(uint8_t set, int block, int fnum, uint32_t address = header_address)
{
    write_voice(0, static_cast<uint8_t>(0x40 | set));
    write_voice(1, static_cast<uint8_t>((address >> 15) & 3));
    write_voice(2, static_cast<uint8_t>((address >> 8) & 0x7F));
    write_voice(3, static_cast<uint8_t>((address >> 1) & 0x7F));
    write_voice(6, 0x7C);
    write_voice(7, static_cast<uint8_t>((block << 3) | (fnum >> 7)));
    write_voice(8, static_cast<uint8_t>(fnum & 0x7F));
    write_voice(9, 0x00);
    write_voice(10, 0x40);
}

inline void key_off(uint8_t set)
{
    write_voice(0, static_cast<uint8_t>(0x40 | set));
    write_voice(10, 0x00);
}

inline std::vector<int> generate(uint32_t n)
{
    std::vector<int16_t> left(n), right(n);
    Hw_Generate(left.data(), right.data(), n);
    return std::vector<int>(left.begin(), left.end());
}

inline double rms(const std::vector<int>& x, size_t from, size_t to)
{
    double s = 0;
    for (size_t i = from; i < to; ++i) {
        s += double(x[i]) * x[i];
    }
    return std::sqrt(s / double(to - from));
}

inline double db(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-12)); }

// The scale that best maps expect onto got over [from, to), and the largest
// difference left after scaling, relative to the expected peak.
struct fit {
    double scale;
    double worst;
};
inline fit fit_scaled(const std::vector<double>& expect, const std::vector<int>& got, size_t from, size_t to)
{
    double num = 0, den = 0, top = 0;
    for (size_t i = from; i < to; ++i) {
        num += expect[i] * got[i];
        den += expect[i] * expect[i];
        top = std::max(top, std::abs(expect[i]));
    }
    const double k = den > 0 ? num / den : 0;
    double worst = 0;
    for (size_t i = from; i < to; ++i) {
        worst = std::max(worst, std::abs(got[i] - k * expect[i]));
    }
    return {k, top > 0 ? worst / (k * top) : 1.0};
}

} // namespace wave_test

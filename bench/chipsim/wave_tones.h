// Wave tones of the chipsim benchmarks: headers and sample data written through
// the ports, and 32 wave voices keyed on them.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "chip_ports.h"

namespace bench_wave {

using namespace bench_ports;

enum class tone_kind { pcm16, adpcm, pcm16_filtered };

inline constexpr uint32_t header_base = 0x10000;   // one 64-byte slot per kind
inline constexpr uint32_t pcm16_data = 0x10400;    // 2048 samples, 4096 bytes
inline constexpr uint32_t adpcm_data = 0x11400;    // 8192 samples, 4096 bytes

inline uint32_t header_address(tone_kind k) { return header_base + 0x40 * static_cast<uint32_t>(k); }

// A full-level header with the fastest attack, looping its whole sample run
// after a short intro; the filtered kind has an open cutoff with a slow triangle
// on it and moderate resonance.
inline std::vector<uint8_t> header(tone_kind k)
{
    const bool adpcm = k == tone_kind::adpcm;
    const uint32_t start = adpcm ? adpcm_data : pcm16_data;
    const uint32_t end = adpcm ? 8192 : 2048;
    std::vector<uint8_t> h(39, 0);
    h[0] = 16 << 3;
    h[1] = static_cast<uint8_t>((adpcm ? 0 : 1) | (k == tone_kind::pcm16_filtered ? 0x08 : 0));
    h[4] = 0xF0;
    h[7] = 0x08;
    h[8] = static_cast<uint8_t>(start >> 9);
    h[9] = static_cast<uint8_t>((start >> 1) & 0xFF);
    h[11] = 64; // loop from sample 64
    h[12] = static_cast<uint8_t>(end >> 8);
    h[13] = static_cast<uint8_t>(end & 0xFF);
    const uint8_t filter[16] = {0x10, 0x64, 0x1C, 0x00, 0x1C, 0x00, 0x1C, 0x00,
                                0x1C, 0x00, 0x1C, 0x00, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        h[14 + i] = filter[i];
    }
    return h;
}

// Sample data of both formats (a sine rich enough that the ADPCM codes vary) and
// the three headers.
inline void load_tones()
{
    std::vector<uint8_t> pcm;
    for (int i = 0; i < 2048; ++i) {
        const int v = static_cast<int>(std::lround(20000 * std::sin(2 * std::numbers::pi * i / 256.0)));
        pcm.push_back(static_cast<uint8_t>(v & 0xFF));
        pcm.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    memory_block(pcm16_data, pcm);
    std::vector<uint8_t> codes(4096);
    for (size_t i = 0; i < codes.size(); ++i) {
        codes[i] = static_cast<uint8_t>((i * 37 + (i >> 3)) & 0x77) | ((i & 16) ? 0x08 : 0x80);
    }
    memory_block(adpcm_data, codes);
    for (tone_kind k : {tone_kind::pcm16, tone_kind::adpcm, tone_kind::pcm16_filtered}) {
        memory_block(header_address(k), header(k));
    }
}

// Wave register set v on mix voice 32 + v at a pitch of its own, keyed on.
inline void key_wave_voice(int v, tone_kind k)
{
    const uint8_t mix_voice = static_cast<uint8_t>(32 + v);
    voice_run(11, {static_cast<uint8_t>(0x40 | mix_voice), 0x7C});
    const uint32_t fnum = 300 + 13 * static_cast<uint32_t>(v);
    std::vector<uint8_t> regs = {static_cast<uint8_t>(0x40 | v)};
    for (uint8_t r : address_regs(header_address(k))) {
        regs.push_back(r);
    }
    for (uint8_t r : {uint8_t{0}, uint8_t{0}, uint8_t{0x7C}, static_cast<uint8_t>((5 << 3) | (fnum >> 7)),
                      static_cast<uint8_t>(fnum & 0x7F), mix_voice, uint8_t{0x40}}) {
        regs.push_back(r);
    }
    voice_run(0, regs);
}

} // namespace bench_wave

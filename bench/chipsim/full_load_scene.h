// The whole chip under full load, set up and fed purely through the ports as a
// host would: 32 four-operator FM voices with vibrato and tremolo, 32 looping
// 16-bit wave voices (half of them through the voice filter), the four FIFO
// stream channels fed ADPCM before every call, the wavetable synth through its
// filter, both stream-player channels on host buffers, and the dual tone
// generator.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

#include "wave_tones.h"

namespace bench_full_load {

using namespace bench_wave;

inline constexpr uint32_t call_samples = 1024;
inline constexpr uint32_t fm_tone_address = 0x12400;

// Algorithm 4 (a chain of four operators), every operator with tremolo and
// vibrato, instant attack, holding at its level; the filter block is zero.
inline std::vector<uint8_t> fm_lfo_tone()
{
    std::vector<uint8_t> t(58, 0);
    t[0] = 0x80;
    t[1] = 0x40 | 0x04;
    for (int i = 0; i < 4; ++i) {
        const uint8_t tl = i == 3 ? 0 : 24;
        const uint8_t op[10] = {0x00, 0x80, 0xF0, static_cast<uint8_t>(tl << 2), 0x10 | 0x20 | 0x01 | 0x04,
                                0x08, static_cast<uint8_t>(i == 0 ? 4 : 0), 0x00, 0x00,
                                static_cast<uint8_t>((i + 1) << 4)};
        std::copy_n(op, 10, t.begin() + 2 + 10 * i);
    }
    return t;
}

inline void key_fm_voices()
{
    memory_block(fm_tone_address, fm_lfo_tone());
    for (int v = 0; v < 32; ++v) {
        // Mix voice v with tremolo and vibrato depths of its own.
        voice_run(11, {static_cast<uint8_t>(0x40 | v), 0x7C, 0x40, 0x70, 0x47});
        const uint32_t fnum = 300 + 13 * static_cast<uint32_t>(v);
        std::vector<uint8_t> regs = {static_cast<uint8_t>(v)};
        for (uint8_t r : address_regs(fm_tone_address)) {
            regs.push_back(r);
        }
        for (uint8_t r : {uint8_t{0}, uint8_t{0}, uint8_t{0x7C}, static_cast<uint8_t>((4 << 3) | (fnum >> 7)),
                          static_cast<uint8_t>(fnum & 0x7F), static_cast<uint8_t>(v), uint8_t{0x40}}) {
            regs.push_back(r);
        }
        voice_run(0, regs);
    }
}

// Four mono ADPCM channels at 48000 Hz stream rate, full volume, keyed on.
inline void key_fifo_streams()
{
    control(41, 0x00);
    for (uint8_t k = 0; k < 4; ++k) {
        control(static_cast<uint8_t>(168 + k), 0x7C);
        voice_run(93, {k, 0x00, 0x40, 0x7C, 5 << 3, 0x00, static_cast<uint8_t>(48 + k), 0x40});
    }
}

// 512 ADPCM bytes (1024 samples) into each channel: one call's worth.
inline void feed_fifo_streams(uint32_t& seed)
{
    for (uint8_t port = 6; port <= 9; ++port) {
        for (int i = 0; i < 512; ++i) {
            seed = seed * 1664525u + 1013904223u;
            Hw_WriteReg(port, static_cast<uint8_t>(seed >> 24) & 0x77);
        }
    }
}

// Eight sine partials at spread pitches, the voice at 220 Hz or so, the filter on.
inline void key_synth()
{
    control(29, 0x7C);
    std::vector<uint8_t> regs;
    for (int k = 0; k < 8; ++k) {
        regs.push_back(0x00); // waveform 0, not inverted
    }
    for (int k = 0; k < 8; ++k) {
        const uint32_t fnum = 200 + 90 * static_cast<uint32_t>(k);
        regs.push_back(static_cast<uint8_t>(4 * k));
        regs.push_back(static_cast<uint8_t>((5 << 3) | (fnum >> 7)));
        regs.push_back(static_cast<uint8_t>(fnum & 0x7F));
    }
    regs.push_back(static_cast<uint8_t>((3 << 3) | 1));
    regs.push_back(0x40);                 // 83: voice F-number low, commits
    regs.push_back(0x3F);                 // 84: mix voice 63
    regs.push_back(0x40);                 // 85: key
    voice_run(50, regs);
    voice_run(86, {0x40 | 0x10, 0x38, 0x00, 0x08, 0x64, 0x40, 0x7C});
}

// Both player channels on host buffers (a second of stereo sines) at 44100 Hz.
inline std::vector<int16_t> player_samples[2][2];
inline void key_stream_players()
{
    for (uint32_t c = 0; c < 2; ++c) {
        for (int side = 0; side < 2; ++side) {
            auto& s = player_samples[c][side];
            s.resize(44100);
            for (size_t i = 0; i < s.size(); ++i) {
                s[i] = static_cast<int16_t>(std::lround(
                    12000 * std::sin(2 * std::numbers::pi * (300.0 + 100 * c + 50 * side) * i / 44100)));
            }
        }
        const stream_buffer_info info{player_samples[c][0].data(), player_samples[c][1].data(), 44100};
        Hw_SetInfo(0, c, &info);
        control(static_cast<uint8_t>(90 + c), 0x11);   // rate code 1: 44100 Hz
        control(94, static_cast<uint8_t>(2 * c));
        control(95, 0x40);
        control(96, 0x7C);
        control(99, 0x7C);
        control(static_cast<uint8_t>(92 + c), 0x80);
    }
}

inline void key_tone_generator()
{
    control(77, 0x7C);
    control(78, (5 << 3) | 3);
    control(79, 0x40);
    control(80, 0x7C);
    control(81, (6 << 3) | 1);
    control(82, 0x10);
    control(83, 0x40);
    control(84, 0x7C);
    control(85, 0x40);
}

// Initialises the chip at rate and keys everything on.
inline void set_up_full_load(uint32_t rate)
{
    Hw_Initialize(rate, 0, quiet_callback);
    control(24, 0x7C);
    control(25, 0x7C);
    control(26, 0x7C);
    control(27, 0x7C);
    voice_run(114, {0x40, 0x7C, 0x40});
    load_tones();
    key_fm_voices();
    for (int v = 0; v < 32; ++v) {
        key_wave_voice(v, v % 2 ? tone_kind::pcm16_filtered : tone_kind::pcm16);
    }
    key_fifo_streams();
    key_synth();
    key_stream_players();
    key_tone_generator();
}

} // namespace bench_full_load

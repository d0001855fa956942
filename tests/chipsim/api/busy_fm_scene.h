// A busy FM scene played only through the exported interface: 32 voices over
// the algorithms, filter bits and feedback variants, user waveforms, random
// mixes and group settings, keys, retunes, tone reloads and engine levels
// written through the ports while rendering in uneven lengths. A hash of every
// output sample, 32-bit outputs through Hw_GenerateEx (two and eight) and
// 16-bit ones through Hw_Generate, pins what a host hears, so that every build
// of the library (Linux, 32- and 64-bit Windows) can be held to the same
// samples.
#pragma once

#include <cstdint>
#include <vector>

#include "chipsim/core/chipsim.h"
#include "chipsim/core/chip_fixture.h"
#include "chipsim/fm/fm_scene_random.h"

namespace busy_scene {

using fmtest::random_operator;
using fmtest::scene_random;

// Tone k: algorithm k mod 8, filter bit from k / 8, feedback on operator 1 on
// odd tones of each half.
inline fmtest::tone_spec scene_tone(scene_random& r, int k)
{
    // Each draw advances the one generator the whole scene uses, so adding, dropping or moving a
    // draw here changes what follows and with it the recorded hashes.
    fmtest::tone_spec t;
    t.algorithm = k % 8;
    t.filter = (k / 8) % 2;
    t.pan = r.in(0, 31);
    t.octave_code = r.in(0, 3);
    t.lfo_rate = r.in(0, 3);
    t.group_pan_only = r.one_in(4);
    t.pan_mode = r.one_in(4);
    for (auto& op : t.ops)
        op = random_operator(r);
    // Replaces whatever random_operator left in fb. Tones 0 to 15 get no feedback and make no
    // draw; tones 16 to 31 draw 1 to 7. Tone 21, for example, has algorithm 5, filter 0 and
    // feedback.
    t.ops[0].fb = (k / 16) % 2 ? r.in(1, 7) : 0;
    for (size_t i = 0; i < t.filter_block.size(); ++i)
        t.filter_block[i] = static_cast<uint8_t>(i < 2 ? r.next() : r.in(0x0C, 0x1F));
    return t;
}

// 8 algorithms times 2 filter bits times 2 feedback variants, so each combination occurs once.
inline constexpr int tone_count = 32;
inline constexpr uint32_t tone_base = 0x10000;
// 32 tones at this stride end at 0x107FF, below the waveforms. Tone addresses must stay even,
// because name_tone drops bit 0.
inline constexpr uint32_t tone_stride = 0x40;
inline constexpr uint32_t user_wave_base = 0x11000; // three 2048-byte waveforms

inline uint64_t fnv1a(uint64_t h, int32_t v)
{
    // Bytes are taken by shifting, low byte first, so the hash does not depend on the host's byte
    // order. A 16-bit sample arrives sign-extended: -1 hashes as four 0xFF bytes.
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) {
        h ^= (u >> (8 * i)) & 0xFF;
        h *= 0x100000001B3ull;
    }
    return h;
}

// Voice register writes of one FM register set.
inline void fm_reg(uint32_t set, uint8_t reg, uint8_t value)
{
    // Register 0 selects the set that the next write reaches, so the two writes must stay together
    // and in this order.
    chip_test::write_voice(0, static_cast<uint8_t>(set & 0x3F));
    chip_test::write_voice(reg, static_cast<uint8_t>(value & 0x7F));
}

// Splits an address into bits 16-15, 14-8 and 7-1. Tone 17 at 0x10440 is written as 2, 0x04, 0x20.
inline void name_tone(uint32_t set, uint32_t address)
{
    fm_reg(set, 1, static_cast<uint8_t>((address >> 15) & 3));
    fm_reg(set, 2, static_cast<uint8_t>((address >> 8) & 0x7F));
    fm_reg(set, 3, static_cast<uint8_t>((address >> 1) & 0x7F));
}

inline void key(uint32_t set, bool on, bool mute = false, bool reset = false)
{
    fm_reg(set, 10, static_cast<uint8_t>((on ? 0x40 : 0) | (mute ? 0x20 : 0) | (reset ? 0x10 : 0)));
}

// Works like fm_reg, but register 11 does the selecting, for the mix registers 12 to 23.
inline void mix(uint32_t mv, uint8_t reg, uint8_t value)
{
    chip_test::write_voice(11, static_cast<uint8_t>(mv & 0x3F));
    chip_test::write_voice(reg, static_cast<uint8_t>(value & 0x7F));
}

inline void group(uint32_t g, uint8_t reg, uint8_t value)
{
    chip_test::write_voice(114, static_cast<uint8_t>(g & 0x0F));
    chip_test::write_voice(reg, static_cast<uint8_t>(value & 0x7F));
}

// Every output counts separately: 100 samples on eight outputs add 800.
struct scene_result {
    uint64_t hash = 0;
    uint32_t samples = 0;   // output samples hashed
    uint32_t sounding = 0;  // of them not zero
};

// Starts the chip at rate, plays the scene, terminates the chip and answers the
// hash of everything rendered (an empty result when the chip does not start).
inline scene_result busy_fm_scene(uint32_t rate)
{
    scene_result result;
    if (Hw_Initialize(rate, 0, chip_test::quiet_callback) != 0)
        return result;
    // Mixing in the rate gives each rate its own scene, which is the same on every run.
    scene_random r{0x9E3779B9u ^ rate};

    for (int k = 0; k < tone_count; ++k)
        chip_test::write_memory(tone_base + tone_stride * static_cast<uint32_t>(k),
                                fmtest::encode_tone(scene_tone(r, k)));
    for (uint32_t w = 0; w < 3; ++w) {
        const uint32_t a = user_wave_base + 2048 * w;
        std::vector<uint8_t> wave(2048);
        for (auto& b : wave)
            b = static_cast<uint8_t>(r.next());
        chip_test::write_memory(a, wave);
        // Waveform w is named by three registers from 41 + 3 * w, split as in name_tone. For w =
        // 1, address 0x11800 goes to registers 44 to 46 as 2, 0x18, 0.
        chip_test::write_voice(static_cast<uint8_t>(41 + 3 * w), static_cast<uint8_t>(a >> 15));
        chip_test::write_voice(static_cast<uint8_t>(42 + 3 * w), static_cast<uint8_t>((a >> 8) & 0x7F));
        chip_test::write_voice(static_cast<uint8_t>(43 + 3 * w), static_cast<uint8_t>((a >> 1) & 0x7F));
    }

    // Captures r by reference, so calls during setup and calls between blocks draw from the same
    // sequence.
    auto random_mix = [&](uint32_t mv) {
        mix(mv, 12, static_cast<uint8_t>(r.in(0x58, 0x7F)));
        mix(mv, 13, r.bits(0x7F));
        mix(mv, 14, r.bits(0x71));
        mix(mv, 15, r.bits(0x5F));
        mix(mv, 16, static_cast<uint8_t>(r.in(6, 10)));
        mix(mv, 17, r.bits(0x7F));
        mix(mv, 18, r.bits(0x7E));
        mix(mv, 19, r.bits(0x7F));
        mix(mv, 20, static_cast<uint8_t>(r.in(0, 3) | (r.one_in(5) ? 0x40 : 0) | (r.in(0, 3) << 4)));
        mix(mv, 21, r.bits(0x7C));
        mix(mv, 22, r.bits(0x7C));
        mix(mv, 23, static_cast<uint8_t>(r.in(0x40, 0x7C)));
    };
    for (uint32_t mv = 0; mv < 32; ++mv)
        random_mix(mv);
    for (uint32_t g = 0; g < 4; ++g) {
        group(g, 115, static_cast<uint8_t>(r.in(0x60, 0x7D)));
        group(g, 116, r.bits(0x7D));
        group(g, 117, static_cast<uint8_t>(r.in(7, 9)));
        group(g, 118, r.bits(0x7F));
        group(g, 119, static_cast<uint8_t>(r.in(7, 9)));
        group(g, 120, r.bits(0x7F));
        group(g, 121, static_cast<uint8_t>(g == 0 ? 0 : r.next() & 0x63));
    }

    auto random_pitch = [&](uint32_t v) {
        const int block = r.in(1, 7), fnum = r.in(0, 1023);
        // The top three bits of the 10-bit fnum share a register with block. Block 4 with fnum 600
        // gives 0x24 here and 0x58 in register 8.
        fm_reg(v, 7, static_cast<uint8_t>((block << 3) | (fnum >> 7)));
        fm_reg(v, 8, static_cast<uint8_t>(fnum & 0x7F));
    };
    auto volume = [&](uint32_t v, int level, bool edge) {
        fm_reg(v, 6, static_cast<uint8_t>((level << 2) | (edge ? 1 : 0)));
    };
    // Key-on comes last for each voice, once its tone, level and pitch are written. v / 2 uses
    // only tones 0 to 15, the ones without feedback.
    for (uint32_t v = 0; v < 32; ++v) {
        fm_reg(v, 9, static_cast<uint8_t>(v | (r.one_in(3) ? 0x40 : 0)));
        fm_reg(v, 4, r.bits(0x3F));
        fm_reg(v, 5, r.bits(0x7F));
        volume(v, r.in(20, 31), r.one_in(6));
        name_tone(v, tone_base + tone_stride * (v / 2)); // neighbours share a tone
        random_pitch(v);
        key(v, true);
    }
    chip_test::write_control(24, 0x7C);
    chip_test::write_control(25, 0x7C);
    chip_test::write_control(26, 0x7C);

    // An alias, so take updates the returned hash directly. The start value is the standard 64-bit
    // FNV offset basis.
    uint64_t& h = result.hash;
    h = 0xCBF29CE484222325ull;
    auto take = [&](int32_t v) {
        h = fnv1a(h, v);
        ++result.samples;
        result.sounding += v != 0;
    };
    // Room for eight outputs of 1024 samples. No block may be longer than 1024, or outputs would
    // run into each other and past the end.
    std::vector<int32_t> wide(8 * 1024);
    std::vector<int16_t> left(1024), right(1024);
    for (int step = 0; step < 90; ++step) {
        // Moves the voices on to tones 16 to 31, the ones with feedback, two voices to a tone, and
        // keys each off and on again so that it restarts with its new tone.
        if (step == 30) {
            for (uint32_t v = 0; v < 32; ++v) {
                name_tone(v, tone_base + tone_stride * (16 + v / 2));
                key(v, false);
                key(v, true);
            }
        }
        // Every seventh block fills the buffers and draws no length. Because 7 and 3 share no
        // factor, full blocks reach all three output forms (steps 0, 7, 14). The 13 full blocks
        // alone hash 51,200 samples, which keeps the total above the test's minimum of 50,000
        // whatever the other lengths are.
        const uint32_t n = step % 7 == 0 ? 1024 : static_cast<uint32_t>(r.in(1, 300));
        switch (step % 3) {
        case 0: {
            Hw_Generate(left.data(), right.data(), n);
            // Left and right are hashed in turn, while the wide outputs below are hashed one whole
            // output after another. Both orders are part of the recorded hashes.
            for (uint32_t j = 0; j < n; ++j) {
                take(left[j]);
                take(right[j]);
            }
            break;
        }
        default: {
            const int outputs = step % 3 == 1 ? 2 : 8;
            // With two outputs the other six pointers stay null.
            int32_t* out[8] = {};
            for (int o = 0; o < outputs; ++o)
                out[o] = wide.data() + 1024 * o;
            Hw_GenerateEx(out, n, outputs == 8 ? 1 : 0);
            for (int o = 0; o < outputs; ++o)
                for (uint32_t j = 0; j < n; ++j)
                    take(out[o][j]);
            break;
        }
        }
        // One to six random changes between blocks, heard from the next block on. Those after the
        // last step are written but never rendered.
        for (int e = r.in(1, 6); e > 0; --e) {
            const uint32_t v = static_cast<uint32_t>(r.in(0, 31));
            switch (r.in(0, 11)) {
            case 0:
            case 1: key(v, true); break;
            case 2:
            case 3: key(v, false); break;
            case 4: key(v, r.in(0, 1) == 1, r.one_in(3), r.one_in(2)); break;
            case 5: random_pitch(v); break;
            case 6: {
                const uint32_t k = static_cast<uint32_t>(r.in(0, tone_count - 1));
                name_tone(v, tone_base + tone_stride * k);
                // Half the time the neighbour (v ^ 1 pairs 6 with 7) is given the same tone.
                // Neither voice is keyed, so a sounding voice has its tone changed under it.
                if (r.in(0, 1) == 1)
                    name_tone(v ^ 1, tone_base + tone_stride * k);
                break;
            }
            case 7: volume(v, r.in(10, 31), r.one_in(6)); break;
            case 8: random_mix(v); break;
            case 9: mix(v, 12, static_cast<uint8_t>(r.in(0x40, 0x7F))); break;
            case 10: mix(v, 13, r.bits(0x7D)); break;
            default: chip_test::write_control(26, static_cast<uint8_t>((r.in(24, 31) << 2) | r.in(0, 3))); break;
            }
        }
    }
    // The chip must be stopped here because the test plays the scene again at another rate in the
    // same process.
    Hw_Terminate();
    return result;
}

} // namespace busy_scene

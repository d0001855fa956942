// The exact output of a busy scene: 32 voices over every algorithm, filter bit
// and feedback combination, every waveform slot (the user slots loaded), detune,
// fixed pitch, key scaling, vibrato and tremolo, all envelope phases with keys,
// resets, mutes and tone reloads in between, mix changes with glides, routing to
// every bus, and render lengths that cut chunks anywhere. A hash of every bus
// sample pins the engine's arithmetic, so that reworking the render loops for
// speed cannot change a single sample.
//
// The scene also runs through the voice filter, pan ramp and level ramp: a
// deliberate change to one of them changes the hashes too. The failure message
// prints the new value to record.
#include "fm_scene_random.h"
#include "fm_test_support.h"

#include <set>

using namespace fmtest;

namespace {

// The 40 kernel variants: algorithm, filter bit, feedback on operator 1, and on
// operator 3 (only algorithms 2 and 5 feed it back).
constexpr int tone_count = 40;
std::array<std::array<int, 4>, tone_count> kernel_variants()
{
    std::array<std::array<int, 4>, tone_count> out{};
    int k = 0;
    for (int fb3 = 0; fb3 < 2; ++fb3) {
        for (int filter = 0; filter < 2; ++filter) {
            for (int fb1 = 0; fb1 < 2; ++fb1) {
                for (int alg = 0; alg < 8; ++alg) {
                    if (fb3 == 0 || alg == 2 || alg == 5) {
                        out[k++] = {alg, filter, fb1, fb3};
                    }
                }
            }
        }
    }
    return out;
}

// Tone k renders with kernel variant k.
tone_spec scene_tone(scene_random& r, int k)
{
    const auto variant = kernel_variants()[k];
    tone_spec t;
    t.algorithm = variant[0];
    t.filter = variant[1];
    t.pan = r.in(0, 31);
    t.octave_code = r.in(0, 3);
    t.lfo_rate = r.in(0, 3);
    t.group_pan_only = r.one_in(4);
    t.pan_mode = r.one_in(4);
    for (auto& op : t.ops) {
        op = random_operator(r);
    }
    t.ops[0].fb = variant[2] ? r.in(1, 7) : 0;
    // Operator 3 keeps a feedback code (and so its mask) where it does not feed back.
    if (t.algorithm == 2 || t.algorithm == 5) {
        t.ops[2].fb = variant[3] ? r.in(1, 7) : 0;
    }
    auto& f = t.filter_block;
    f[0] = static_cast<uint8_t>(r.in(0, 31));
    f[1] = static_cast<uint8_t>(r.next());
    for (int i = 0; i < 5; ++i) {
        const int level = r.in(0x0C00, 0x1FFF);
        f[2 + 2 * i] = static_cast<uint8_t>(level >> 8);
        f[3 + 2 * i] = static_cast<uint8_t>(level & 0xFF);
    }
    for (int i = 12; i < 16; ++i) {
        f[i] = static_cast<uint8_t>((r.next() & 0x80) | r.in(0, 31));
    }
    return t;
}

constexpr uint32_t tone_base = 0x10000;
constexpr uint32_t tone_stride = 0x40;
constexpr uint32_t user_wave_base = 0x11000; // three 2048-byte waveforms

uint64_t fnv1a(uint64_t h, int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) {
        h ^= (u >> (8 * i)) & 0xFF;
        h *= 0x100000001B3ull;
    }
    return h;
}

// What the scene reached: kernels by algorithm, filter bit and feedback
// variant, the same for two neighbouring active voices (which the engine renders
// side by side), envelope states, and buses that carried signal.
struct scene_coverage {
    std::set<std::array<int, 4>> kernels;
    std::set<std::array<int, 4>> paired_kernels;
    std::set<uint32_t> eg_states;
    std::set<int> buses;

    static std::array<int, 4> variant(const fm_voice& v)
    {
        for (int k = 0; k < 16; ++k) {
            if (v.kernel == fm_kernel_for(static_cast<uint32_t>(k % 8), static_cast<uint32_t>(k / 8))) {
                return {k % 8, k / 8, v.feedback_shift[0] != 0,
                        (k % 8 == 2 || k % 8 == 5) && v.feedback_shift[1] != 0};
            }
        }
        return {-1, -1, -1, -1};
    }

    void look(const fm_engine& e)
    {
        const fm_voice* waiting = nullptr;
        for (const fm_voice& v : e.voices) {
            if (!v.active) {
                continue;
            }
            if (waiting == nullptr) {
                waiting = &v;
            } else {
                if (variant(*waiting) == variant(v) && waiting->sounding != 0 && v.sounding != 0) {
                    paired_kernels.insert(variant(v));
                }
                waiting = nullptr;
            }
            if (v.sounding == 0) {
                continue;
            }
            kernels.insert(variant(v));
            for (int i = 0; i < v.op_count; ++i) {
                eg_states.insert(v.ops[i].eg_state);
            }
        }
    }
};

// Renders the scene at a rate and answers the hash of every bus sample.
uint64_t scene_hash(uint32_t rate, scene_coverage& seen)
{
    fm_bench b(rate);
    scene_random r{0x9E3779B9u ^ rate};

    // Tone records and user waveforms in RAM.
    for (int k = 0; k < tone_count; ++k) {
        fm_bench::store_tone(scene_tone(r, k), tone_base + tone_stride * static_cast<uint32_t>(k));
    }
    for (uint32_t w = 0; w < 3; ++w) {
        const uint32_t a = user_wave_base + 2048 * w;
        for (uint32_t i = 0; i < 2048; ++i) {
            sound_memory_write(a + i, static_cast<uint8_t>(r.next()));
        }
        load_fm_user_wave(41 + 3 * w, a >> 15);
        load_fm_user_wave(42 + 3 * w, (a >> 8) & 0x7F);
        load_fm_user_wave(43 + 3 * w, (a >> 1) & 0x7F);
    }

    // Mix voices 0-31 and groups 0-3, loud enough to be heard.
    auto random_mix = [&](uint32_t mv) {
        b.mix(mv, 12, static_cast<uint8_t>(r.in(0x58, 0x7F)));
        b.mix(mv, 13, static_cast<uint8_t>(r.next() & 0x7F));
        b.mix(mv, 14, static_cast<uint8_t>(r.next() & 0x71));
        b.mix(mv, 15, static_cast<uint8_t>(r.next() & 0x5F));
        b.mix(mv, 16, static_cast<uint8_t>(r.in(6, 10)));
        b.mix(mv, 17, static_cast<uint8_t>(r.next() & 0x7F));
        b.mix(mv, 18, static_cast<uint8_t>(r.next() & 0x7E));
        b.mix(mv, 19, static_cast<uint8_t>(r.next() & 0x7F));
        b.mix(mv, 20, static_cast<uint8_t>(r.in(0, 3) | (r.one_in(5) ? 0x40 : 0) | (r.in(0, 3) << 4)));
        b.mix(mv, 21, static_cast<uint8_t>(r.next() & 0x7C));
        b.mix(mv, 22, static_cast<uint8_t>(r.next() & 0x7C));
        b.mix(mv, 23, static_cast<uint8_t>(r.in(0x40, 0x7C)));
    };
    for (uint32_t mv = 0; mv < 32; ++mv) {
        random_mix(mv);
    }
    for (uint32_t g = 0; g < 4; ++g) {
        b.group(g, 115, static_cast<uint8_t>(r.in(0x60, 0x7D)));
        b.group(g, 116, static_cast<uint8_t>(r.next() & 0x7D));
        b.group(g, 117, static_cast<uint8_t>(r.in(7, 9)));
        b.group(g, 118, static_cast<uint8_t>(r.next() & 0x7F));
        b.group(g, 119, static_cast<uint8_t>(r.in(7, 9)));
        b.group(g, 120, static_cast<uint8_t>(r.next() & 0x7F));
        b.group(g, 121, static_cast<uint8_t>(g == 0 ? 0 : r.next() & 0x63));
    }

    auto load = [&](uint32_t v, int k) {
        b.name_tone(v, tone_base + tone_stride * static_cast<uint32_t>(k));
    };
    auto random_pitch = [&](uint32_t v) {
        b.pitch(v, static_cast<uint32_t>(r.in(1, 7)), static_cast<uint32_t>(r.in(0, 1023)));
    };
    for (uint32_t v = 0; v < 32; ++v) {
        b.reg(v, 9, v | (r.one_in(3) ? 0x40 : 0));
        b.reg(v, 4, r.next() & 0x3F);
        b.reg(v, 5, r.next() & 0x7F);
        b.volume(v, static_cast<uint32_t>(r.in(20, 31)), r.one_in(6));
        load(v, static_cast<int>(v / 2)); // neighbours share a tone and so a kernel
        random_pitch(v);
        b.key(v, true);
    }
    set_fm_level(0, static_cast<uint32_t>(level_table[31]));

    std::vector<int32_t> storage(static_cast<size_t>(mix_bus_count) * mix_bus_samples);
    std::array<mix_bus, mix_bus_count> buses{};
    for (int i = 0; i < mix_bus_count; ++i) {
        buses[i] = storage.data() + static_cast<size_t>(i) * mix_bus_samples;
    }
    uint64_t h = 0xCBF29CE484222325ull;
    for (int step = 0; step < 90; ++step) {
        if (step == 30 || step == 60) {
            // The variants that the first loads left out, again two voices each.
            for (uint32_t v = 0; v < (step == 30 ? 32u : 16u); ++v) {
                load(v, (step == 30 ? 16 : 32) + static_cast<int>(v / 2));
                b.key(v, false);
                b.key(v, true);
            }
        }
        const uint32_t n = step % 7 == 0 ? 1024 : static_cast<uint32_t>(r.in(1, 300));
        std::fill(storage.begin(), storage.end(), 0);
        EXPECT_EQ(render_fm_engine(n, buses.data()), n);
        for (int i = 0; i < mix_bus_count; ++i) {
            for (uint32_t j = 0; j < n; ++j) {
                h = fnv1a(h, buses[i][j]);
                if (buses[i][j] != 0) {
                    seen.buses.insert(i);
                }
            }
        }
        seen.look(*b.engine());
        for (int e = r.in(1, 6); e > 0; --e) {
            const uint32_t v = static_cast<uint32_t>(r.in(0, 31));
            switch (r.in(0, 11)) {
            case 0:
            case 1: b.key(v, true); break;
            case 2:
            case 3: b.key(v, false); break;
            case 4: b.key(v, r.in(0, 1) == 1, r.one_in(3), r.one_in(2)); break;
            case 5: random_pitch(v); break;
            case 6: {
                const int k = r.in(0, tone_count - 1);
                load(v, k);
                if (r.in(0, 1) == 1) {
                    load(v ^ 1, k);
                }
                break;
            }
            case 7: b.volume(v, static_cast<uint32_t>(r.in(10, 31)), r.one_in(6)); break;
            case 8: random_mix(v); break;
            case 9: b.mix(v, 12, static_cast<uint8_t>(r.in(0x40, 0x7F))); break;
            case 10: b.mix(v, 13, static_cast<uint8_t>(r.next() & 0x7D)); break;
            default: {
                const uint32_t code = static_cast<uint32_t>(r.in(24, 31));
                set_fm_level(static_cast<uint32_t>(r.in(0, 3)), static_cast<uint32_t>(level_table[code]));
                break;
            }
            }
        }
    }
    return h;
}

} // namespace

TEST(FmGoldenOutput, BusySceneRendersTheRecordedSamples)
{
    struct golden_case {
        uint32_t rate;
        uint64_t hash;
    } const cases[] = {
        {48000, 0x46265053109982EEull},
        {44100, 0xCA980DD29F26EB91ull},
        {22050, 0x229359E01BBC2D48ull},
    };
    for (const auto& c : cases) {
        scene_coverage seen;
        const uint64_t h = scene_hash(c.rate, seen);
        EXPECT_EQ(h, c.hash) << c.rate << " Hz: 0x" << std::hex << h;
        // The scene reaches what the hash is meant to pin.
        EXPECT_EQ(seen.kernels.size(), static_cast<size_t>(tone_count)) << c.rate;
        EXPECT_EQ(seen.paired_kernels.size(), static_cast<size_t>(tone_count)) << c.rate;
        // Start lasts one sample, within a kernel call; the others outlast calls.
        EXPECT_EQ(seen.eg_states, (std::set<uint32_t>{0, 1, 3, 4, 5})) << c.rate;
        EXPECT_EQ(seen.buses, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << c.rate;
    }
}

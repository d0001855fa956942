// Whole-chip scenes whose output is pinned by a hash of every sample, so that
// work on the render paths can be held to the samples rendered before it: the
// benchmarks' full load with the heaviest effect program running on its buses,
// and a busy wave scene over every sample format, the pitch envelope, loops,
// one-shot ends, vibrato, tremolo, filters, hold and keys. The full load's synth
// draws from the shared noise source, whose seed lives as long as the process:
// its values are those of a process that runs it first (CTest runs every test
// in a process of its own).
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>

#include "bench/chipsim/full_load_scene.h"
#include "chipsim/effects/effect_download.h"
#include "chipsim/effects/effect_unit.h"
#include "chipsim/fm/fm_scene_random.h"
#include "wave_fixture.h"

namespace {

uint64_t fnv1a(uint64_t h, int16_t v)
{
    const uint16_t u = static_cast<uint16_t>(v);
    for (int i = 0; i < 2; ++i) {
        h ^= (u >> (8 * i)) & 0xFF;
        h *= 0x100000001B3ull;
    }
    return h;
}

struct scene_hash {
    uint64_t hash = 0xCBF29CE484222325ull;
    uint32_t sounding = 0;

    void take(const std::vector<int16_t>& left, const std::vector<int16_t>& right, uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i) {
            hash = fnv1a(fnv1a(hash, left[i]), right[i]);
            sounding += left[i] != 0 || right[i] != 0;
        }
    }
};

scene_hash full_load_with_heaviest_program(uint32_t rate)
{
    using namespace bench_full_load;
    set_up_full_load(rate);
    std::mt19937 gen(7);
    effect_download::download_program(control, effect_download::heaviest_variants, gen);
    EXPECT_TRUE(the_effect_unit() && effect_core_live(the_effect_unit()->core)) << rate;
    scene_hash h;
    uint32_t seed = 1;
    std::vector<int16_t> left(call_samples), right(call_samples);
    for (int call = 0; call < 40; ++call) {
        feed_fifo_streams(seed);
        Hw_Generate(left.data(), right.data(), call_samples);
        h.take(left, right, call_samples);
    }
    Hw_Terminate();
    return h;
}

// 36 KiB of random bytes past the 16 tone headers: every tone's sample data.
constexpr uint32_t wave_scene_data = 0x12000;
constexpr uint32_t wave_scene_data_bytes = 0x9000;

// Tone k of the wave scene: format k mod 4, the pitch envelope on tones 4-7
// and 12-15, the filter on tones 8-15; the rest at random. Nothing draws from
// the shared noise source (no noise tone, no random filter modulation), so the
// scene renders the same samples after any other test in its process.
wave_test::tone_spec wave_scene_tone(fmtest::scene_random& r, int k)
{
    wave_test::tone_spec t;
    t.format = k % 4;
    t.peg_on = (k / 4) % 2;
    t.filter = k >= 8;
    t.pan = r.in(0, 31);
    t.lfo_rate = r.in(0, 3);
    t.ar = r.in(18, 31);
    t.dr = r.one_in(3) ? 0 : r.in(4, 31);
    t.sr = r.one_in(2) ? 0 : r.in(4, 28);
    t.rr = r.in(2, 20);
    t.sl = r.in(0, 15);
    t.tl = r.in(0, 16);
    t.ksr = r.in(0, 1);
    t.ksl = r.in(0, 3);
    t.ks_octave = r.in(0, 7);
    t.release_at_sr = r.one_in(4) || k % 2 == 0;
    t.vib_on = r.in(0, 1);
    t.vib_scale = r.in(0, 3);
    t.trem_on = r.in(0, 1);
    t.trem_add = r.in(0, 3);
    t.peg_hold = r.one_in(3);
    for (int& p : t.peg_rate)
        p = r.in(0, 31);
    for (int& p : t.peg_level)
        p = r.in(0, 255);
    t.start = wave_scene_data + 2 * static_cast<uint32_t>(r.in(0, 0x800));
    t.end = static_cast<uint32_t>(r.in(64, 12000));
    t.loop = r.one_in(4) ? t.end : static_cast<uint32_t>(r.in(0, static_cast<int>(t.end) - 1));
    for (size_t i = 0; i < t.filter_block.size(); ++i)
        t.filter_block[i] = static_cast<uint8_t>(i < 2 ? r.next() : r.in(0x0C, 0x1F));
    t.filter_block[1] &= 0xEF; // the triangle modulation, not the random one
    return t;
}

scene_hash busy_wave_scene(uint32_t rate)
{
    using namespace wave_test;
    Hw_Initialize(rate, 0, chip_test::quiet_callback);
    unity_levels();
    fmtest::scene_random r{0x5EED1234u};
    // In pieces: one memory write carries at most 14 bits of length.
    for (uint32_t at = 0; at < wave_scene_data_bytes; at += 0x1000) {
        std::vector<uint8_t> data(0x1000);
        for (uint8_t& b : data)
            b = static_cast<uint8_t>(r.next());
        write_memory(wave_scene_data + at, data);
    }
    constexpr int tones = 16;
    auto address = [](int k) { return header_address + 0x40 * static_cast<uint32_t>(k); };
    for (int k = 0; k < tones; ++k)
        write_memory(address(k), encode_header(wave_scene_tone(r, k)));
    auto key = [&](int set) {
        key_tone(static_cast<uint8_t>(set), r.in(1, 6), r.in(0, 1023), address(r.in(0, tones - 1)));
    };
    for (int set = 0; set < 32; ++set)
        key(set);
    scene_hash h;
    std::vector<int16_t> left(1024), right(1024);
    for (int step = 0; step < 80; ++step) {
        const uint32_t n = static_cast<uint32_t>(r.in(1, 1024));
        Hw_Generate(left.data(), right.data(), n);
        h.take(left, right, n);
        if (step == 49) {
            for (int set = 0; set < 32; set += 2)
                key_off(static_cast<uint8_t>(set)); // releasing when the hold comes
        }
        if (step % 20 == 10) {
            // Hold on mix voice 0 for a while: releases at the sustain rate.
            write_voice(11, 0x00); // select, without the reset of bit 6
            write_voice(14, step % 40 == 10 ? 0x01 : 0x00);
        }
        for (int e = r.in(0, 4); e > 0; --e) {
            const int set = r.in(0, 31);
            if (r.in(0, 2) == 0)
                key_off(static_cast<uint8_t>(set));
            else
                key(set);
        }
    }
    Hw_Terminate();
    return h;
}

struct golden_case {
    uint32_t rate;
    uint64_t hash;
};

// The scene at each rate renders the recorded samples, most of them sounding.
void expect_recorded(scene_hash (*scene)(uint32_t), uint32_t min_sounding, std::initializer_list<golden_case> cases)
{
    for (const golden_case& c : cases) {
        const scene_hash h = scene(c.rate);
        EXPECT_EQ(h.hash, c.hash) << c.rate << " Hz: 0x" << std::hex << h.hash;
        EXPECT_GT(h.sounding, min_sounding) << c.rate;
    }
}

} // namespace

TEST(SceneGolden, FullLoadWithTheHeaviestProgramRendersTheRecordedSamples)
{
    expect_recorded(full_load_with_heaviest_program, 30000,
                    {{48000, 0xE3018EB9268C8A8Cull}, {44100, 0xCF4F75003E907A15ull}, {22050, 0xE86FD47297A30341ull}});
}

TEST(SceneGolden, BusyWaveSceneRendersTheRecordedSamples)
{
    expect_recorded(busy_wave_scene, 20000, {{48000, 0x02937201CA2A22EDull}, {44100, 0xB36F3CC29BEDABABull}});
}

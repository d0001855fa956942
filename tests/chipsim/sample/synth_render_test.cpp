// The synth's render on its own buses: where each routing mode and send puts
// the voice, the grain and fade envelope sample by sample, hard stops, silent
// partials, ratio changes and wide sums that need 64-bit products.
#include <cmath>

#include "chipsim/tables/synth_tables.h"
#include "synth_fixture.h"

using namespace synth_test;

namespace {

using synth_render_buses = synth_engine;

// Waveform 6 is a pulse: +32767 for its first half. At F-number 0 the phase
// never moves, so the partial holds +32767 and the output traces the envelope.
const partial dc_partial{.wave = 6, .level = 0};

int32_t peak(const std::vector<int32_t>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    int32_t p = 0;
    for (size_t i = from; i < std::min(to, x.size()); ++i)
        p = std::max(p, std::abs(x[i]));
    return p;
}

struct routing_case {
    const char* name;
    uint8_t group_routing;  // mix group register 121
    int dry_bus;            // -1: no dry output anywhere
};

class synth_routing : public synth_engine, public ::testing::WithParamInterface<routing_case> {};

TEST_P(synth_routing, dry_goes_to_its_bus_and_the_sends_always_sound)
{
    const routing_case& c = GetParam();
    write_mix_group_reg(0, 121, c.group_routing);
    write_mix_voice_reg(0, 21, 0x7C); // send A 31
    write_mix_voice_reg(0, 22, 0x7C); // send B 31
    write_partials({{.wave = 0, .level = 0, .block = 5, .fnum = 300}}, {.block = 4, .fnum = 583});
    key(true);
    const rendered out = render(960);
    for (int b : {bus_main_left, bus_main_right, bus_direct_0, bus_direct_1, bus_direct_2, bus_direct_3}) {
        const bool dry_here = b == c.dry_bus || (c.dry_bus == bus_main_left && b == bus_main_right);
        EXPECT_EQ(all_zero(out[b]), !dry_here) << "bus " << b;
    }
    EXPECT_GT(peak(out[bus_send_a]), 10000);
    EXPECT_GT(peak(out[bus_send_b_left]), 10000);
    EXPECT_GT(peak(out[bus_send_b_right]), 10000);
    for (int b = bus_tone_left; b <= bus_alt_right; ++b)
        EXPECT_TRUE(all_zero(out[b])) << "the synth never writes bus " << b;
}

INSTANTIATE_TEST_SUITE_P(modes, synth_routing,
                         ::testing::Values(routing_case{"main", 0x00, bus_main_left},
                                           routing_case{"direct_port_2", 0x42, bus_direct_2},
                                           routing_case{"alternative_pair", 0x20, -1},
                                           routing_case{"none", 0x60, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(synth_render_buses, own_mode_without_levels_leaves_every_bus_untouched)
{
    write_partials({dc_partial}, {.block = 4, .fnum = 583});
    set_synth_sends(165, 0);
    set_synth_sends(166, 0);
    set_synth_sends(167, 0);
    reg(85, 0x60); // key, own mode
    const rendered out = render(960);
    for (int b = 0; b < mix_bus_count; ++b)
        EXPECT_TRUE(all_zero(out[b])) << "bus " << b;
    set_synth_sends(167, 0x7C);
    EXPECT_FALSE(all_zero(render(960)[bus_main_left])) << "own dry level 31 sounds";
}

// The grain envelope traced by a constant partial at 48000 Hz: each grain
// starts at full amplitude, falls by the decay factor per sample, fades over
// the release table and spends one sample on its set-up.
TEST_F(synth_render_buses, grains_decay_fade_and_repeat_at_the_voice_pitch)
{
    write_partials({dc_partial}, {.block = 4, .fnum = 583}); // 427 Hz: grains of 112 samples
    key(true);
    const std::vector<int32_t> x = render(4800)[bus_main_left];
    const uint32_t grain = 112;
    const synth_rate_tables& t = synth_tables_for_rate(48000);
    const uint32_t fade = static_cast<uint32_t>(t.release_length);
    ASSERT_EQ(voice().grain_length, grain);

    const double full = x[0];
    EXPECT_GT(full, 32000);
    // The first grain decays for its whole length, then fades to nothing.
    for (uint32_t k : {1u, 50u, grain})
        EXPECT_NEAR(x[k] / full, std::pow(t.decay_factor / 1073741824.0, k), 2e-3) << k;
    // The fade multiplies by its table entry per sample (each product truncated).
    double faded = x[grain];
    for (uint32_t j = 1; j < fade; ++j) {
        faded *= t.release_table[j] / 32768.0;
        EXPECT_NEAR(x[grain + j], faded, 10.0) << j;
    }
    EXPECT_EQ(x[grain + fade], 0);
    EXPECT_EQ(x[grain + fade + 1], x[0]) << "the next grain starts at full amplitude";
    // Every later grain lasts grain + 1 samples (its decay shortened by the
    // fade's length): the voice repeats exactly at that period.
    const uint32_t period = grain + 1;
    for (uint32_t i = grain + fade + 1; i + period < x.size(); ++i)
        ASSERT_EQ(x[i], x[i + period]) << i;
}

TEST_F(synth_render_buses, key_off_fades_the_running_grain_and_ends_the_voice)
{
    write_partials({dc_partial}, {.block = 1, .fnum = 100}); // a grain of seconds
    key(true);
    render(480);
    key(false);
    const std::vector<int32_t> x = render(480)[bus_main_left];
    const uint32_t fade = static_cast<uint32_t>(synth_tables_for_rate(48000).release_length);
    EXPECT_GT(x[0], 0);
    EXPECT_EQ(x[fade - 1], 0);
    EXPECT_TRUE(all_zero(std::vector<int32_t>(x.begin() + fade, x.end())));
    EXPECT_EQ(voice().env_state, synth_env_off);
}

TEST_F(synth_render_buses, a_key_on_during_the_fade_waits_for_the_fade_to_end)
{
    write_partials({dc_partial}, {.block = 1, .fnum = 100});
    key(true);
    render(48);
    key(false);
    // A partial block: the fade starts at its first sample and has not ended.
    render(3);
    EXPECT_EQ(voice().env_state, synth_env_release);
    key(true);
    const std::vector<int32_t> x = render(96)[bus_main_left];
    // The fade runs out in the first block; the key-on is taken at the next.
    const uint32_t fade = static_cast<uint32_t>(synth_tables_for_rate(48000).release_length);
    for (uint32_t i = fade - 3; i < 48; ++i)
        EXPECT_EQ(x[i], 0) << i;
    EXPECT_GT(x[48], 32000) << "a new grain from the next block on";
}

TEST_F(synth_render_buses, a_hard_stop_silences_the_very_next_sample)
{
    write_partials({dc_partial}, {.block = 1, .fnum = 100});
    key(true);
    render(50);
    reg(85, 0x50); // key still held, hard stop
    const std::vector<int32_t> x = render(48)[bus_main_left];
    EXPECT_TRUE(all_zero(x));
    EXPECT_EQ(voice().env_state, synth_env_off);
}

TEST_F(synth_render_buses, silent_partials_keep_their_phases_running)
{
    std::vector<partial> p;
    for (uint8_t k = 0; k < 8; ++k)
        p.push_back({.wave = 0, .level = static_cast<uint8_t>(121 + (k % 7)), .block = 5, .fnum = static_cast<uint16_t>(100 + k)});
    write_partials(p, {.steady = true});
    key(true);
    const rendered out = render(960);
    EXPECT_TRUE(all_zero(out[bus_main_left]));
    for (uint32_t k = 0; k < 8; ++k) {
        const synth_partial& sp = voice().partials[k];
        EXPECT_EQ(sp.amplitude, 0);
        // The tone started at the first sample from phase 0: 960 steps since.
        EXPECT_EQ(sp.phase, sp.step * 960u) << k;
    }
    // After the key-off the voice falls silent; the phases still run.
    key(false);
    render(960);
    ASSERT_EQ(voice().env_state, synth_env_off);
    for (const synth_partial& sp : voice().partials)
        EXPECT_EQ(sp.phase, sp.step * 1920u);
}

TEST_F(synth_render_buses, a_pitch_ratio_change_sets_the_grain_length_at_the_next_block_without_a_restart)
{
    write_partials({{.wave = 0, .level = 0, .block = 5, .fnum = 300}}, {.block = 4, .fnum = 583});
    key(true);
    render(123 + 2 * 113 + 5); // early in the third grain
    ASSERT_EQ(voice().grain_length, 112u);
    ASSERT_EQ(voice().env_state, synth_env_grain);
    write_mix_voice_reg(0, 16, 0x10); // ratio 2.0: 2048 / 1024
    write_mix_voice_reg(0, 17, 0x00);
    const uint32_t phase = voice().partials[0].phase;
    const int32_t count = voice().count;
    render(1);
    EXPECT_EQ(voice().grain_length, 56u);
    EXPECT_EQ(voice().partials[0].phase, phase + voice().partials[0].step) << "the phases run on";
    EXPECT_EQ(voice().count, count + 1);
}

// The voice frequency times a pitch ratio can pass 32 bits: 4101 Hz x 16 is
// 65615 Hz, above the rate, so every grain is as short as it gets (a product
// kept to 32 bits would wrap to 75 Hz and grains of 640 samples).
TEST_F(synth_render_buses, a_high_voice_pitch_times_a_large_ratio_does_not_wrap)
{
    write_mix_voice_reg(0, 16, 0x7F); // ratio 16383 / 1024
    write_mix_voice_reg(0, 17, 0x7F);
    write_partials({dc_partial}, {.block = 7, .fnum = 700});
    key(true);
    const std::vector<int32_t> x = render(480)[bus_main_left];
    EXPECT_EQ(voice().grain_length, 0u);
    EXPECT_GT(peak(x), 32000) << "each grain still starts at full amplitude";
}

// Eight full partials in phase sum to eight times one: with the volume, level
// ramp, engine level and pan gains every product exceeds 32 bits.
TEST_F(synth_render_buses, eight_full_partials_add_up_without_wrapping)
{
    const partial loud{.wave = 0, .level = 0, .block = 5, .fnum = 300};
    const voice_pitch pitch{.block = 4, .fnum = 583};
    write_partials({loud}, pitch);
    key(true);
    const std::vector<int32_t> one = render(960)[bus_main_left];
    start(48000);
    set_synth_level(3, 0x8000); // engine level x8 as well
    write_partials(std::vector<partial>(8, loud), pitch);
    key(true);
    const std::vector<int32_t> eight = render(960)[bus_main_left];
    const double expect = 64.0 * peak(one);
    EXPECT_NEAR(peak(eight), expect, expect * 2e-3);
    for (size_t i = 0; i < one.size(); ++i) {
        if (std::abs(one[i]) > 1000) {
            ASSERT_EQ(one[i] > 0, eight[i] > 0) << i;
        }
    }
}

// Leaving steady mode is taken once per render call, before any block: even a
// call of no samples starts the fade, and the buses stay untouched.
TEST_F(synth_render_buses, leaving_steady_mode_fades_even_on_an_empty_call)
{
    const std::vector<partial> p = {{.wave = 0, .level = 0, .block = 5, .fnum = 300}};
    write_partials(p, {.block = 4, .fnum = 583, .steady = true});
    key(true);
    render(480);
    ASSERT_EQ(voice().env_state, synth_env_grain);
    write_partials(p, {.block = 4, .fnum = 583});
    int32_t storage[mix_bus_count] = {};
    mix_bus buses[mix_bus_count];
    for (int b = 0; b < mix_bus_count; ++b)
        buses[b] = &storage[b];
    render_synth(0, buses);
    EXPECT_EQ(voice().env_state, synth_env_release);
    EXPECT_EQ(voice().count, 0);
    for (int32_t s : storage)
        EXPECT_EQ(s, 0);
}

} // namespace

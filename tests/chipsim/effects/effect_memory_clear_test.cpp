// Delay memory clearing: a commit clears the memory of every newly chosen
// variant and nothing else; a hold release clears everything. And the delay
// reads stay inside their lines whatever the host sets.
#include <gtest/gtest.h>

#include <algorithm>

#include "chipsim/effects/effect_blocks.h"
#include "effect_program.h"
#include "tone_measure.h"

namespace {

using fx_test::build_program;

bool all_zero(const effect_line& line) { return std::all_of(line, line + effect_line_size, [](int32_t v) { return v == 0; }); }

// Replaces program words first..last of a running core through an update
// range, then selects coefficient memory again.
void replace_words(fx_test::host& h, const fx_test::program_image& p, uint32_t first, uint32_t last)
{
    h.control(48, 0x41);
    h.address(first);
    for (uint32_t w = first; w <= last; ++w)
        h.program_word(p[w]);
    h.control(60, static_cast<uint8_t>(first >> 8));
    h.control(61, static_cast<uint8_t>(first));
    h.control(75, static_cast<uint8_t>(last >> 8));
    h.control(76, static_cast<uint8_t>(last));
    for (uint32_t r : {60, 61, 75, 76})
        h.control(r, 0);
    h.control(48, 0x40);
}

// A running class-0 program with block [3] variant v writing its lines.
void switch_block3(fx_test::host& h, int32_t variant)
{
    replace_words(h, build_program({0, 0, 2, variant, 0, 2}), 19, 28);
    h.param(0, 32767);
    h.param(variant == 0 ? 826 : 930, 32768); // the first section into the line
    h.param(variant == 0 ? 832 : 931, 32768);
    h.param(variant == 0 ? 842 : 932, 32768);
    h.param(variant == 0 ? 848 : 933, 32768);
    h.commit();
}

void play(fx_test::host& h, uint32_t n)
{
    render_blocks(*h.unit, n, 0, [](unit_buses& buses, uint32_t first, uint32_t count) {
        buses.set(bus_send_b_left, tone::sine(700, 48000, 8000, first, count));
        buses.set(bus_send_b_right, tone::sine(900, 48000, 8000, first, count));
    });
}

// Block [3] variant 2 running on tones until its lines hold them.
void fill_variant2(fx_test::host& h)
{
    h.download(build_program({0, 0, 2, 2, 0, 2}));
    h.run();
    switch_block3(h, 2);
    play(h, 480);
    ASSERT_FALSE(all_zero(h.core().net.block3_v2.Y[0]));
}

TEST(EffectMemoryClear, ACommitClearsOnlyTheNewlyChosenVariant)
{
    fx_test::host h;
    fill_variant2(h);
    switch_block3(h, 0);
    play(h, 480);
    ASSERT_FALSE(all_zero(h.core().net.block3_v0.Y[0]));
    EXPECT_FALSE(all_zero(h.core().net.block3_v2.Y[0])); // left, not cleared
    // Back to variant 2: its lines start from zero, variant 0's keep their contents.
    replace_words(h, build_program({0, 0, 2, 2, 0, 2}), 19, 28);
    h.commit();
    EXPECT_TRUE(all_zero(h.core().net.block3_v2.Y[0]));
    EXPECT_TRUE(all_zero(h.core().net.block3_v2.Y[1]));
    EXPECT_FALSE(all_zero(h.core().net.block3_v0.Y[0]));
}

TEST(EffectMemoryClear, AnUnchangedCommitKeepsTheEffectGoing)
{
    auto run = [](bool recommit) {
        fx_test::host h;
        fx_test::program_image p = build_program({0, 0, 2, 8, 0, 0});
        fx_test::set_delay_length(p, delay_block5_v0, 64, 300);
        h.download(p);
        h.param(8, 16384);
        for (int k : {478, 487, 492, 497, 477, 476})
            h.param(k, 32768);
        h.param(1120, 16384);
        h.commit();
        h.run();
        std::vector<int32_t> out = fx_test::render_with(*h.unit, 200, bus_main_right, fx_test::impulse(9000))[0];
        if (recommit)
            h.commit();
        const auto rest = render_blocks(*h.unit, 200, 0, [](unit_buses&, uint32_t, uint32_t) {})[0];
        out.insert(out.end(), rest.begin(), rest.end());
        return out;
    };
    const std::vector<int32_t> straight = run(false);
    ASSERT_EQ(straight[300], 9000);
    EXPECT_EQ(run(true), straight);
}

TEST(EffectMemoryClear, ChangingOnlyTheBlock1SubVariantClearsItsFinalPair)
{
    fx_test::host h;
    h.download(build_program({0, 0, 2, 8, 0, 2}));
    h.param(7, 16384);
    h.commit();
    h.run();
    play(h, 48);
    h.core().net.step.fL.v[3] = 77; // stands for what the pair held
    replace_words(h, build_program({0, 0, 2, 8, 1, 2}), 670, 679);
    ASSERT_EQ(h.core().recognised.v[variant_block1_sub], 1);
    h.commit();
    for (int32_t v : h.core().net.step.fL.v)
        EXPECT_EQ(v, 0);
}

TEST(EffectMemoryClear, AHoldReleaseClearsAllDelayMemoryAndKeepsTheProgram)
{
    fx_test::host h;
    fill_variant2(h);
    h.control(48, 0x80);
    h.control(48, 0x00);
    EXPECT_TRUE(all_zero(h.core().net.block3_v2.Y[0]));
    EXPECT_EQ(h.core().net.time.i0, 31u);
    EXPECT_EQ(h.core().net.time.full_pos, 0u);
    EXPECT_EQ(h.core().committed.v[variant_block3], 2);
    EXPECT_EQ(h.core().active, 1);
}

// Negative delay values are raised by the size of area A; an empty area A
// (memory split 8) cannot raise them, and the read stays bounded.
TEST(EffectDelayReads, NegativeDelaysWithAnEmptyAreaEnd)
{
    fx_test::host h;
    h.download(build_program({0, 0, 2, 0, 0, 2}));
    h.control(58, 8 << 2);
    h.control(59, 0);
    ASSERT_EQ(h.core().delay_a_size, 0);
    for (int k : {0, 826, 832, 842, 848, 854, 14, 17, 1118})
        h.param(k, k >= 800 && k < 1000 ? 32768 : 16384);
    h.scaled(0, -32768); // vA = (S[0] >> 11) + 2: far below zero
    h.commit();
    h.run();
    const auto out = fx_test::render_with(*h.unit, 480, bus_send_b_left, fx_test::impulse(8000));
    EXPECT_EQ(out[bus_main_left].size(), 480u);
    EXPECT_EQ(effect_raise_delay(h.core(), -5), 0);
    h.control(58, 7 << 2);
    h.control(59, 0);
    EXPECT_EQ(effect_raise_delay(h.core(), -5), 1024 - 5);
    EXPECT_EQ(effect_raise_delay(h.core(), -32768), 0);
    EXPECT_EQ(effect_raise_delay(h.core(), -1025), 1023);
}

} // namespace

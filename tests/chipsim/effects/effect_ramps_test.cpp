// Commits: parameters glide to their targets while the core runs and jump while
// it is stopped; delay lengths and scaled parameters take their targets at once.
#include <gtest/gtest.h>

#include "effect_program.h"

namespace {

using fx_test::build_program;

// A running class-0 program with block [3] variant 0 whose parameter 7 has
// reached from_value.
struct ramp_fixture {
    fx_test::host h;
    explicit ramp_fixture(int32_t from_value)
    {
        h.download(build_program({0, 0, 2, 0, 0, 2}));
        h.param(7, from_value);
        h.commit();
        h.run();
    }
    // Core steps until parameter p is at its target; -1 when it never lands.
    int steps_to_land(int p, int limit = 2000)
    {
        unit_buses buses(1);
        for (int n = 0; n < limit; ++n) {
            if (h.core().current[p] == h.core().target[p] && !h.core().ramp[p])
                return n;
            effect_unit_render(*h.unit, 1, buses.ptr, 0);
        }
        return -1;
    }
};

TEST(EffectRamps, AStoppedCommitSetsEveryParameterAtOnce)
{
    fx_test::host h;
    h.download(build_program({0, 0, 2, 0, 0, 2}));
    h.param(7, 1000);
    h.param(820, 2000);
    h.commit();
    EXPECT_EQ(h.core().current[7], 1000);
    EXPECT_EQ(h.core().current[820], 2000);
    EXPECT_EQ(h.core().any_ramp, 0);
}

TEST(EffectRamps, ARunningCommitGlidesBy1Over256AndLandsExactly)
{
    struct glide {
        int32_t from, to;
        int32_t step;
        int steps;
    };
    const glide cases[] = {{0, 100, 1, 100}, {0, 511, 1, 511}, {0, 512, 2, 256}, {0, 1000, 3, 334},
                           {1000, 0, -3, 334}, {-200, -100, 1, 100}, {32767, -32768, -255, 257}};
    for (const glide& g : cases) {
        ramp_fixture f(g.from);
        f.h.param(7, g.to);
        f.h.commit();
        EXPECT_EQ(f.h.core().step[7], g.step) << g.from << " -> " << g.to;
        EXPECT_EQ(f.h.core().any_ramp, 1);
        const int landed = f.steps_to_land(7);
        EXPECT_EQ(landed, g.steps) << g.from << " -> " << g.to;
        EXPECT_EQ(f.h.core().current[7], g.to);
        EXPECT_EQ(f.h.core().any_ramp, 0);
    }
}

TEST(EffectRamps, NoRampOvershootsItsTarget)
{
    ramp_fixture f(0);
    f.h.param(7, 1000);
    f.h.commit();
    unit_buses buses(1);
    for (int n = 0; n < 400; ++n) {
        effect_unit_render(*f.h.unit, 1, buses.ptr, 0);
        ASSERT_LE(f.h.core().current[7], 1000) << n;
    }
}

// A coefficient written while a glide runs moves the target the glide heads
// for: the glide keeps its step and ends on the new target, never past it.
TEST(EffectRamps, ACoefficientWrittenDuringAGlideMovesWhereItEnds)
{
    struct retarget_case {
        int32_t new_target;
        int steps_after; // core steps from the write until the glide has ended
    };
    // From 300 with step 3: 500 is 67 steps away; 100 and 300 are reached or
    // passed by the next step, which lands on them.
    const retarget_case cases[] = {{500, 67}, {100, 1}, {300, 1}};
    for (const retarget_case& c : cases) {
        ramp_fixture f(0);
        f.h.param(7, 1000);
        f.h.commit();
        unit_buses buses(1);
        for (int n = 0; n < 100; ++n)
            effect_unit_render(*f.h.unit, 1, buses.ptr, 0);
        ASSERT_EQ(f.h.core().current[7], 300);
        f.h.param(7, c.new_target);
        EXPECT_EQ(f.steps_to_land(7), c.steps_after) << c.new_target;
        EXPECT_EQ(f.h.core().current[7], c.new_target);
        for (int n = 0; n < 400; ++n)
            effect_unit_render(*f.h.unit, 1, buses.ptr, 0);
        EXPECT_EQ(f.h.core().current[7], c.new_target) << c.new_target;
        EXPECT_EQ(f.h.core().any_ramp, 0);
    }
}

TEST(EffectRamps, AChangedVariantJumpsWhileTheOthersGlide)
{
    ramp_fixture f(0);
    f.h.param(7, 1000);
    f.h.param(820, 500);
    f.h.commit();
    ASSERT_EQ(f.h.core().current[820], 0); // [3] unchanged: it ramps too
    // The same program with block [3] variant 1: its parameters are set at once.
    fx_test::program_image p = build_program({0, 0, 2, 1, 0, 2});
    f.h.control(48, 0x41);
    f.h.address(19);
    for (int w = 19; w <= 28; ++w)
        f.h.program_word(p[static_cast<size_t>(w)]);
    f.h.control(61, 19);
    f.h.control(76, 28);
    f.h.control(61, 0);
    f.h.control(76, 0);
    f.h.control(48, 0x40);
    ASSERT_EQ(f.h.core().recognised.v[variant_block3], 1);
    f.h.param(860, 700);
    f.h.param(7, 2000);
    f.h.commit();
    EXPECT_EQ(f.h.core().current[860], 700);
    EXPECT_NE(f.h.core().current[7], 2000);
    EXPECT_EQ(f.h.core().ramp[7], 1);
}

TEST(EffectRamps, ScaledParametersAndDelayLengthsTakeTheirTargetsAtCommit)
{
    fx_test::host h;
    fx_test::program_image p = build_program({0, 0, 1, 0, 0, 2});
    fx_test::set_delay_length(p, delay_block2_v1, 18, 700);
    h.download(p);
    h.run();
    EXPECT_EQ(h.core().delay_target[18], 700);
    EXPECT_EQ(h.core().delay_current[18], 0);
    h.scaled(0, 40); // word 36 -> S[0], coefficient x 256
    EXPECT_EQ(h.core().scaled_target[0], 40 * 256);
    h.commit();
    EXPECT_EQ(h.core().delay_current[18], 700);
    EXPECT_EQ(h.core().scaled_current[0], 40 * 256);
}

TEST(EffectRamps, NegativeDelayDifferencesWrapByTheirArea)
{
    struct wrap_case {
        bool area_b;
        int32_t k; // memory split: area A 8192 - 1024 k, area B 1024 k
        int16_t expect;
    };
    const wrap_case cases[] = {{false, 0, 8192 - 100}, {true, 3, 3072 - 100}, {false, 3, 5120 - 100}};
    for (const wrap_case& c : cases) {
        fx_test::host h;
        // Word 128 and 151 give delay length 19 of block [2] variant 1.
        fx_test::program_image p = build_program({0, 0, 1, 0, 0, 2});
        fx_test::set_delay_address(p, 151, 500);
        fx_test::set_delay_address(p, 128, 400, c.area_b); // f(128) - f(151) = -100
        h.control(58, static_cast<uint8_t>(c.k << 2));
        h.control(59, 0);
        h.download_words(p);
        ASSERT_EQ(h.core().recognised.v[variant_block2], 1);
        EXPECT_EQ(h.core().delay_target[19], c.expect) << c.area_b << " " << c.k;
    }
}

TEST(EffectRamps, TheConversionMovesBit14ToTheSign)
{
    EXPECT_EQ(effect_coef_convert(0x4000), -32768);
    EXPECT_EQ(effect_coef_convert(0x8000), 0x4000);
    EXPECT_EQ(effect_coef_convert(0x0001), 0x0800);
    EXPECT_EQ(effect_coef_convert(0x0002), 0x0002);
    EXPECT_EQ(effect_coef_convert(0xFFFF), -1);
    // A bit permutation: every value has exactly one source.
    std::vector<bool> seen(0x10000);
    for (uint32_t c = 0; c < 0x10000; ++c)
        seen[static_cast<uint16_t>(effect_coef_convert(static_cast<uint16_t>(c)))] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 0x10000);
}

TEST(EffectRamps, AResetZeroesTheParametersAndKeepsTheDelayLengths)
{
    fx_test::host h;
    fx_test::program_image p = build_program({0, 0, 1, 0, 0, 2});
    fx_test::set_delay_length(p, delay_block2_v1, 18, 321);
    h.download(p);
    h.param(7, 1234);
    h.commit();
    ASSERT_EQ(h.core().delay_current[18], 321);
    h.control(48, 0x80);
    h.control(48, 0x00);
    EXPECT_EQ(h.core().current[7], 0);
    EXPECT_EQ(h.core().target[7], 0);
    EXPECT_EQ(h.core().delay_current[18], 321);
    EXPECT_EQ(h.core().delay_target[18], 321);
}

} // namespace

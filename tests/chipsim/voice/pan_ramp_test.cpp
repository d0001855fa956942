/*
 * Renders blocks of left and right gains from pan requests and compares them with the pan law. A
 * request combines its pans into one clamped position, and the ramp either jumps to that
 * position's gains or glides there evenly in decibels. The pan_ramp object carries its progress
 * and the last key state from block to block, so the glide tests first render a short block that
 * jumps to a known start. A key-on edge or a missing smoothing flag makes a request jump.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "chipsim/voice/pan_ramp.h"

namespace {

constexpr int32_t smooth = INT32_MIN; // bit 31: the move glides

// Indexed by pan, from 0 at hard left to 31 at hard right; the right gain is the same table read
// from the other end. Entries 15 and 16 are equal, so the centre covers two pan values.
const int32_t left_gain[32] = {32767, 32767, 32767, 32533, 32068, 31838, 31158, 30713,
                               30057, 29205, 28376, 27571, 26597, 25473, 24396, 23198,
                               23198, 22058, 20675, 19379, 17904, 16423, 14956, 13426,
                               11795, 10141, 8532,  6827,  5156,  3446,  1727,  0};

struct Gains {
    std::vector<int32_t> left, right;
};

Gains run(pan_ramp& ramp, const pan_ramp_params& p, uint32_t n) {
    // Gains are never negative, so a -1 in the extra last entry can only survive if the block
    // stays within its length, even when n is 0.
    Gains g{std::vector<int32_t>(n + 1, -1), std::vector<int32_t>(n + 1, -1)};
    pan_ramp_render(&ramp, p, g.left.data(), g.right.data(), n);
    EXPECT_EQ(g.left[n], -1);
    EXPECT_EQ(g.right[n], -1);
    g.left.pop_back();
    g.right.pop_back();
    return g;
}

TEST(PanGain, EveryPanGivesItsGains) {
    pan_ramp ramp(22050);
    for (int32_t v = 0; v < 32; ++v) {
        EXPECT_EQ(pan_gain_left(v), left_gain[v]) << "pan " << v;
        EXPECT_EQ(pan_gain_right(v), left_gain[31 - v]) << "pan " << v;
        EXPECT_EQ(pan_gain_left(v + 32 * 7), left_gain[v]) << "pan " << v; // bits 4-0 only
        EXPECT_EQ(pan_gain_right(&ramp, v - 64), left_gain[31 - v]) << "pan " << v;
        EXPECT_EQ(pan_gain_left(&ramp, v), left_gain[v]) << "pan " << v;
    }
}

// The law keeps the power constant and steps the pan angle by 3 degrees.
TEST(PanGain, ConstantPowerInThreeDegreeSteps) {
    for (int32_t v = 0; v < 32; ++v) {
        const double l = pan_gain_left(v) / 32768.0;
        const double r = pan_gain_right(v) / 32768.0;
        EXPECT_NEAR(10 * std::log10(l * l + r * r), 0.0, 0.06) << "pan " << v;
        const double angle = std::atan2(r, l) * 180 / std::numbers::pi;
        // Pans 15 and 16 both stand at 45 degrees, so from 16 on the angle lags by one step: pan
        // 31 gives 3 * 30 = 90 degrees.
        const double expected = v <= 15 ? 3.0 * v : 3.0 * (v - 1);
        EXPECT_NEAR(angle, expected, 0.25) << "pan " << v;
    }
}

TEST(PanRamp, PositionIsTheSumOfThePansClampedToTheLaw) {
    struct Case {
        const char* what;
        pan_ramp_params p;
        int32_t left, right;
    };
    // The position is the sum of the pans' distances from 16, clamped to -16..15, and position +
    // 16 indexes the law. Own pan 40 with group pan 0 gives 24 + 0 - 16 = 8, hence left_gain[24]
    // and left_gain[7]. Pan mode raises both gains by 3 dB, capped at full: voice pan 8 has 13426
    // on the right, which becomes 18965. The extreme own pans could overflow a plain 32-bit sum
    // before the clamp.
    const Case cases[] = {
        {"three centred pans", {16, 16, 16, 0, 1, 0}, 23198, 23198},
        {"three centred pans, pan mode", {16, 16, 16, 0, 1, 1}, 32767, 32767},
        {"voice and group hard left", {16, 0, 0, 0, 1, 0}, 32767, 0},
        {"voice and group hard right", {16, 31, 31, 0, 1, 0}, 0, 32767},
        {"own pan only", {20, 16, 16, 0, 1, 0}, left_gain[20], left_gain[11]},
        {"own pan 40 pushes past the right edge", {40, 16, 0, 0, 1, 0}, left_gain[24],
         left_gain[7]},
        {"own pan 40 with a right voice pan clamps", {40, 31, 16, 0, 1, 0}, 0, 32767},
        {"negative own pan clamps left", {-1000, 16, 16, 0, 1, 0}, 32767, 0},
        {"extreme own pan does not wrap", {INT32_MIN, 16, 16, 0, 1, 0}, 32767, 0},
        {"extreme own pan does not wrap right", {INT32_MAX, 16, 16, 0, 1, 0}, 0, 32767},
        {"pan mode ignores own pan", {0, 16, 16, 0, 1, 1}, 32767, 32767},
        {"pan mode, left", {16, 8, 16, 0, 1, 1}, 32767, 18965}, // 31.2 dB - 3 dB
        {"group only ignores the voice pan", {16, 0, 26, 1, 1, 0}, left_gain[26],
         left_gain[5]},
        {"only bits 4-0 of the mix pans count", {16, 16 + 64, 16 + 32, 0, 1, 0}, 23198,
         23198},
    };
    for (const Case& c : cases) {
        pan_ramp ramp(48000);
        const Gains g = run(ramp, c.p, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(g.left[i], c.left) << c.what;
            EXPECT_EQ(g.right[i], c.right) << c.what;
        }
    }
}

TEST(PanRamp, SmoothedHardLeftToHardRightGlidesForTheRateLength) {
    struct Case {
        uint32_t rate;
        uint32_t length;
    };
    for (const Case c : {Case{22050, 512}, Case{24000, 512}, Case{44100, 1024},
                         Case{48000, 1024}}) {
        pan_ramp ramp(c.rate);
        // This block jumps on the key-on edge. The next one keeps the key at 1, so there is no new
        // edge and the two flags make it glide.
        run(ramp, {0, 0 | smooth, 16 | smooth, 0, 1, 0}, 4);
        const Gains g = run(ramp, {31, 31 | smooth, 16 | smooth, 0, 1, 0}, c.length + 32);
        for (uint32_t i = 1; i < c.length - 1; ++i) {
            ASSERT_LE(g.left[i], g.left[i - 1]) << c.rate << " Hz sample " << i;
            ASSERT_GE(g.right[i], g.right[i - 1]) << c.rate << " Hz sample " << i;
            ASSERT_GT(g.left[i], 0) << c.rate << " Hz sample " << i;
        }
        // The right side climbs evenly in decibels from 96 dB down, so half way its gain is only
        // about 130.
        EXPECT_LT(g.right[c.length / 2], 400) << c.rate << " Hz"; // 48 dB up from silence
        for (uint32_t i = c.length - 1; i < g.left.size(); ++i) {
            ASSERT_EQ(g.left[i], 0) << c.rate << " Hz sample " << i;
            ASSERT_EQ(g.right[i], 32767) << c.rate << " Hz sample " << i;
        }
        EXPECT_EQ(ramp.ramping, 0);
    }
}

// The two outermost positions share the left attenuation (0 dB); a move between
// them changes only the right side and must still glide there.
TEST(PanRamp, AMoveThatChangesOnlyTheRightSideReachesIt) {
    pan_ramp ramp(48000);
    run(ramp, {0, 16 | smooth, 16 | smooth, 0, 1, 0}, 4); // position -16: right silent
    // The left side starts on its target here. A ramp that judged the need to glide by the left
    // side alone would leave the right side silent instead of bringing it to 1727.
    const Gains g = run(ramp, {1, 16 | smooth, 16 | smooth, 0, 1, 0}, 1100);
    for (int32_t l : g.left) {
        ASSERT_EQ(l, 32767);
    }
    EXPECT_LT(g.right[200], 1727);
    EXPECT_GT(g.right[200], 0);
    EXPECT_LT(g.right[1022], 1727);
    for (size_t i = 1023; i < g.right.size(); ++i) {
        ASSERT_EQ(g.right[i], 1727) << i;
    }
    // And back: the right side falls to silence again.
    const Gains back = run(ramp, {0, 16 | smooth, 16 | smooth, 0, 1, 0}, 1024);
    EXPECT_GT(back.right[500], 0);
    EXPECT_EQ(back.right[1023], 0);
}

// Neighbouring positions glide in steps that are not multiples of 2^16; a new
// target in mid-glide must still land exactly on both sides.
TEST(PanRamp, RetargetingMidGlideLandsExactly) {
    struct Case {
        int32_t from, via, to;
        uint32_t after;
    };
    // The new target arrives one sample into the first glide, part way, or at 1023, one sample
    // before it would land. It starts a full 1024-sample glide, so index 1023 is the first that
    // must be exact.
    for (const Case c : {Case{16, 17, 15, 300}, Case{3, 4, 2, 77}, Case{29, 28, 30, 1023},
                         Case{16, 20, 17, 1}}) {
        pan_ramp ramp(48000);
        run(ramp, {c.from, 16 | smooth, 16 | smooth, 0, 1, 0}, 1);
        run(ramp, {c.via, 16 | smooth, 16 | smooth, 0, 1, 0}, c.after);
        const Gains g = run(ramp, {c.to, 16 | smooth, 16 | smooth, 0, 1, 0}, 1500);
        for (size_t i = 1023; i < g.left.size(); ++i) {
            ASSERT_EQ(g.left[i], left_gain[c.to]) << c.from << " > " << c.via << " > " << c.to;
            ASSERT_EQ(g.right[i], left_gain[31 - c.to]) << c.from << " > " << c.via << " > " << c.to;
        }
        EXPECT_EQ(ramp.ramping, 0);
    }
}

TEST(PanRamp, JumpsOnKeyOnEdgeOrWithoutBothSmoothingFlags) {
    struct Case {
        const char* what;
        int32_t voice_flag, group_flag, group_only, last_key, key;
    };
    const Case cases[] = {
        {"key-on edge", smooth, smooth, 0, 0, 1},
        {"voice pan not smoothed", 0, smooth, 0, 1, 1},
        {"group pan not smoothed", smooth, 0, 0, 1, 1},
        {"group only, group pan not smoothed", smooth, 0, 1, 1, 1},
    };
    for (const Case& c : cases) {
        pan_ramp ramp(48000);
        run(ramp, {16, 16, 16, c.group_only, c.last_key, 0}, 1);
        // Each case asks for hard left. Group only ignores the voice pan, so there the group pan
        // itself must be 0; otherwise it stays centred and the voice pan moves the position.
        const Gains g =
            run(ramp, {16, 0 | c.voice_flag, (c.group_only ? 0 : 16) | c.group_flag,
                       c.group_only, c.key, 0}, 2);
        EXPECT_EQ(g.left[0], 32767) << c.what;
        EXPECT_EQ(g.right[0], 0) << c.what;
    }
    // With group only, the group pan's flag alone asks for the glide.
    pan_ramp ramp(48000);
    run(ramp, {16, 16, 16, 1, 1, 0}, 1);
    const Gains g = run(ramp, {16, 0, 0 | smooth, 1, 1, 0}, 1024);
    EXPECT_GT(g.right[100], 0);
    EXPECT_EQ(g.right[1023], 0);
}

TEST(PanRamp, PanModeRaisesAGlideBy3dB) {
    pan_ramp plain(48000);
    pan_ramp raised(48000);
    const pan_ramp_params from{16, 31 | smooth, 16 | smooth, 0, 1, 0};
    const pan_ramp_params to{16, 0 | smooth, 16 | smooth, 0, 1, 0};
    run(plain, from, 1);
    pan_ramp_params from_raised = from;
    from_raised.pan_mode = 1;
    pan_ramp_params to_raised = to;
    to_raised.pan_mode = 1;
    run(raised, from_raised, 1);
    const Gains a = run(plain, to, 1024);
    const Gains b = run(raised, to_raised, 1024);
    // The raise is added on top of the gliding attenuation, so it stays 3 dB along the way. Near
    // the start the raised gain would be capped at full, and by sample 400 the plain gain is down
    // to about 430, after which rounding weighs more.
    for (int i : {100, 250, 400}) {
        const double boost = 20 * std::log10(double(b.right[i]) / a.right[i]);
        EXPECT_NEAR(boost, 3.0, 0.05) << "sample " << i;
    }
    EXPECT_EQ(b.left[1023], 32767);
    EXPECT_EQ(b.right[1023], 1); // silence raised by 3 dB is 93 dB down: gain 1
    EXPECT_EQ(a.right[1023], 0);
}

TEST(PanRamp, StartsAtFullGainAndAnEmptyBlockStillTakesTheRequest) {
    pan_ramp ramp(32000);
    EXPECT_EQ(ramp.shift, 10);
    // Key 0 gives no edge, so this glides from the initial full gain. The centre is 3 dB down, and
    // one step of 3/1024 dB is too small to show in the first sample.
    const Gains first = run(ramp, {16, 16 | smooth, 16 | smooth, 0, 0, 0}, 1);
    EXPECT_EQ(first.left[0], 32767);
    EXPECT_EQ(first.right[0], 32767);
    run(ramp, {16, 0, 16, 0, 1, 0}, 0);
    const Gains g = run(ramp, {16, 0 | smooth, 16 | smooth, 0, 1, 0}, 1);
    EXPECT_EQ(g.left[0], 32767);
    EXPECT_EQ(g.right[0], 0);
}

} // namespace

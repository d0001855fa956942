#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "chipsim/tables/voice_tables.h"
#include "chipsim/voice/level_ramp.h"

namespace {

constexpr int32_t smooth = INT32_MIN; // bit 31: the change glides

double gain_db(int32_t gain) { return 20.0 * std::log10(gain / 32768.0); }

std::vector<int32_t> run(level_ramp& ramp, const level_ramp_params& p, uint32_t n) {
    std::vector<int32_t> out(n + 1, -1); // one guard entry that must stay untouched
    level_ramp_process(&ramp, p, out.data(), n);
    EXPECT_EQ(out[n], -1);
    out.pop_back();
    return out;
}

TEST(LevelToGain, EveryLevelGivesItsGain) {
    const int32_t expected[32] = {0,     134,   247,   460,   734,   1082,  1485,  1966,
                                  2493,  3093,  3757,  4497,  5307,  6172,  7128,  8055,
                                  9169,  10288, 11460, 12675, 14018, 15504, 16902, 18427,
                                  19945, 21587, 23365, 25109, 26982, 28787, 30935, 32767};
    level_ramp ramp(48000);
    for (int32_t level = 0; level < 32; ++level) {
        EXPECT_EQ(level_to_gain(level), expected[level]) << "level " << level;
        // Only bits 4-0 count, and the object plays no part.
        EXPECT_EQ(level_to_gain(level | 0x7FFFFFE0), expected[level]) << "level " << level;
        EXPECT_EQ(level_to_gain(&ramp, level + 96), expected[level]) << "level " << level;
    }
}

TEST(LevelToGain, LevelsSitWhereTheirAttenuationsSay) {
    struct Case {
        int32_t level;
        double db;
    };
    for (const Case c : {Case{31, 0.0}, Case{30, -0.56}, Case{16, -11.1}, Case{8, -22.4},
                         Case{1, -47.8}}) {
        EXPECT_NEAR(gain_db(level_to_gain(c.level)), c.db, 0.07) << "level " << c.level;
    }
    for (int32_t level = 1; level < 32; ++level) {
        EXPECT_GT(level_to_gain(level), level_to_gain(level - 1)) << "level " << level;
    }
}

TEST(ExpGainTable, FollowsTenthsOfADecibelDownToSilence) {
    EXPECT_EQ(exp_gain_table[0], 32767);
    EXPECT_EQ(exp_gain_table[320], 3277); // 20 dB
    for (int i = 1536; i < exp_gain_table_size; ++i) {
        EXPECT_EQ(exp_gain_table[i], 0) << i;
    }
    // Entry i sits i/16 dB down, within the rounding of the gain.
    for (int i = 1; i < 1536; ++i) {
        const int32_t g = exp_gain_table[i];
        ASSERT_LT(g, exp_gain_table[i - 1] + (i < 100 ? 0 : 1)) << "entry " << i;
        if (g >= 100) {
            EXPECT_NEAR(gain_db(g), -i / 16.0, 20 * std::log10(1 + 0.5 / g) + 1e-9) << "entry " << i;
        }
    }
}

TEST(LevelRamp, AttenuationsOfTwoLevelsAddAndSaturateAtSilence) {
    struct Case {
        int32_t a, b, skip_a, gain;
    };
    const Case cases[] = {
        {16, 16, 0, 2547},  // 355/16 dB
        {31, 31, 0, 32767}, {0, 31, 0, 0}, {31, 0, 0, 0},
        {0, 0, 0, 0},       // two silences cap at silence
        {1, 1, 0, 1},       // 95.5 dB down: the last step above silence
        {0, 16, 1, 9169},   // the skipped level plays no part
    };
    for (const Case& c : cases) {
        level_ramp ramp(48000);
        const auto out = run(ramp, {c.a, c.b, c.skip_a, 1}, 4);
        for (int32_t g : out) {
            EXPECT_EQ(g, c.gain) << c.a << " + " << c.b << " skip " << c.skip_a;
        }
    }
}

TEST(LevelRamp, ANewRampStartsAtFullGain) {
    level_ramp ramp(32000);
    EXPECT_EQ(ramp.shift, 10);
    // A smoothed request without a key-on edge glides away from 0 dB: the first
    // sample is one step (1.5/16 dB at this length) below full gain.
    const auto out = run(ramp, {31 | smooth, 0 | smooth, 0, 0}, 2);
    EXPECT_EQ(out[0], exp_gain_table[1]);
    EXPECT_EQ(out[1], exp_gain_table[3]);
}

// A smoothed fall from full level to silence: linear in dB, exact length per rate.
TEST(LevelRamp, SmoothedFallGlidesForTheRateLengthAndLandsOnSilence) {
    struct Case {
        uint32_t rate;
        uint32_t length;
    };
    for (const Case c : {Case{22050, 512}, Case{24000, 512}, Case{32000, 1024},
                         Case{44100, 1024}, Case{48000, 1024}, Case{11025, 1024}}) {
        level_ramp ramp(c.rate);
        run(ramp, {31, 31, 0, 1}, 8); // keyed on at full level
        const auto out = run(ramp, {0 | smooth, 31 | smooth, 0, 1}, c.length + 64);
        for (uint32_t i = 1; i < c.length - 1; ++i) {
            ASSERT_LE(out[i], out[i - 1]) << c.rate << " Hz sample " << i;
            ASSERT_GT(out[i], 0) << c.rate << " Hz sample " << i;
        }
        for (uint32_t i = c.length - 1; i < out.size(); ++i) {
            ASSERT_EQ(out[i], 0) << c.rate << " Hz sample " << i;
        }
        // Half way through the gain is half way down in decibels (48 dB).
        EXPECT_NEAR(gain_db(out[c.length / 2 - 1]), -48.0, 0.1) << c.rate << " Hz";
        EXPECT_NEAR(gain_db(out[c.length / 4 - 1]), -24.0, 0.1) << c.rate << " Hz";
    }
}

TEST(LevelRamp, JumpsOnKeyOnEdgeOrWhenSmoothingIsNotAskedFor) {
    struct Case {
        const char* what;
        int32_t flag_a, flag_b, last_key, key;
    };
    const Case cases[] = {
        {"key-on edge with smoothing", smooth, smooth, 0, 1},
        {"no smoothing flags", 0, 0, 1, 1},
        {"only level A smoothed", smooth, 0, 1, 1},
        {"only level B smoothed", 0, smooth, 1, 1},
    };
    for (const Case& c : cases) {
        level_ramp ramp(44100);
        run(ramp, {31, 31, 0, c.last_key}, 1);
        const auto out = run(ramp, {16 | c.flag_a, 31 | c.flag_b, 0, c.key}, 4);
        for (int32_t g : out) {
            EXPECT_EQ(g, 9169) << c.what;
        }
    }
    // The first request after construction keyed on jumps, whatever the flags.
    level_ramp fresh(44100);
    EXPECT_EQ(run(fresh, {0 | smooth, 31 | smooth, 0, 1}, 1)[0], 0);
}

TEST(LevelRamp, SkippedLevelAndItsFlagAreIgnored) {
    // Level B alone decides the smoothing when A is skipped.
    level_ramp glide(48000);
    run(glide, {31, 31, 0, 1}, 1);
    const auto g = run(glide, {31 /* no flag */, 16 | smooth, 1, 1}, 1024);
    EXPECT_NEAR(gain_db(g[511]), -11.06 / 2, 0.1); // half way down in decibels
    EXPECT_EQ(g[1023], 9169);

    level_ramp jump(48000);
    run(jump, {31, 31, 0, 1}, 1);
    EXPECT_EQ(run(jump, {0 | smooth, 16, 1, 1}, 1)[0], 9169);
}

TEST(LevelRamp, RepeatingTheTargetLeavesTheGlideRunning) {
    level_ramp once(48000);
    level_ramp again(48000);
    const level_ramp_params start{31, 31, 0, 1};
    const level_ramp_params fall{8 | smooth, 31 | smooth, 0, 1};
    run(once, start, 1);
    run(again, start, 1);
    std::vector<int32_t> a = run(once, fall, 300);
    std::vector<int32_t> b = run(again, fall, 300);
    ASSERT_EQ(a, b);
    // Same attenuation from a different pair of levels, still smoothed.
    const auto a2 = run(once, {8 | smooth, 31 | smooth, 0, 1}, 800);
    const auto b2 = run(again, {31 | smooth, 8 | smooth, 0, 1}, 800);
    EXPECT_EQ(a2, b2);
    EXPECT_EQ(a2[723], level_to_gain(8)); // 300 + 724 = 1024 samples in all
    EXPECT_GT(a2[722], level_to_gain(8));
}

TEST(LevelRamp, ANewTargetMidGlideStartsAFullGlideFromWhereItIs) {
    level_ramp ramp(48000);
    run(ramp, {31, 31, 0, 1}, 1);
    const auto first = run(ramp, {0 | smooth, 31 | smooth, 0, 1}, 512);
    EXPECT_NEAR(gain_db(first[511]), -48.0, 0.1);
    // Back up to full level: a fresh 1024-sample glide from -48 dB.
    const auto back = run(ramp, {31 | smooth, 31 | smooth, 0, 1}, 1100);
    EXPECT_NEAR(gain_db(back[0]), -48.0, 0.2);
    EXPECT_NEAR(gain_db(back[511]), -24.0, 0.1);
    EXPECT_LT(back[1000], 32767);
    for (size_t i = 1023; i < back.size(); ++i) {
        ASSERT_EQ(back[i], 32767) << i;
    }
}

// Glides between neighbouring levels take steps that are not multiples of 2^16; a
// new target in mid-glide must still land exactly, from either direction.
TEST(LevelRamp, RetargetingMidGlideLandsExactlyOnTheNewLevel) {
    struct Case {
        int32_t from, via, to;
        uint32_t after;
    };
    for (const Case c : {Case{31, 30, 31, 300}, Case{30, 31, 29, 77}, Case{5, 4, 6, 1023},
                         Case{17, 16, 17, 1}}) {
        level_ramp ramp(48000);
        run(ramp, {c.from, 31, 0, 1}, 1);
        run(ramp, {c.via | smooth, 31 | smooth, 0, 1}, c.after);
        const auto out = run(ramp, {c.to | smooth, 31 | smooth, 0, 1}, 1500);
        for (size_t i = 1023; i < out.size(); ++i) {
            ASSERT_EQ(out[i], level_to_gain(c.to)) << c.from << " > " << c.via << " > " << c.to
                                                    << " sample " << i;
        }
        EXPECT_EQ(ramp.ramping, 0);
    }
}

TEST(LevelRamp, AnEmptyBlockStillTakesTheRequest) {
    level_ramp ramp(48000);
    run(ramp, {31, 31, 0, 1}, 1);
    run(ramp, {16, 31, 0, 1}, 0);
    EXPECT_EQ(run(ramp, {16 | smooth, 31 | smooth, 0, 1}, 1)[0], 9169);
}

} // namespace

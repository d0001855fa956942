/*
 * Reads the filter's lookup tables directly, without running a filter, and checks them against
 * fixed values and shape rules. The 48 kHz set is the reference: its entries are compared with
 * exact numbers, and the other output rates are held to the same behaviour per second or per
 * octave. Cutoff entries are stored as a mantissa and a shift, so those tests first join the two
 * into one coefficient. The tests share no changing state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "chipsim/tables/voice_tables.h"

namespace {

// Joins the two stored parts, dropping the fraction: level 6144 at 48 kHz has mantissa 511 and
// shift 4, so 511 * 16 = 8176, and 8176 >> 4 = 511.
int32_t coef(int rate_index, int level) {
    return (cutoff_coef_mantissa[rate_index][level] * 16) >> cutoff_coef_shift[rate_index][level];
}

constexpr int r48 = voice_rate_index(48000);

TEST(VoiceFilterTables, RateSetsAreChosenByTheOutputRate) {
    EXPECT_EQ(voice_rate_index(22050), 0);
    EXPECT_EQ(voice_rate_index(24000), 1);
    EXPECT_EQ(voice_rate_index(32000), 2);
    EXPECT_EQ(voice_rate_index(44100), 3);
    EXPECT_EQ(voice_rate_index(48000), 4);
    // An unlisted rate, even 0, falls back to the 48 kHz set, so the index stays inside the
    // tables.
    EXPECT_EQ(voice_rate_index(96000), 4);
    EXPECT_EQ(voice_rate_index(0), 4);
}

TEST(VoiceFilterTables, CutoffCoefficientsAtTellingLevels) {
    struct Case {
        int level;
        int mantissa, shift, c;
    };
    const Case cases[] = {{1024, 256, 13, 0},   {6144, 511, 4, 511}, {7168, 511, 2, 2044},
                          {7680, 511, 1, 4088}, {8184, 507, 0, 8112}};
    for (const Case& k : cases) {
        EXPECT_EQ(cutoff_coef_mantissa[r48][k.level], k.mantissa) << k.level;
        EXPECT_EQ(cutoff_coef_shift[r48][k.level], k.shift) << k.level;
        EXPECT_EQ(coef(r48, k.level), k.c) << k.level;
    }
    for (int level = 8; level < 1536; ++level) {
        ASSERT_EQ(coef(r48, level), 0) << level;
    }
    EXPECT_EQ(coef(r48, 1536), 1);
}

TEST(VoiceFilterTables, CutoffCoefficientsRiseAnOctavePer512LevelsUpToTheCeiling) {
    for (int r = 0; r < voice_rate_count; ++r) {
        EXPECT_EQ(coef(r, 8), 0) << "rate set " << r;
        for (int level = 9; level <= 8184; ++level) {
            ASSERT_GE(coef(r, level), coef(r, level - 1)) << "rate set " << r << " level " << level;
            ASSERT_LE(coef(r, level), 8128) << "rate set " << r << " level " << level;
            // The mantissa keeps its ninth bit set, so precision holds as the shift grows. The
            // ceiling 8128 is mantissa 508 with shift 0.
            ASSERT_GE(cutoff_coef_mantissa[r][level], 256);
            ASSERT_LE(cutoff_coef_mantissa[r][level], 511);
            ASSERT_LE(cutoff_coef_shift[r][level], 15);
        }
        // The range avoids both ends: lower coefficients are so small that dropped fractions would
        // spoil the ratio, and higher ones run into the ceiling. The stride of 37 varies the
        // position within the octave.
        for (int level = 5200; level + 512 <= 7500; level += 37) {
            const double ratio = double(coef(r, level + 512)) / coef(r, level);
            ASSERT_NEAR(ratio, 2.0, 0.03) << "rate set " << r << " level " << level;
        }
    }
    // Every set but 48 kHz's reaches the ceiling at the top level.
    for (int r = 0; r < voice_rate_count - 1; ++r) {
        EXPECT_EQ(coef(r, 8184), 8128) << "rate set " << r;
    }
}

TEST(VoiceFilterTables, EnvelopeAndLfoStepsAreRateIndependentInTime) {
    const int32_t rates_48k[32] = {0,     519,    649,    779,    908,    1038,   1298,  1557,
                                   1817,  2076,   2596,   3115,   3634,   4153,   5191,  6229,
                                   7268,  8306,   10382,  14535,  20764,  29070,  41529, 58140,
                                   83058, 116281, 166116, 232562, 332231, 465124, 664462, 930247};
    const uint32_t lfo_48k[8] = {16106, 33107, 65319, 163746, 360598, 622770, 1015581, 1343072};
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(filter_rate_table[r48][k], rates_48k[k]) << k;
        EXPECT_EQ(filter_rate_table[voice_rate_index(24000)][k], 2 * rates_48k[k]) << k;
    }
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(filter_lfo_rate_table[r48][k], lfo_48k[k]) << k;
        EXPECT_EQ(filter_lfo_rate_table[voice_rate_index(24000)][k], 2 * lfo_48k[k]) << k;
    }
    // Steps per second agree across the rates within the rounding of one step.
    for (int r = 0; r < voice_rate_count; ++r) {
        const double rate = voice_rates[r];
        // Starts at 1 because rate 0 has step 0, which would be a zero divisor below.
        for (int k = 1; k < 32; ++k) {
            const double per_second = filter_rate_table[r][k] * rate;
            ASSERT_NEAR(per_second / (rates_48k[k] * 48000.0), 1.0, 1.0 / rates_48k[k] + 1e-6)
                << rate << " rate " << k;
        }
        const double lfo_hz[8] = {0.18, 0.37, 0.73, 1.83, 4.03, 6.96, 11.35, 15.01};
        for (int k = 0; k < 8; ++k) {
            // The phase is 32 bits wide, so step * rate / 2^32 is cycles per second: 1343072 *
            // 48000 / 2^32 = 15.01 Hz.
            ASSERT_NEAR(filter_lfo_rate_table[r][k] * rate / 4294967296.0, lfo_hz[k], 1e-4)
                << rate << " LFO " << k;
        }
    }
}

TEST(VoiceFilterTables, LfoTriangleSpans32CutoffStepsTimesTwoToTheDepth) {
    // Depth 0 switches the wave off; it does not follow the 32 << depth rule.
    for (int i = 0; i < filter_lfo_wave_length; ++i) {
        ASSERT_EQ(filter_lfo_wave_table[0][i], 0);
    }
    for (int d = 1; d < 8; ++d) {
        const int32_t peak = 32 << d;
        EXPECT_EQ(filter_lfo_wave_table[d][0], 0) << d;
        EXPECT_EQ(filter_lfo_wave_table[d][1024], peak) << d;
        EXPECT_EQ(filter_lfo_wave_table[d][2048], 0) << d;
        EXPECT_EQ(filter_lfo_wave_table[d][3072], -peak) << d;
        for (int i = 1; i < filter_lfo_wave_length; ++i) {
            const int32_t step = filter_lfo_wave_table[d][i] - filter_lfo_wave_table[d][i - 1];
            const bool rising = i <= 1024 || i > 3072;
            ASSERT_TRUE(rising ? step >= 0 : step <= 0) << "depth " << d << " index " << i;
            // Up to depth 5 the peak is at most 1024, so neighbours differ by at most 1; depth 7
            // peaks at 4096 and may move by 4.
            ASSERT_LE(std::abs(step), std::max(1, peak / 1024)) << "depth " << d << " index " << i;
        }
    }
}

TEST(VoiceFilterTables, ResonanceFeedbackHalvesEveryEightSteps) {
    EXPECT_EQ(resonance_table[0], 12288);
    EXPECT_EQ(resonance_table[4], 8192);
    EXPECT_EQ(resonance_table[31], 832);
    // Halving starts at index 4; the doubled entry must match exactly, with no rounding.
    for (int k = 4; k + 8 < 32; ++k) {
        EXPECT_EQ(resonance_table[k + 8] * 2, resonance_table[k]) << k;
    }
    for (int k = 1; k < 32; ++k) {
        EXPECT_LT(resonance_table[k], resonance_table[k - 1]) << k;
    }
}

} // namespace

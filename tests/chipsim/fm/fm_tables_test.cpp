// The FM tables against their printed reference entries and the shapes they
// must have.
#include <gtest/gtest.h>

#include <cmath>

#include "chipsim/tables/fm_tables.h"

namespace {

// Reads the constant FM tables directly and compares them with literal entries, closed formulas
// and one another, so no engine or sound memory is set up. The tests share no state and can run in
// any order. Rate-dependent tables are indexed first by rate block, and the three constants here
// must agree with the order that the last test pins through fm_rate_block. The fixed-point scales
// differ: 2^31 is a whole attack in one sample, 2^30 is unity for decay, 2^20 for vibrato and 2^15
// for tremolo.
constexpr int r32000 = 0, r48000 = 1, r22050 = 4;

struct wave_entry {
    int slot, index, value;
};

} // namespace

TEST(FmTables, WaveformReferenceSamples)
{
    // Slot 7's second half is its first half negated and read backwards: 22 at 511 becomes -22 at
    // 512, and 32723 at 0 becomes -32723 at 1023. In slot 27, index 600 lies 88 past the half
    // period, hence 128 x 88 = 11264.
    const wave_entry entries[] = {
        {16, 256, 32767}, {16, 768, -32767}, {16, 128, 16384}, {16, 640, -16383}, // triangle
        {24, 511, 32704}, {24, 512, -32767},                                   // sawtooth
        {7, 0, 32723}, {7, 128, 22303}, {7, 256, 13541}, {7, 384, 6173}, {7, 511, 22},
        {7, 512, -22}, {7, 1023, -32723},                                      // mirrored half
        {27, 127, 64 * 127}, {27, 128, 0}, {27, 600, 128 * 88}, {27, 800, 0},  // slot 27's own rule
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(testing::Message() << "slot " << e.slot << " index " << e.index);
        EXPECT_EQ(fm_waveform_table[e.slot][e.index], e.value);
    }
}

TEST(FmTables, PulseSlotsAndSineShape)
{
    for (int i = 0; i < 1024; ++i) {
        EXPECT_EQ(fm_waveform_table[6][i], i < 512 ? 32767 : -32767) << i;       // square
        EXPECT_EQ(fm_waveform_table[14][i], i < 512 ? 32767 : 0) << i;           // upper half
        EXPECT_EQ(fm_waveform_table[22][i], i % 512 < 256 ? 32767 : 0) << i;     // double rate
        EXPECT_EQ(fm_waveform_table[30][i], i < 256 ? 32767 : 0) << i;           // quarter width
        // The sine is odd about the half period and never reaches the rails.
        EXPECT_EQ(fm_waveform_table[0][i], -fm_waveform_table[0][(i + 512) % 1024]) << i;
        // With the half-sample offset no entry falls on a zero crossing. The tolerance of 0.5
        // admits only the nearest integer: at i = 0 the ideal is about 100.53, so 101 passes and
        // 100 does not.
        const double ideal = 32766.845 * std::sin(2 * M_PI * (i + 0.5) / 1024);
        EXPECT_LE(std::abs(fm_waveform_table[0][i] - ideal), 0.5) << i;
        // Half-wave, doubled and abs variants of the sine.
        EXPECT_EQ(fm_waveform_table[1][i], i < 512 ? fm_waveform_table[0][i] : 0) << i;
        EXPECT_EQ(fm_waveform_table[2][i], fm_waveform_table[0][i % 512]) << i;
        // The i < 512 condition also keeps the index 2 * i, at most 1022, inside the period.
        EXPECT_EQ(fm_waveform_table[4][i], i < 512 ? fm_waveform_table[0][2 * i] : 0) << i;
    }
    // The user slots are silent in the constant table.
    for (int slot : {15, 23, 31}) {
        // ASSERT ends the test at the first wrong entry, where EXPECT could report 1024 failures
        // for one slot.
        for (int i = 0; i < 1024; ++i) {
            ASSERT_EQ(fm_waveform_table[slot][i], 0);
        }
    }
}

TEST(FmTables, DoubledWaveformsRepeatEverySlot)
{
    for (int slot = 0; slot < 32; ++slot) {
        // An index up to one full period past the end must read the same wave without being
        // wrapped.
        for (int i = 0; i < 2 * fm_wave_length; ++i) {
            ASSERT_EQ(fm_waveform_table_doubled[slot][i], fm_waveform_table[slot][i % fm_wave_length])
                << slot << " " << i;
        }
    }
}

TEST(FmTables, EnvelopeRateReferenceEntries)
{
    EXPECT_EQ(fm_attack_table[r32000][4], 27307u);
    EXPECT_EQ(fm_attack_table[r32000][5], 32768u);
    EXPECT_EQ(fm_attack_table[r32000][9], 65536u);
    EXPECT_EQ(fm_attack_table[r32000][50], 78088421u);
    EXPECT_EQ(fm_attack_table[r32000][51], 162033474u);
    EXPECT_EQ(fm_decay_table[r32000][4], 0x3FFFDE51u);
    EXPECT_EQ(fm_decay_table[r32000][11], 0x3FFF8A1Cu);
    EXPECT_EQ(fm_decay_table[r32000][60], 0x381F9E91u);
    for (int r = 0; r < fm_rate_count; ++r) {
        SCOPED_TRACE(r);
        // Rates 0 to 3 stand still: an attack step of 0 adds nothing, and a decay factor of 2^30
        // is a gain of exactly 1.0.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(fm_attack_table[r][i], 0u);
            EXPECT_EQ(fm_decay_table[r][i], 0x40000000u);
        }
        // From 59 up the step is the full 2^31, so the attack completes in a single sample.
        for (int i = 59; i < 64; ++i) {
            EXPECT_EQ(fm_attack_table[r][i], 0x80000000u);
        }
        for (int i = 61; i < 64; ++i) {
            EXPECT_EQ(fm_decay_table[r][i], fm_decay_table[r][60]);
        }
        // Faster with every index (slower decays sit closer to 1.0).
        for (int i = 5; i < 59; ++i) {
            EXPECT_GT(fm_attack_table[r][i], fm_attack_table[r][i - 1]) << i;
        }
        // The bound includes 60 because decay keeps getting faster up to there; 61 to 63 only
        // repeat entry 60. The attack loop above stops at 58, the last entry below its ceiling.
        for (int i = 5; i <= 60; ++i) {
            EXPECT_LT(fm_decay_table[r][i], fm_decay_table[r][i - 1]) << i;
        }
    }
}

// Dividing 2^31 by an attack entry gives the samples from silence to full scale, and dividing that
// by the rate gives seconds. Entry 5 at 48000 Hz must take 98304 samples, which is 2.048 s. Each
// tolerance is one part in 10000 of the expected time.
TEST(FmTables, AttackTimesFollowTheRateRule)
{
    // 22050 Hz: 2373.55 ms at entry 4, 0.83 ms at entry 50; other rates 1/0.9658 slower.
    EXPECT_NEAR(2147483648.0 / fm_attack_table[r22050][4] / 22050, 2.37355, 2.37355e-4);
    EXPECT_NEAR(2147483648.0 / fm_attack_table[r22050][50] / 22050, 0.00083, 0.00083e-4);
    EXPECT_NEAR(2147483648.0 / fm_attack_table[r48000][49] / 48000, 0.001, 1e-7);
    EXPECT_NEAR(2147483648.0 / fm_attack_table[r48000][5] / 48000, 2.048, 2.048e-4);
}

TEST(FmTables, DecayTimesFollowTheRateRule)
{
    // D(i) = 172.032 s / ((4 + i mod 4) x 2^(i div 4 - 1)) for a 96 dB fall.
    const int rates[] = {32000, 48000, 44100, 24000, 22050};
    // The rates array is indexed by rate block, so it must keep the table's order and have an
    // entry for each block.
    for (int r = 0; r < fm_rate_count; ++r) {
        for (int i : {4, 11, 22, 37, 50}) {
            // The entry over 2^30 is the gain per sample; the minus sign turns its fall into
            // positive dB.
            const double per_sample_db = -20 * std::log10(fm_decay_table[r][i] / 1073741824.0);
            // The division i / 4 is meant to be an integer one. For i = 22 the divisor is (4 + 2)
            // x 2^4 = 96, giving 1.792 s.
            double d = 172.032 / ((4 + i % 4) * std::pow(2.0, i / 4 - 1));
            if (rates[r] == 22050) {
                d *= 0.9658;
            }
            EXPECT_NEAR(96 / (per_sample_db * rates[r]), d, d * 2e-3) << rates[r] << " " << i;
        }
    }
}

TEST(FmTables, PrintedSmallTables)
{
    EXPECT_EQ(fm_detune_table[1][27], 20971u);
    EXPECT_EQ(fm_detune_table[2][22], 26870u);
    EXPECT_EQ(fm_detune_table[3][15], 20972u);
    EXPECT_EQ(fm_detune_table[3][31], 65536u);
    for (int c = 0; c < 32; ++c) {
        EXPECT_EQ(fm_detune_table[0][c], 0u);
    }
    const uint8_t note[16] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3};
    // Entry k is k x 32768, except that entry 0 is half of 32768 and entries 11, 13 and 14 are
    // about 1.414, 1.498 and 0.891 times it.
    const uint32_t multiple[16] = {16384, 32768, 65536, 98304, 131072, 163840, 196608, 229376,
                                   262144, 294912, 327680, 46341, 393216, 49086, 29196, 491520};
    const uint32_t shift[8] = {0, 8, 7, 6, 5, 4, 3, 2};
    // The masks 1022 and 1020 clear the lowest one and two bits of a 10-bit value.
    const uint32_t mask[8] = {1023, 1023, 1023, 1023, 1023, 1023, 1022, 1020};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(fm_note_table[i], note[i]);
        EXPECT_EQ(fm_multiple_table[i], multiple[i]);
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(fm_feedback_shift_table[i], shift[i]);
        EXPECT_EQ(fm_feedback_mask_table[i], mask[i]);
    }
    // The step shrinks as the rate grows, so the LFO speed does not depend on the rate: 255014 x
    // 32000 and 170009 x 48000 are both about 8.16e9.
    const int32_t steps[5][4] = {{255014, 563714, 818728, 966367},
                                 {170009, 375810, 545819, 644245},
                                 {185044, 409045, 594088, 701219},
                                 {340018, 751620, 1091638, 1288490},
                                 {370088, 818089, 1188177, 1402438}};
    for (int r = 0; r < 5; ++r) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(fm_lfo_step_table[r][k], steps[r][k]);
        }
    }
}

TEST(FmTables, LevelTables)
{
    EXPECT_EQ(fm_sustain_table[0], 0x80000000u);
    EXPECT_EQ(fm_sustain_table[1], 0x5A9DF7ACu);
    EXPECT_EQ(fm_sustain_table[2], 0x4026E73Du);
    // Entries 1 and 2 lie 3 and 6 dB down, but entry 15 lies 93 dB down, not the 45 dB that 3 dB
    // steps would give.
    EXPECT_EQ(fm_sustain_table[15], 0xBBCCu);
    EXPECT_EQ(fm_total_level_table[0], 0x7FFFu);
    EXPECT_EQ(fm_total_level_table[63], 142u);
    for (int k = 1; k < 64; ++k) {
        // The tolerance is tighter than one unit even at the quiet end, where a change from 142 to
        // 143 is about 0.06 dB.
        EXPECT_NEAR(20 * std::log10(fm_total_level_table[k] / 32768.0), -0.75 * k, 0.05) << k;
    }
    // Key scaling: none at the bottom, 10.5, 21 and 42 dB at the top.
    const double top_db[3] = {10.5, 21, 42};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(fm_key_scale_table[row][0], 32767);
        EXPECT_NEAR(20 * std::log10(fm_key_scale_table[row][127] / 32768.0), -top_db[row], 0.02);
    }
    // Row 1 attenuates F-number group 3 by 43 units, the others by 45.
    const int x = 3 * 8 + 7; // f = 3, b = 7: 45 - 8 units (43 - 8 in row 1)
    EXPECT_EQ(fm_key_scale_table[0][x], std::lround(32768 * std::pow(10, -37 * 0.1875 / 20)));
    EXPECT_EQ(fm_key_scale_table[1][x], std::lround(32768 * std::pow(10, -35 * 0.375 / 20)));
}

TEST(FmTables, LfoCurves)
{
    // Vibrato: unity at 0 and 2048, +-3.35 cents per row at 1024 and 3072.
    for (int row : {1, 8, 31}) {
        // Row numbers start at 1 while the table starts at 0, so depth 31 is stored at index 30
        // and swings by 103.85 cents.
        const auto& v = fm_vibrato_table[row - 1];
        const double cents = 3.35 * row;
        EXPECT_EQ(v[0], 1u << 20);
        EXPECT_EQ(v[2048], 1u << 20);
        EXPECT_NEAR(1200 * std::log2(v[1024] / 1048576.0), cents, 0.01);
        EXPECT_NEAR(1200 * std::log2(v[3072] / 1048576.0), -cents, 0.01);
    }
    // Tremolo: 0x8000 at 0, -A dB at 2048.
    const double depth[4] = {1.3, 2.8, 5.8, 11.8};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(fm_tremolo_table[row][0], 0x8000u);
        EXPECT_NEAR(20 * std::log10(fm_tremolo_table[row][2048] / 32768.0), -depth[row], 0.01);
        // Equal values a quarter period either side of the deepest point show that the dip is
        // symmetric.
        EXPECT_EQ(fm_tremolo_table[row][1024], fm_tremolo_table[row][3072]);
    }
}

TEST(FmTables, RateBlocks)
{
    EXPECT_EQ(fm_rate_block(32000), 0);
    EXPECT_EQ(fm_rate_block(48000), 1);
    EXPECT_EQ(fm_rate_block(44100), 2);
    EXPECT_EQ(fm_rate_block(24000), 3);
    EXPECT_EQ(fm_rate_block(22050), 4);
    // A rate without a block of its own falls back to block 0, the one for 32000 Hz.
    EXPECT_EQ(fm_rate_block(8000), 0);
}

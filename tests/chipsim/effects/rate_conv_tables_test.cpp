// The converter's coefficient tables: the shape of each rate's set and the
// properties every designed table must keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "chipsim/tables/rate_conv_tables.h"

namespace {

// Coefficients lie phase after phase, so row k starts at k * taps. Nothing checks the range: phase
// must lie in 0 .. phases - 1.
std::vector<int32_t> row(const rate_conv_table& t, int32_t phase)
{
    const int32_t* first = t.coefs + phase * t.taps;
    return std::vector<int32_t>(first, first + t.taps);
}

TEST(RateConvTables, EachRateHasItsStepsPhasesAndTaps)
{
    // Steps over moduli are the rate ratio in lowest terms: 147 / 320 is 22050 / 48000, and the
    // down pair is its inverse.
    struct shape {
        int32_t rate, l, m, up_taps, s, r, down_taps;
    };
    const shape shapes[] = {
        {22050, 147, 320, 16, 320, 147, 29},
        {24000, 1, 2, 2, 2, 1, 1},
        {32000, 2, 3, 13, 3, 2, 20},
        {44100, 147, 160, 16, 160, 147, 15},
    };
    for (const shape& s : shapes) {
        const rate_conv_table_set* set = rate_conv_tables_for(s.rate);
        // ASSERT rather than EXPECT, because the lines below dereference set.
        ASSERT_NE(set, nullptr) << s.rate;
        EXPECT_EQ(set->up_step, s.l) << s.rate;
        EXPECT_EQ(set->up_modulus, s.m) << s.rate;
        // The position's fraction is a remainder modulo up_modulus, so there must be one row for
        // each possible remainder.
        EXPECT_EQ(set->up.phases, s.m) << s.rate;
        EXPECT_EQ(set->up.taps, s.up_taps) << s.rate;
        EXPECT_EQ(set->down_step, s.s) << s.rate;
        EXPECT_EQ(set->down_modulus, s.r) << s.rate;
        EXPECT_EQ(set->down.phases, s.r) << s.rate;
        EXPECT_EQ(set->down.taps, s.down_taps) << s.rate;
    }
    // A rate without a set is reported as null, 48000 included, so callers must test the result
    // before using it.
    for (int32_t rate : {48000, 8000, 0})
        EXPECT_EQ(rate_conv_tables_for(rate), nullptr) << rate;
}

TEST(RateConvTables, DesignedTablesKeepTheirFixedRowAndMirrorTheRest)
{
    // Tap 0 stands alone and taps 1 to 15 are symmetric about 31162. The row sums to 33064, a gain
    // of about 1.009 when 32768 is unity.
    const std::vector<int32_t> up_row0 = {-28, 338, -459, 696, -957, 1208, -1418, 1557, 31162, 1557, -1418, 1208,
                                          -957, 696, -459, 338};
    const std::vector<int32_t> down_44100_row0 = {-101, -537, 617, -409, -137, 1778, -5247, 20308,
                                                  20308, -5247, 1778, -137, -409, 617, -537};
    // After the lone -115, the other 28 taps read the same in both directions.
    const std::vector<int32_t> down_22050_row0 = {-115, -97, -59, 251, 539, 207, -574, -580, 673, 1397,
                                                  -329, -2709, -1018, 6094, 13101, 13101, 6094, -1018,
                                                  -2709, -329, 1397, 673, -580, -574, 207, 539, 251, -59, -97};
    struct designed {
        const rate_conv_table* table;
        const std::vector<int32_t>* row0;
    };
    const rate_conv_table_set& s22 = *rate_conv_tables_for(22050);
    const rate_conv_table_set& s44 = *rate_conv_tables_for(44100);
    const designed tables[] = {{&s22.up, &up_row0}, {&s44.up, &up_row0},
                               {&s44.down, &down_44100_row0}, {&s22.down, &down_22050_row0}};
    for (const designed& d : tables) {
        const rate_conv_table& t = *d.table;
        EXPECT_EQ(row(t, 0), *d.row0) << t.phases << " phases";
        const int32_t sum = std::accumulate(d.row0->begin(), d.row0->end(), 0);
        // Starts at 1 because phase 0 has no partner: its lone first tap breaks the symmetry. With
        // 160 phases, phase 1 pairs with 159 and phase 80 must be its own mirror image.
        for (int32_t k = 1; k < t.phases; ++k) {
            std::vector<int32_t> mirrored = row(t, t.phases - k);
            std::reverse(mirrored.begin(), mirrored.end());
            ASSERT_EQ(row(t, k), mirrored) << t.phases << " phases, phase " << k;
            const std::vector<int32_t> r = row(t, k);
            // Equal sums give a constant input the same gain at each phase; otherwise the level
            // would ripple as the phase steps.
            ASSERT_EQ(std::accumulate(r.begin(), r.end(), 0), sum) << t.phases << " phases, phase " << k;
        }
    }
    // The two up tables split one prototype: 44100's phase k is 22050's phase 2k.
    for (int32_t k = 0; k < 160; ++k)
        ASSERT_EQ(row(s44.up, k), row(s22.up, 2 * k)) << k;
}

TEST(RateConvTables, EveryPhaseSumsToAboutUnity)
{
    for (int32_t rate : {22050, 24000, 32000, 44100}) {
        const rate_conv_table_set& set = *rate_conv_tables_for(rate);
        for (const rate_conv_table* t : {&set.up, &set.down})
            for (int32_t k = 0; k < t->phases; ++k) {
                const std::vector<int32_t> r = row(*t, k);
                const int32_t sum = std::accumulate(r.begin(), r.end(), 0);
                // With 32768 as unity, the bounds 32640 and 33891 allow a constant signal to
                // change by about -0.03 to +0.29 dB.
                EXPECT_GE(sum, 32640) << rate << " Hz, phase " << k;
                EXPECT_LE(sum, 33891) << rate << " Hz, phase " << k;
            }
    }
}

} // namespace

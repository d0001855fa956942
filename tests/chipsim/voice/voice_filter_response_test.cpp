#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "chipsim/tables/voice_tables.h"
#include "chipsim/voice/voice_filter.h"
#include "voice_filter_signal.h"

namespace {

using namespace voice_filter_signal;

constexpr uint32_t all_rates[] = {22050, 24000, 32000, 44100, 48000};

// Level 6144 at 48 kHz: coefficient 511, a cutoff of about 477 Hz.
constexpr int32_t level_477hz = 6144;

TEST(VoiceFilterResponse, LowPassWithFlatPassbandAndTwelveDecibelsPerOctave) {
    const double fc = cutoff_hz(48000, 511);
    ASSERT_NEAR(fc, 476.6, 0.1);
    struct Case {
        double freq;
        double lo_db, hi_db;
    };
    const Case cases[] = {
        {fc / 8, -0.3, 0.1},  // passband
        {fc / 2, -2.0, -0.5}, // the weakest resonance rolls off gently before the cutoff
        {fc * 4, -26.0, -21.5},
        {fc * 8, -38.0, -33.0},
    };
    for (const Case& c : cases) {
        const double g = gain_db(48000, level_477hz, 0, c.freq);
        EXPECT_GE(g, c.lo_db) << c.freq << " Hz";
        EXPECT_LE(g, c.hi_db) << c.freq << " Hz";
    }
}

TEST(VoiceFilterResponse, ResonanceIndexSetsThePeakAtTheCutoff) {
    const double fc = cutoff_hz(48000, 511);
    struct Case {
        uint8_t index;
        double lo_db, hi_db; // at the cutoff
    };
    const Case cases[] = {
        {0, -4.5, -2.5},   // damping 1.5: no peak
        {12, 5.0, 7.0},    // damping 0.5: +6 dB
        {31, 18.5, 21.0},  // damping 0.1: +20 dB
        {31 | 0xE0, 18.5, 21.0}, // only bits 4-0 are read
    };
    for (const Case& c : cases) {
        const double at = gain_db(48000, level_477hz, c.index, fc);
        EXPECT_GE(at, c.lo_db) << "index " << int(c.index);
        EXPECT_LE(at, c.hi_db) << "index " << int(c.index);
    }
    // The strongest resonance is a peak: well above its neighbours half an octave away.
    const double peak = gain_db(48000, level_477hz, 31, fc);
    EXPECT_GT(peak - gain_db(48000, level_477hz, 31, fc * 0.7), 10.0);
    EXPECT_GT(peak - gain_db(48000, level_477hz, 31, fc * 1.4), 15.0);
}

TEST(VoiceFilterResponse, FiveHundredTwelveLevelsAreAnOctave) {
    // In the stopband the gain rises 12 dB per octave of cutoff.
    const double low = gain_db(48000, level_477hz - 512, 0, 2000);
    const double mid = gain_db(48000, level_477hz, 0, 2000);
    const double high = gain_db(48000, level_477hz + 512, 0, 2000);
    EXPECT_NEAR(mid - low, 12.0, 1.0);
    EXPECT_NEAR(high - mid, 12.0, 1.0);
}

// Each output rate has its own coefficient set, so one level means about the same
// cutoff everywhere: a set picked for the wrong rate would be an octave off (12 dB).
TEST(VoiceFilterResponse, ALevelMeansTheSameCutoffAtEveryRate) {
    const double ref_stop = gain_db(48000, 5632, 0, 1000);
    for (uint32_t rate : all_rates) {
        EXPECT_NEAR(gain_db(rate, 5632, 0, 60), 0.0, 0.2) << rate << " Hz";
        EXPECT_NEAR(gain_db(rate, 5632, 0, 1000), ref_stop, 3.0) << rate << " Hz";
    }
    // Rates without a set of their own use 48 kHz's: the same samples come out.
    voice_filter odd(11025);
    voice_filter ref(48000);
    voice_filter_params p = steady(5632, 3);
    p.env_rate[0] = 20;
    p.cutoff_level[1] = 7000;
    for (voice_filter* f : {&odd, &ref}) {
        voice_filter_set_params(f, p);
        voice_filter_key(f, filter_key_on);
    }
    EXPECT_EQ(filter_sine(odd, 1e6, 1000, 48000, 4000), filter_sine(ref, 1e6, 1000, 48000, 4000));
}

TEST(VoiceFilterResponse, ConstantInputPassesAtUnitGainInverted) {
    for (int32_t x : {1000000, -3000000, 8388607}) {
        for (uint8_t index : {uint8_t{0}, uint8_t{31}}) {
            voice_filter f(44100);
            voice_filter_set_params(&f, steady(level_477hz, index));
            voice_filter_key(&f, filter_key_on);
            int32_t y = 0;
            for (int i = 0; i < 20000; ++i) {
                y = voice_filter_process(&f, x);
            }
            EXPECT_NEAR(y, -double(x), std::abs(x) * 1e-4) << x << " index " << int(index);
        }
    }
}

TEST(VoiceFilterResponse, ClosedCutoffHoldsTheOutputAtEveryRate) {
    for (uint32_t rate : all_rates) {
        voice_filter f(rate);
        voice_filter_set_params(&f, steady(0, 0)); // clamps to level 8: coefficient 0
        voice_filter_key(&f, filter_key_on);
        for (uint32_t i = 0; i < 2000; ++i) {
            ASSERT_EQ(voice_filter_process(&f, sine(8e6, 440, rate, i)), 0) << rate << " Hz";
        }
    }
}

// Sums clamp to the 24-bit range at every step, so strong resonance and extreme
// inputs saturate instead of wrapping round.
TEST(VoiceFilterResponse, ExtremeInputsSaturateInsteadOfWrapping) {
    voice_filter f(48000);
    voice_filter_set_params(&f, steady(8184, 31));
    voice_filter_key(&f, filter_key_on);
    int32_t lo = 0;
    int32_t hi = 0;
    for (int i = 0; i < 20000; ++i) {
        const int32_t x = (i / 3) % 2 ? INT32_MAX : INT32_MIN;
        const int32_t y = voice_filter_process(&f, x);
        ASSERT_GE(y, -8388608);
        ASSERT_LE(y, 8388607);
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    EXPECT_EQ(hi, 8388607);
    EXPECT_LT(lo, -8000000);

    // A full-scale constant with the strongest resonance settles on the rail.
    voice_filter g(48000);
    voice_filter_set_params(&g, steady(8184, 31));
    voice_filter_key(&g, filter_key_on);
    std::vector<int32_t> out;
    for (int i = 0; i < 20000; ++i) {
        out.push_back(voice_filter_process(&g, 8388607));
        ASSERT_LE(out.back(), 0) << "sample " << i; // never wraps to the other sign
    }
    EXPECT_EQ(out.back(), -8388607);
}

// One step from given integrator states, worked by hand: every intermediate sum
// clamps to the 24-bit range (coefficient 8112 at level 8184, feedback 832).
TEST(VoiceFilterResponse, OneStepClampsEveryIntermediateSum) {
    struct Case {
        int32_t band, low, x;
        int32_t band_after, low_after;
    };
    const Case cases[] = {
        {0, 8000000, 8000000, -8306687, -225568},       // u + low clamps
        {8388607, -8388608, INT32_MAX, 8388607, -81921}, // x + feedback and band clamp
        {-8388608, 0, INT32_MIN, -81920, -81120},
        {-8388608, 8388607, 0, -8388608, 81919},
    };
    for (const Case& c : cases) {
        voice_filter f(48000);
        voice_filter_set_params(&f, steady(8184, 31));
        voice_filter_key(&f, filter_key_on);
        f.band = c.band;
        f.low = c.low;
        EXPECT_EQ(voice_filter_process(&f, c.x), c.low_after) << c.band << " " << c.low << " " << c.x;
        EXPECT_EQ(f.band, c.band_after) << c.band << " " << c.low << " " << c.x;
    }
}

} // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "chipsim/voice/noise_source.h"
#include "chipsim/voice/voice_filter.h"
#include "voice_filter_signal.h"

namespace {

using namespace voice_filter_signal;

constexpr uint32_t rate = 48000;
constexpr double probe_hz = 3000; // well above the cutoff: the level follows the cutoff
constexpr size_t window = 256;    // 16 periods of the probe

voice_filter_params modulated(uint8_t depth, uint8_t lfo_rate, uint8_t random) {
    voice_filter_params p = steady(6144, 0); // about 477 Hz
    p.lfo_depth = depth;
    p.lfo_rate = lfo_rate;
    p.lfo_random = random;
    return p;
}

struct Modulation {
    double peak_to_peak_db;
    int cycles; // upward crossings of the mean level
};

// Levels over the given time, after 50 ms for the filter to settle.
Modulation measure(voice_filter& f, double seconds) {
    const uint32_t settle = rate / 20;
    const auto out = filter_sine(f, 1 << 20, probe_hz, rate, settle + uint32_t(seconds * rate));
    const auto levels = window_levels({out.begin() + settle, out.end()}, window);
    const auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
    const double mean = std::accumulate(levels.begin(), levels.end(), 0.0) / levels.size();
    int cycles = 0;
    for (size_t i = 1; i < levels.size(); ++i) {
        cycles += levels[i - 1] < mean && levels[i] >= mean;
    }
    return {*hi - *lo, cycles};
}

// The triangle moves the cutoff by +-(32 << depth) levels: +-256 levels is half an
// octave, +-6 dB in the stopband.
TEST(VoiceFilterLfo, TriangleModulatesTheCutoffAtItsRateAndDepth) {
    struct Case {
        uint8_t depth, lfo_rate;
        double hz;
        double min_pp, max_pp;
    };
    const Case cases[] = {
        {3, 7, 15.01, 9.0, 14.0},
        {2, 5, 6.96, 4.5, 7.0},
        {3 | 0xF8, 7 | 0xF8, 15.01, 9.0, 14.0}, // only bits 2-0 are read
    };
    for (const Case& c : cases) {
        voice_filter f(rate);
        voice_filter_set_params(&f, modulated(c.depth, c.lfo_rate, 0));
        voice_filter_key(&f, filter_key_on);
        const double seconds = 2.0;
        const Modulation m = measure(f, seconds);
        EXPECT_GE(m.peak_to_peak_db, c.min_pp) << int(c.depth) << "/" << int(c.lfo_rate);
        EXPECT_LE(m.peak_to_peak_db, c.max_pp) << int(c.depth) << "/" << int(c.lfo_rate);
        EXPECT_NEAR(m.cycles, c.hz * seconds, 1.5) << int(c.depth) << "/" << int(c.lfo_rate);
    }
    voice_filter flat(rate);
    voice_filter_set_params(&flat, modulated(0, 7, 0));
    voice_filter_key(&flat, filter_key_on);
    EXPECT_LT(measure(flat, 0.5).peak_to_peak_db, 0.3);
}

TEST(VoiceFilterLfo, RestartAlignsTheLfoOnKeyOn) {
    for (uint8_t restart : {uint8_t{0}, uint8_t{1}}) {
        voice_filter_params p = modulated(4, 6, 0);
        p.lfo_restart = restart;
        voice_filter early(rate);
        voice_filter late(rate);
        voice_filter_set_params(&early, p);
        voice_filter_set_params(&late, p);
        filter_sine(late, 0, probe_hz, rate, 1234); // the LFO turns while the filter is off
        voice_filter_key(&early, filter_key_on);
        voice_filter_key(&late, filter_key_on);
        const auto a = filter_sine(early, 1 << 20, probe_hz, rate, 4800);
        const auto b = filter_sine(late, 1 << 20, probe_hz, rate, 4800);
        EXPECT_EQ(a == b, restart == 1) << "restart " << int(restart);
    }
}

// Random mode draws a new goal from the shared noise sequence at every wrap of a
// phase that runs twice as fast; a key-on draws one as well.
TEST(VoiceFilterLfo, RandomModeDrawsOnceEveryHalfCycle) {
    struct Case {
        const char* what;
        uint8_t depth, random;
        int draws;
    };
    const Case cases[] = {
        {"random, 30.02 wraps in a second", 3, 1, 31},
        {"triangle draws at key-on only", 3, 0, 1},
        {"no depth draws nothing", 0, 1, 0},
    };
    for (const Case& c : cases) {
        voice_filter f(rate);
        voice_filter_set_params(&f, modulated(c.depth, 7, c.random));
        voice_filter_key(&f, filter_key_on);
        const uint32_t start = noise_seed();
        for (uint32_t i = 0; i <= rate; ++i) {
            voice_filter_process(&f, 0);
        }
        // Count the draws by replaying the shared sequence from where it stood.
        const uint32_t end = noise_seed();
        noise_source replay(start, 1);
        int draws = 0;
        while (noise_seed() != end && draws < 1000) {
            noise_next(&replay);
            ++draws;
        }
        EXPECT_EQ(draws, c.draws) << c.what;
    }
}

TEST(VoiceFilterLfo, RandomModeWandersWithinTheDepth) {
    noise_source restart(0x9E3779B9u, 1); // a seed deep inside the sequence
    voice_filter f(rate);
    voice_filter_set_params(&f, modulated(3, 7, 1));
    voice_filter_key(&f, filter_key_on);
    const Modulation m = measure(f, 2.0);
    EXPECT_GT(m.peak_to_peak_db, 3.0);
    EXPECT_LT(m.peak_to_peak_db, 13.0);
    // The offset itself never leaves +-(32 << 3) levels by more than one slew step.
    for (int i = 0; i < 48000; ++i) {
        voice_filter_process(&f, 0);
        ASSERT_LE(std::abs(f.random_value), (256 << 17) + f.random_slew);
    }
}

TEST(VoiceFilterLfo, RandomModeWithoutDepthAlternatesBetweenMinusOneSlewAndZero) {
    voice_filter f(rate);
    voice_filter_set_params(&f, modulated(0, 7, 1));
    voice_filter_key(&f, filter_key_on);
    for (int i = 0; i < 1000; ++i) {
        voice_filter_process(&f, 0);
        ASSERT_EQ(f.random_value, i % 2 == 0 ? -f.random_slew : 0) << i;
    }
    EXPECT_EQ(f.random_slew, 930247);
}

} // namespace

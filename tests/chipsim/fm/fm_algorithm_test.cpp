// The eight algorithms measured by their spectra: lone carriers, carrier sums,
// phase-modulation sidebands and feedback harmonics.
#include "fm_test_support.h"

using namespace fmtest;

namespace {

// Carriers of each algorithm (operator indexes 0-3).
const std::vector<int> carriers[8] = {{1}, {0, 1}, {0, 1, 2, 3}, {3}, {3}, {1, 3}, {0, 3}, {0, 2, 3}};

// All four operators silent; the test switches on the ones it wants.
tone_spec silent_tone(int algorithm)
{
    tone_spec t;
    t.algorithm = algorithm;
    for (auto& op : t.ops) {
        op = silent_op();
    }
    return t;
}

// 4800 samples at 48000 Hz hold whole periods of every multiple of 750 Hz / 8.
std::vector<double> steady(fm_bench& b, uint32_t n = 4800)
{
    const capture c = b.render(n + 480);
    return slice(c[bus_main_left], 480, n);
}

// Level of a lone full-scale sine carrier on the main left bus (centre pan).
double lone_carrier_level()
{
    fm_bench b;
    b.unity_mix();
    tone_spec t = silent_tone(1);
    t.ops[0] = op_spec{};
    b.play(0, t);
    return tone_amplitude(steady(b), 750, 48000);
}

} // namespace

TEST(FmAlgorithms, ALoneCarrierHasTheSameLevelInEveryAlgorithm)
{
    const double reference = lone_carrier_level();
    // Full-scale sine times the centre pan gain, less a few truncations.
    EXPECT_NEAR(db(reference / (32766.845 * 23198 / 32768)), 0.0, 0.01);
    for (int alg = 0; alg < 8; ++alg) {
        for (int c : carriers[alg]) {
            SCOPED_TRACE(testing::Message() << "algorithm " << alg << " carrier " << c + 1);
            fm_bench b;
            b.unity_mix();
            tone_spec t = silent_tone(alg);
            t.ops[c] = op_spec{};
            b.play(0, t);
            const auto x = steady(b);
            EXPECT_NEAR(db(tone_amplitude(x, 750, 48000) / reference), 0.0, 0.01);
            EXPECT_NEAR(db(rms(x) * std::sqrt(2.0) / reference), 0.0, 0.01); // nothing else
        }
    }
}

TEST(FmAlgorithms, SeveralCarriersSum)
{
    const double reference = lone_carrier_level();
    for (int alg = 0; alg < 8; ++alg) {
        SCOPED_TRACE(testing::Message() << "algorithm " << alg);
        fm_bench b;
        b.unity_mix();
        tone_spec t = silent_tone(alg);
        // Carrier k at multiple k + 1 and 6 k dB down.
        for (size_t k = 0; k < carriers[alg].size(); ++k) {
            op_spec op;
            op.mul = static_cast<int>(k) + 1;
            op.tl = 8 * static_cast<int>(k);
            t.ops[carriers[alg][k]] = op;
        }
        b.play(0, t);
        const auto x = steady(b);
        for (size_t k = 0; k < carriers[alg].size(); ++k) {
            EXPECT_NEAR(db(tone_amplitude(x, 750.0 * (k + 1), 48000) / reference), -6.0 * k, 0.05) << k;
        }
    }
}

TEST(FmAlgorithms, FourInPhaseCarriersMixAtFourTimesTheLevel)
{
    // A square on every carrier of algorithm 2: the sum reaches four times full
    // scale, and the panned mix of it must not overflow.
    double single = 0;
    for (int n : {1, 4}) {
        fm_bench b;
        b.unity_mix();
        tone_spec t = silent_tone(2);
        for (int k = 0; k < n; ++k) {
            t.ops[k] = op_spec{};
            t.ops[k].wave = 6;
        }
        b.play(0, t);
        const auto x = steady(b, 960);
        const double p = peak(x);
        if (n == 1) {
            single = p;
        } else {
            EXPECT_NEAR(p / single, 4.0, 0.002);
            for (double v : x) {
                ASSERT_GT(std::abs(v), 3.9 * single);
            }
        }
    }
}

TEST(FmAlgorithms, AModulatorMakesPhaseModulationSidebands)
{
    struct pm_case {
        int algorithm, modulator, carrier, tl;
    } const cases[] = {
        {0, 0, 1, 36}, {0, 0, 1, 33}, {3, 0, 3, 36}, {3, 2, 3, 36}, {4, 2, 3, 33},
        {5, 0, 1, 36}, {5, 2, 3, 36}, {6, 2, 3, 36}, {7, 1, 2, 36},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "algorithm " << c.algorithm << " " << c.modulator + 1
                                        << " -> " << c.carrier + 1 << " tl " << c.tl);
        fm_bench b;
        b.unity_mix();
        tone_spec t = silent_tone(c.algorithm);
        op_spec mod;
        mod.tl = c.tl;  // 750 Hz
        op_spec car;
        car.mul = 4;    // 3000 Hz
        t.ops[c.modulator] = mod;
        t.ops[c.carrier] = car;
        b.play(0, t);
        const auto x = steady(b);
        // The modulator's peak output in waveform steps: index offset M / 8 of 1024.
        const double am = 32766.845 * std::lround(32768 * std::pow(10, -0.75 * c.tl / 20)) / 32768;
        const double beta = 2 * M_PI * am / 8192;
        const double a0 = tone_amplitude(x, 3000, 48000);
        for (int n = 1; n <= 3; ++n) {
            const double expect = db(std::abs(bessel_j(n, beta) / bessel_j(0, beta)));
            EXPECT_NEAR(db(tone_amplitude(x, 3000 + 750.0 * n, 48000) / a0), expect, 0.3) << n;
            EXPECT_NEAR(db(tone_amplitude(x, 3000 - 750.0 * n, 48000) / a0), expect, 0.3) << -n;
        }
    }
}

TEST(FmAlgorithms, FeedbackAddsTheHarmonicsItsLevelImplies)
{
    // y = sin(theta + beta y) has harmonics b_n = 2 J_n(n beta) / (n beta). The
    // feedback input is the sum of the last two outputs shifted right by 8 to 6
    // for codes 1 to 3, then read as index steps of 1/8192 cycle.
    struct fb_case {
        int algorithm, op;
    } const cases[] = {{1, 0}, {2, 0}, {2, 2}, {6, 0}, {7, 0}};
    const uint32_t period = 512; // block 2, F-number 512: 93.75 Hz
    const uint32_t n = period * 90;
    const double f0 = 48000.0 / period;
    for (const auto& c : cases) {
        for (int code = 0; code <= 3; ++code) {
            SCOPED_TRACE(testing::Message() << "algorithm " << c.algorithm << " operator "
                                            << c.op + 1 << " feedback " << code);
            fm_bench b;
            b.unity_mix();
            tone_spec t = silent_tone(c.algorithm);
            op_spec op;
            op.fb = code;
            t.ops[c.op] = op;
            b.play(0, t, 2, 512);
            const auto x = steady(b, n);
            const double h1 = tone_amplitude(x, f0, 48000);
            const double h2 = tone_amplitude(x, 2 * f0, 48000);
            const double h3 = tone_amplitude(x, 3 * f0, 48000);
            if (code == 0) {
                EXPECT_LT(db(h2 / h1), -70.0);
                EXPECT_LT(db(h3 / h1), -70.0);
                continue;
            }
            const int shift = 9 - code;
            const double beta = 4 * M_PI * 32766.0 / (std::pow(2.0, shift) * 8192);
            const double b1 = 2 * bessel_j(1, beta) / beta;
            const double b2 = 2 * bessel_j(2, 2 * beta) / (2 * beta);
            const double b3 = 2 * bessel_j(3, 3 * beta) / (3 * beta);
            EXPECT_NEAR(db(h2 / h1), db(b2 / b1), 0.5);
            EXPECT_NEAR(db(h3 / h1), db(b3 / b1), 0.8);
        }
    }
}

TEST(FmAlgorithms, StrongerFeedbackMeansMoreHarmonics)
{
    double last = -200;
    for (int code = 1; code <= 5; ++code) {
        fm_bench b;
        b.unity_mix();
        tone_spec t = silent_tone(1);
        t.ops[0] = op_spec{};
        t.ops[0].fb = code;
        b.play(0, t, 2, 512);
        const auto x = steady(b, 512 * 90);
        const double h1 = tone_amplitude(x, 93.75, 48000);
        const double rest = std::sqrt(std::max(0.0, rms(x) * rms(x) - h1 * h1 / 2));
        const double thd = db(rest / h1);
        EXPECT_GT(thd, last + 3) << code;
        last = thd;
    }
}

// The effect networks measured on impulses and sines: delays appear at the
// programmed distance and gain, combs decay by their feedback per period,
// filters and all-pass chains shape tones as their coefficients say. Every
// program is built from the data sheet and its parameters written as a host
// writes coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "effect_program.h"
#include "tone_measure.h"

namespace {

using fx_test::build_program;
using fx_test::variants;

constexpr uint32_t rate = 48000;

// A class-0 program whose block [3] returns reach the output pair, r3L on bus 0
// and r3R on bus 1 at 1/512 of their 24-bit value, and whose send-B input is
// bus 3 / bus 4 (x 256 on the way in): bus out = r3 / 512, in = bus x 256.
struct block3_rig {
    fx_test::host h;
    explicit block3_rig(int32_t variant, const std::function<void(fx_test::program_image&)>& edit = {})
    {
        fx_test::program_image p = build_program({0, 0, 2, variant, 0, 2});
        if (edit)
            edit(p);
        h.download(p);
        h.param(0, 32767); // bL, bR
        h.param(1, 32767);
        h.param(14, 16384); // r3 into the main mix
        h.param(16, 16384);
        h.param(17, 16384);
        h.param(18, 16384);
        h.param(1118, 16384); // block [5] variant 2 passes the main pair
        h.param(1119, 16384);
    }
    void go()
    {
        h.commit();
        h.run();
    }
    // Left input on bus 3 (right on bus 4 when both), output bus 0 (bus 1).
    std::vector<int32_t> response(const std::vector<int32_t>& in, uint32_t count, int out_bus = bus_main_left,
                                  int in_bus = bus_send_b_left)
    {
        return fx_test::render_with(*h.unit, count, in_bus, in)[out_bus];
    }
};

int peak_index(const std::vector<int32_t>& x, size_t from = 0)
{
    size_t best = from;
    for (size_t i = from; i < x.size(); ++i)
        if (std::abs(x[i]) > std::abs(x[best]))
            best = i;
    return static_cast<int>(best);
}

// Level of a sine of f Hz after the network, relative to what goes in, in dB
// (a second of settling first).
double gain_db(block3_rig& rig, double f, double amplitude, int out_bus = bus_main_left,
               int in_bus = bus_send_b_left, double reference = 0.5)
{
    const uint32_t settle = 4800, measure = 9600;
    const std::vector<int32_t> in = tone::sine(f, rate, amplitude, 0, settle + measure);
    std::vector<int32_t> out = rig.response(in, settle + measure, out_bus, in_bus);
    out.erase(out.begin(), out.begin() + settle);
    return tone::db(tone::amplitude_at(out, f, rate) / (amplitude * reference));
}

// One-pole low-pass y = (1 - a) x + a y[-1] at f Hz, in dB.
double one_pole_db(double a, double f)
{
    const std::complex<double> z = std::polar(1.0, -2.0 * std::numbers::pi * f / rate);
    return tone::db(std::abs((1.0 - a) / (1.0 - a * z)));
}

TEST(EffectBlock3, ACopyPassesTheSendPair)
{
    block3_rig rig(8);
    rig.go();
    const std::vector<int32_t> in = tone::sine(1000, rate, 12000, 0, 480);
    const auto out = fx_test::render_with(*rig.h.unit, 480, bus_send_b_left, in);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[bus_main_left][i], in[i] / 2, 1) << i; // r3L / 512 = bus x 256 / 512
}

struct delay_case {
    const char* what;
    int32_t variant;
    int scaled_index;   // the scaled parameter that sets the delay
    int16_t coef;       // its coefficient: 8 units per sample
    std::vector<std::pair<int, int32_t>> params;
    int delay;          // samples from input to output
    double weight;      // share of the next older sample
};

class EffectDelayNetworks : public ::testing::TestWithParam<delay_case> {};

TEST_P(EffectDelayNetworks, AnImpulseAppearsAtTheProgrammedDelayAndAToneKeepsItsLevel)
{
    const delay_case& c = GetParam();
    block3_rig rig(c.variant);
    for (auto [k, v] : c.params)
        rig.h.param(k, v);
    rig.h.scaled(c.scaled_index, c.coef);
    rig.go();
    const std::vector<int32_t> out = rig.response(fx_test::impulse(16000), 400);
    const int32_t full = 16000 / 2;
    EXPECT_NEAR(out[static_cast<size_t>(c.delay)], full * (1.0 - c.weight), 2) << c.what;
    EXPECT_NEAR(out[static_cast<size_t>(c.delay + 1)], full * c.weight, 2) << c.what;
    for (size_t i = 0; i < out.size(); ++i) {
        if (i != static_cast<size_t>(c.delay) && i != static_cast<size_t>(c.delay + 1)) {
            ASSERT_LE(std::abs(out[i]), 1) << c.what << " at " << i;
        }
    }

    block3_rig tone_rig(c.variant);
    for (auto [k, v] : c.params)
        tone_rig.h.param(k, v);
    tone_rig.h.scaled(c.scaled_index, c.coef);
    tone_rig.go();
    EXPECT_NEAR(gain_db(tone_rig, 440, 10000), 0.0, 0.2) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Variants, EffectDelayNetworks,
    ::testing::Values(
        // Variant 0: bL -> a6 -> a8 -> a10 (one sample) -> Y0, read (S[0] >> 11) + 2 back.
        delay_case{"variant 0", 0, 0, 800,
                   {{826, 32768}, {832, 32768}, {842, 32768}, {848, 32768}, {854, 32768}}, 103, 0.0},
        delay_case{"variant 0, half a sample more", 0, 0, 804,
                   {{826, 32768}, {832, 32768}, {842, 32768}, {848, 32768}, {854, 32768}}, 103, 0.5},
        // Variant 1: bL -> b9 -> b11 -> Y1, read S[4] >> 11 back, then b14 one later.
        delay_case{"variant 1", 1, 4, 400, {{884, 32768}, {890, 32768}, {896, 32768}, {900, 32768}}, 51, 0.0},
        // Variant 2: bL -> Y0, read (S[6] >> 11) + 2 back, then c12 one later.
        delay_case{"variant 2", 2, 6, 160, {{930, 32768}, {936, 32768}}, 23, 0.0},
        delay_case{"variant 2, a quarter sample more", 2, 6, 162, {{930, 32768}, {936, 32768}}, 23, 0.25}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Variant 3: six all-pass stages of coefficient 15/16 (w = 1/16 from a constant
// 0.5 raised to the fourth power): every tone keeps its level, yet the impulse
// is smeared out in time.
TEST(EffectBlock3, TheAllPassChainIsFlatButNotADelay)
{
    auto rig = [] {
        auto r = std::make_unique<block3_rig>(3);
        r->h.param(944, -16384); // u = 0x400000
        for (int k : {945, 947, 950, 958, 974})
            r->h.param(k, 32768);
        for (int k = 960; k <= 971; ++k)
            r->h.param(k, 32768);
        r->go();
        return r;
    };
    for (double f : {200.0, 2000.0, 12000.0}) {
        auto r = rig();
        EXPECT_NEAR(gain_db(*r, f, 10000), 0.0, 0.1) << f;
    }
    auto r = rig();
    const std::vector<int32_t> out = r->response(fx_test::impulse(16000), 2000);
    const int first = peak_index(out);
    // The first sample of each stage's response is its coefficient: (15/16)^6
    // of the impulse arrives at once, the rest trails after it.
    EXPECT_NEAR(std::abs(out[static_cast<size_t>(first)]) / 8000.0, std::pow(15.0 / 16.0, 6), 0.005);
    double total = 0;
    for (int32_t v : out)
        total += static_cast<double>(v) * v;
    EXPECT_NEAR(total / (8000.0 * 8000.0), 1.0, 0.02); // all of its energy arrives
}

// Variant 4: one stage doubles, the others pass; a quiet tone comes out 6 dB
// up and clean, a loud one is clipped at the 24-bit limit.
TEST(EffectBlock3, TheGainChainSaturatesAtTwentyFourBits)
{
    auto rig = [] {
        auto r = std::make_unique<block3_rig>(4);
        for (int k : {977, 979, 982, 985, 987, 988, 989, 990, 991, 992, 993, 999, 1000, 1001, 1004, 1009, 1014})
            r->h.param(k, 32768);
        r->h.param(986, 65534); // g2: twice g1
        r->go();
        return r;
    };
    auto quiet = rig();
    EXPECT_NEAR(gain_db(*quiet, 1000, 3000), 20 * std::log10(65534.0 / 32768.0), 0.05);
    auto loud = rig();
    const std::vector<int32_t> in = tone::sine(1000, rate, 30000, 0, 9600);
    const std::vector<int32_t> out = loud->response(in, 9600);
    int32_t peak = 0;
    for (int32_t v : out)
        peak = std::max(peak, std::abs(v));
    EXPECT_NEAR(peak, 0x7FFFFF / 512, 2); // the 24-bit ceiling, seen at bus scale
    const std::vector<int32_t> tail(out.end() - 8192, out.end());
    EXPECT_GT(tone::amplitude_at(tail, 3000, rate) / tone::amplitude_at(tail, 1000, rate), 0.1); // clipped
}

// Variant 5 with a constant sweep (w = 1/16) and the feedback at 15/16: the
// first section is a one-pole low-pass of pole 15/16.
TEST(EffectBlock3, TheSweptSectionIsALowPassAtItsSweepValue)
{
    for (double f : {100.0, 1000.0, 8000.0}) {
        block3_rig r(5);
        r.h.param(1022, 16384); // f2 = 0x400000
        r.h.param(1025, 32768);
        r.h.param(1044, 30720); // 15/16
        for (int k : {1026, 1032, 1038, 1051})
            r.h.param(k, 32768);
        r.go();
        EXPECT_NEAR(gain_db(r, f, 10000), one_pole_db(15.0 / 16.0, f), 0.2) << f;
    }
}

// Variant 6 as an expander: unity gain while the envelope stays below the
// threshold, more above it, in proportion to the excess.
TEST(EffectBlock3, TheLevelDependentGainFollowsTheEnvelope)
{
    auto rig = [] {
        auto r = std::make_unique<block3_rig>(6);
        r->h.param(1060, 32766); // slow envelope release
        r->h.param(1064, 32768);
        r->h.param(1065, 32768);
        r->h.param(1066, 16);   // unity base gain
        r->h.param(1067, -4096); // threshold 2^20 (24-bit scale)
        r->h.param(1068, 128);   // +1 per 2^20 of excess
        r->h.param(1084, 32768);
        r->h.param(1087, 32768);
        r->go();
        return r;
    };
    // Quiet: peak 2^19 in 24-bit scale (bus 2048), below the threshold.
    auto quiet = rig();
    EXPECT_NEAR(gain_db(*quiet, 500, 2048), 0.0, 0.1);
    // Loud: peak 3 x 2^20 (bus 12288): the gain is 1 + 2 = 3.
    auto loud = rig();
    EXPECT_NEAR(gain_db(*loud, 500, 12288), 20 * std::log10(3.0), 0.3);
    // The envelope rings never drop below the input magnitude.
    auto r = rig();
    const std::vector<int32_t> in = tone::sine(700, rate, 9000, 0, 2000);
    unit_buses buses(1);
    for (int32_t v : in) {
        buses.data[bus_send_b_left][0] = v;
        buses.data[bus_send_b_right][0] = 0;
        effect_unit_render(*r->h.unit, 1, buses.ptr, 0);
        const uint32_t i0 = r->h.core().net.time.i0;
        const int32_t magnitude = std::abs(static_cast<int32_t>((static_cast<int64_t>(v) * 256 * 32767) >> 15));
        ASSERT_GE(r->h.core().net.block3_v6.r[0].v[i0], magnitude);
        ASSERT_GE(r->h.core().net.block3_v6.r[1].v[i0], magnitude);
    }
}

// Variant 7: with the difference path off and unit sections on each side the
// pair comes back as it went in; with a one-pole section it is low-passed.
TEST(EffectBlock3, TheFilterBankPassesOrFiltersThePair)
{
    block3_rig pass(7);
    for (int k : {1149, 1152, 1128, 1138})
        pass.h.param(k, 32764); // shift 2: the nearest to unity
    pass.go();
    EXPECT_NEAR(gain_db(pass, 1000, 10000), 0.0, 0.01);
    block3_rig right(7);
    for (int k : {1149, 1152, 1128, 1138})
        right.h.param(k, 32764);
    right.go();
    EXPECT_NEAR(gain_db(right, 1000, 10000, bus_main_right, bus_send_b_right), 0.0, 0.01);

    for (double f : {200.0, 6000.0}) {
        block3_rig lp(7);
        lp.h.param(1128, 4096); // (1 - a) with a = 7/8
        lp.h.param(1131, 28672);
        lp.h.param(1149, 32764);
        lp.go();
        EXPECT_NEAR(gain_db(lp, f, 10000), one_pole_db(7.0 / 8.0, f), 0.2) << f;
    }
}

// ---- block [2] ----

// Send A (bus 2) through block [2] to bus 0: z2 = in x 128, out = r2L / 256.
struct block2_rig {
    fx_test::host h;
    block2_rig(int32_t variant, const std::function<void(fx_test::program_image&)>& edit)
    {
        fx_test::program_image p = build_program({0, 0, variant, 8, 0, 2});
        edit(p);
        h.download(p);
        h.param(2, 16384);
        h.param(13, 32767);
        h.param(17, 16384);
        h.param(1118, 16384);
    }
};

// Energy of x in [from, from + width).
double energy(const std::vector<int32_t>& x, size_t from, size_t width)
{
    double e = 0;
    for (size_t i = from; i < std::min(x.size(), from + width); ++i)
        e += static_cast<double>(x[i]) * x[i];
    return e;
}

TEST(EffectBlock2, TheCombTailDecaysByItsFeedbackEveryPeriod)
{
    const int32_t length = 100; // third-rate samples: a period of 300 steps
    block2_rig rig(0, [&](fx_test::program_image& p) {
        fx_test::set_delay_length(p, delay_block2_v0, 4, length);
        fx_test::set_delay_length(p, delay_block2_v0, 9, 0);
        fx_test::set_delay_length(p, delay_block2_v0, 0, 0);
    });
    for (int k : {742, 745, 748, 757, 761, 765, 767, 780, 789})
        rig.h.param(k, 32768);
    rig.h.param(768, 19660); // feedback 0.6
    rig.h.commit();
    rig.h.run();
    // Three samples wide, so that one of them meets a third-rate step.
    const std::vector<int32_t> out = fx_test::render_with(*rig.h.unit, 2000, bus_send_a, fx_test::impulse(8000, 3))[bus_main_left];
    const int first = peak_index(out);
    ASSERT_GT(std::abs(out[static_cast<size_t>(first)]), 500);
    for (int echo = 1; echo <= 3; ++echo) {
        const size_t at = static_cast<size_t>(first + 300 * echo);
        const double ratio = std::sqrt(energy(out, at - 4, 8) / energy(out, at - 300 - 4, 8));
        EXPECT_NEAR(ratio, 0.6, 0.01) << "echo " << echo;
        EXPECT_LT(energy(out, at - 150, 100), 1.0); // silence between the echoes
    }
}

TEST(EffectBlock2, TheTapLineDelaysBySamplesOfEightUnits)
{
    block2_rig rig(1, [](fx_test::program_image&) {});
    for (int k : {795, 801, 803, 807, 809, 812, 816})
        rig.h.param(k, 32768);
    rig.h.param(811, 0);
    rig.h.scaled(23, 792); // (32767 x 792 >> 7 >> 11) + 1 = 99 third-rate samples
    rig.h.commit();
    rig.h.run();
    // Without feedback E2 holds t5 and its tap reads it 99 third-rate steps on.
    const std::vector<int32_t> out = fx_test::render_with(*rig.h.unit, 600, bus_send_a, fx_test::impulse(8000, 3))[bus_main_left];
    const int at = peak_index(out);
    EXPECT_NEAR(at, 3 * 99, 3);
    EXPECT_GT(std::abs(out[static_cast<size_t>(at)]), 500);
}

// ---- block [5] ----

// The main pair through block [5]: mL = bus 0 x 128, mR = bus 1 x 128.
struct block5_rig {
    fx_test::host h;
    explicit block5_rig(int32_t variant, const std::function<void(fx_test::program_image&)>& edit = {})
    {
        fx_test::program_image p = build_program({0, 0, 2, 8, 0, variant});
        if (edit)
            edit(p);
        h.download(p);
        h.param(7, 16384);
        h.param(8, 16384);
    }
};

TEST(EffectBlock5, TheDelayLinesReturnAtTheirProgrammedLengths)
{
    block5_rig rig(0, [](fx_test::program_image& p) { fx_test::set_delay_length(p, delay_block5_v0, 64, 480); });
    ASSERT_EQ(rig.h.core().delay_target[63], 100); // from the template's own words
    // Right: t' -> K1 -> w3..w6 -> q3 (half) -> bus 0. Left: t -> K0 -> y3..y6 -> q4 -> bus 1.
    for (int k : {451, 460, 465, 470, 478, 487, 492, 497, 477, 504, 503})
        rig.h.param(k, 32768);
    rig.h.param(476, 16384);
    rig.h.param(1120, 16384);
    rig.h.param(1121, 16384);
    rig.h.commit();
    rig.h.run();
    const auto right_in = fx_test::render_with(*rig.h.unit, 1000, bus_main_right, fx_test::impulse(10000));
    EXPECT_EQ(right_in[bus_main_left][480], 5000);
    EXPECT_EQ(peak_index(right_in[bus_main_left]), 480);
    EXPECT_EQ(energy(right_in[bus_main_left], 0, 480), 0.0);
    const auto left_in = fx_test::render_with(*rig.h.unit, 1000, bus_main_left, fx_test::impulse(10000));
    EXPECT_EQ(left_in[bus_main_right][100], 10000);
    EXPECT_EQ(peak_index(left_in[bus_main_right]), 100);
}

TEST(EffectBlock5, VariantOneAddsItsOutputOnceAndTheOthersPassThePair)
{
    struct pass_case {
        int32_t variant;
        std::vector<std::pair<int, int32_t>> params;
    };
    const pass_case cases[] = {
        {1, {{552, 16384}, {1120, 16384}}},   // q3 reaches bus 0 through oL only
        {2, {{1118, 8192}, {1120, 8192}}},    // q1 and q3 are both mL
        {3, {{1118, 8192}, {1120, 8192}}},
        {4, {{1160, 32764}, {1181, 32764}, {1120, 16384}}}, // the bank's unit section
    };
    for (const pass_case& c : cases) {
        block5_rig rig(c.variant);
        for (auto [k, v] : c.params)
            rig.h.param(k, v);
        rig.h.commit();
        rig.h.run();
        const std::vector<int32_t> in = tone::sine(1000, rate, 12000, 0, 480);
        const auto out = fx_test::render_with(*rig.h.unit, 480, bus_main_left, in);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_NEAR(out[bus_main_left][i], in[i], 2 + std::abs(in[i]) / 2000) << "variant " << c.variant << " at " << i;
    }
}

TEST(EffectBlock5, TheFilterBankLowPassesThePair)
{
    for (double f : {200.0, 6000.0}) {
        block5_rig rig(4);
        rig.h.param(1160, 4096); // (1 - a), a = 7/8
        rig.h.param(1163, 28672);
        rig.h.param(1181, 32764);
        rig.h.param(1120, 16384);
        rig.h.commit();
        rig.h.run();
        const uint32_t n = 14400;
        const std::vector<int32_t> in = tone::sine(f, rate, 10000, 0, n);
        auto out = fx_test::render_with(*rig.h.unit, n, bus_main_left, in)[bus_main_left];
        out.erase(out.begin(), out.begin() + 4800);
        EXPECT_NEAR(tone::db(tone::amplitude_at(out, f, rate) / 10000.0), one_pole_db(7.0 / 8.0, f), 0.2) << f;
    }
}

// ---- the step's own paths ----

TEST(EffectStep, AllParametersZeroSilenceTheOutputPair)
{
    fx_test::host h;
    h.download(build_program({0, 0, 0, 0, 0, 0}));
    h.commit();
    h.run();
    const auto out = render_blocks(*h.unit, 96, 0, [](unit_buses& buses, uint32_t first, uint32_t n) {
        for (int b = 0; b < mix_bus_count; ++b)
            if (b != bus_tone_left && b != bus_tone_right) // the output stage adds these
                buses.set(b, tone::sine(500, rate, 8000, first, n));
    });
    for (int b : {bus_main_left, bus_main_right})
        for (int32_t v : out[b])
            ASSERT_EQ(v, 0);
}

TEST(EffectStep, EightOutputModeWritesTheBlockOutputsDirectMixesAndTheAlternativePair)
{
    for (int32_t variant : {1, 2}) {
        fx_test::host h;
        h.download(build_program({0, 0, 2, 8, 0, variant}));
        h.param(7, 16384);
        h.param(9, 8192); // bus 5 at a quarter: comes back at its level
        h.param(1118, 16384);
        h.commit();
        h.run();
        unit_buses buses(4);
        for (int b = 0; b < mix_bus_count; ++b)
            buses.set(b, {1000, -2000, 40000, -32768});
        buses.data[bus_alt_left] = {12345, -1, INT32_MAX / 256, -7};
        effect_unit_render(*h.unit, 4, buses.ptr, 1);
        // Variant 1: (mL >> 8) x 4, twice the input with mL at half; variant 2:
        // P[1118]·q1 at half again, the input level.
        const int32_t expect0[4] = {variant == 1 ? 2000 : 1000, variant == 1 ? -4000 : -2000, 32767, -32767};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(buses.data[bus_main_left][i], expect0[i]) << variant << " " << i;
            EXPECT_EQ(buses.data[bus_main_right][i], 0) << variant << " " << i;
            EXPECT_EQ(buses.data[bus_direct_1][i], 0) << variant << " " << i;
            EXPECT_EQ(buses.data[bus_tone_left][i], (std::vector<int32_t>{1000, -2000, 40000, -32768}[i]));
        }
        EXPECT_EQ(buses.data[bus_direct_0], (std::vector<int32_t>{1000, -2000, 32767, -32767}));
        EXPECT_EQ(buses.data[bus_alt_left], (std::vector<int32_t>{12345, -1, 32767, -7}));
    }
}

TEST(EffectStep, TheCoreRunsAt48kWhateverTheOutputRate)
{
    // 480 samples of delay at 48 kHz are 10 ms: 441 samples at 44.1 kHz, 220.5
    // at 22.05 kHz, measured against the converter's own latency.
    for (int32_t out_rate : {44100, 22050, 32000}) {
        auto arrival = [&](int32_t length) {
            block5_rig rig(0, [&](fx_test::program_image& p) {
                fx_test::set_delay_length(p, delay_block5_v0, 64, length);
            });
            for (int k : {478, 487, 492, 497, 477})
                rig.h.param(k, 32768);
            rig.h.param(476, 32768);
            rig.h.param(1120, 16384);
            fx_test::host& h = rig.h;
            auto unit = make_unit(out_rate);
            std::swap(unit->core, h.unit->core);
            effect_unit_set_master_gains(*unit, 32768, 32768);
            h.unit = std::move(unit);
            h.commit();
            h.run();
            const uint32_t n = static_cast<uint32_t>(out_rate) / 20;
            const auto out = fx_test::render_with(*h.unit, n, bus_main_right, fx_test::impulse(20000, 1));
            return peak_index(out[bus_main_left]);
        };
        const double expected = 480.0 * out_rate / 48000.0;
        EXPECT_NEAR(arrival(480) - arrival(0), expected, 1.0) << out_rate;
    }
}

} // namespace

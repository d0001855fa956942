// Voices rendered through the voice filter: the filtered kernels feed the carrier
// sum into the filter once per sample and scale its 24-bit output in 64 bits.
#include "fm_test_support.h"

using namespace fmtest;

namespace {

// Filter block with all five cutoff levels at one value and no envelope movement.
std::array<uint8_t, 16> flat_filter(int level, int resonance = 31)
{
    std::array<uint8_t, 16> f{};
    f[0] = static_cast<uint8_t>(resonance);
    for (int i = 0; i < 5; ++i) {
        f[2 + 2 * i] = static_cast<uint8_t>(level >> 8);
        f[3 + 2 * i] = static_cast<uint8_t>(level & 0xFF);
    }
    return f;
}

tone_spec carriers(int algorithm, int count, int wave, bool filtered, std::array<uint8_t, 16> f)
{
    tone_spec t;
    t.algorithm = algorithm;
    t.filter = filtered ? 1 : 0;
    t.filter_block = f;
    for (int i = 0; i < 4; ++i) {
        t.ops[i] = i < count ? op_spec{} : silent_op();
        t.ops[i].wave = wave;
    }
    return t;
}

std::vector<double> steady(fm_bench& b, uint32_t n)
{
    const capture c = b.render(n + 2400);
    return slice(c[bus_main_left], 2400, n);
}

} // namespace

TEST(FmFilter, AnOpenFilterPassesALowTone)
{
    for (int alg : {0, 1, 2, 5}) {
        double level[2];
        for (int filtered = 0; filtered < 2; ++filtered) {
            fm_bench b;
            b.unity_mix();
            // One sounding carrier: operator 2 where operator 1 only modulates.
            const bool op2 = alg == 0 || alg == 5;
            tone_spec t = carriers(alg, op2 ? 2 : 1, 0, filtered, flat_filter(0x1FF8));
            if (op2) {
                t.ops[0] = silent_op();
            }
            b.play(0, t, 2, 512); // 93.75 Hz
            level[filtered] = tone_amplitude(steady(b, 5120), 93.75, 48000);
        }
        EXPECT_NEAR(db(level[1] / level[0]), 0.0, 0.5) << alg;
    }
}

TEST(FmFilter, AClosedFilterIsSilent)
{
    fm_bench b;
    b.unity_mix();
    b.play(0, carriers(1, 1, 0, true, flat_filter(0)), 2, 512);
    EXPECT_EQ(peak(steady(b, 4800)), 0.0);
}

TEST(FmFilter, TheCutoffEnvelopeRunsWithTheVoice)
{
    // Start wide open, then decay towards a closed cutoff.
    auto f = flat_filter(0x1FF8);
    f[4] = 0x04; // attack target 0x0400: closed
    f[5] = 0x00;
    f[6] = 0x04; // decay target
    f[7] = 0x00;
    f[12] = 28;  // attack rate: the sweep takes about 70 ms
    fm_bench b;
    b.unity_mix();
    b.play(0, carriers(1, 1, 0, true, f), 3, 512); // 187.5 Hz
    const capture c = b.render(48000);
    // The tone's own component (a closed filter may hold a constant).
    const double early = tone_amplitude(slice(c[bus_main_left], 256, 1024), 187.5, 48000);
    const double late = tone_amplitude(slice(c[bus_main_left], 40000, 4096), 187.5, 48000);
    EXPECT_GT(early, 5000.0);
    EXPECT_LT(late, early / 100);
}

TEST(FmFilter, LoudFilteredVoicesKeepTheirLevel)
{
    // Four in-phase square carriers: the filtered sum reaches four times full
    // scale on the 24-bit filter scale; every level product must stay exact.
    double level[2];
    for (int n : {1, 4}) {
        fm_bench b;
        b.unity_mix();
        b.play(0, carriers(2, n, 6, true, flat_filter(0x1FF8)), 2, 512);
        level[n == 4] = rms(steady(b, 5120));
    }
    EXPECT_NEAR(level[1] / level[0], 4.0, 0.01);
}

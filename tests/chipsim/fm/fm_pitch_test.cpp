// Pitch of rendered FM voices, measured by zero crossings over long renders.
#include "fm_test_support.h"

using namespace fmtest;

namespace {

// A lone sine carrier: algorithm 1, operator 2 silent.
tone_spec sine_tone(const op_spec& carrier, int octave_code = 1)
{
    tone_spec t;
    t.algorithm = 1;
    t.octave_code = octave_code;
    t.ops[0] = carrier;
    t.ops[1] = silent_op();
    return t;
}

double measured_hz(fm_bench& b, uint32_t samples)
{
    const capture c = b.render(samples + 2000);
    return zero_crossing_hz(slice(c[bus_main_left], 2000, samples), b.rate());
}

} // namespace

TEST(FmPitch, SineAtBlock5Fnum512Is750HzAt48k)
{
    fm_bench b(48000);
    b.unity_mix();
    b.play(0, sine_tone(op_spec{}), 5, 512);
    EXPECT_NEAR(measured_hz(b, 48000), 750.0, 0.001);
}

struct pitch_case {
    const char* what;
    uint32_t rate;
    uint32_t block, fnum;
    int octave_code, mul, dt;
    double hz;
};

// Expected pitches from the frequency rule: 48000 x (fnum << block) / 2^21 Hz,
// times octave, multiple and detune; at other rates the integer phase factor
// 0xBB80000 / rate makes the small deviation part of the expected value.
double rule_hz(uint32_t rate, uint32_t block, uint32_t fnum, int octave_code, int mul)
{
    static const double mult[16] = {0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 46341 / 32768.0,
                                    12, 49086 / 32768.0, 29196 / 32768.0, 15};
    static const int octave[4] = {1, 0, -1, -2};
    int b = static_cast<int>(block) + octave[octave_code];
    b = b < 0 ? 0 : (b > 7 ? 7 : b);
    const double factor = std::floor(196608000.0 / rate);
    return factor * fnum * std::pow(2.0, b) * mult[mul] * rate / 4294967296.0;
}

TEST(FmPitch, FollowsBlockFnumOctaveAndMultipleAtEveryRate)
{
    const pitch_case cases[] = {
        {"block 4", 48000, 4, 512, 1, 1, 0, 0},
        {"block 0 fnum 1023", 48000, 0, 1023, 1, 1, 0, 0},
        {"octave +1", 48000, 4, 600, 0, 1, 0, 0},
        {"octave -1", 48000, 5, 600, 2, 1, 0, 0},
        {"octave -2 clamps at block 0", 48000, 1, 700, 3, 1, 0, 0},
        {"block 7 +1 stays 7", 48000, 7, 300, 0, 1, 0, 0},
        {"multiple 0 halves", 48000, 5, 512, 1, 0, 0, 0},
        {"multiple 3", 48000, 3, 512, 1, 3, 0, 0},
        {"multiple 11 is not 11", 48000, 5, 512, 1, 11, 0, 0},
        {"multiple 13", 48000, 5, 512, 1, 13, 0, 0},
        {"multiple 14", 48000, 5, 512, 1, 14, 0, 0},
        {"multiple 15", 48000, 2, 512, 1, 15, 0, 0},
        {"44100", 44100, 5, 512, 1, 1, 0, 0},
        {"32000", 32000, 5, 512, 1, 1, 0, 0},
        {"24000", 24000, 4, 700, 1, 2, 0, 0},
        {"22050", 22050, 4, 700, 1, 1, 0, 0},
    };
    for (const auto& pc : cases) {
        SCOPED_TRACE(pc.what);
        fm_bench b(pc.rate);
        b.unity_mix();
        op_spec carrier;
        carrier.mul = pc.mul;
        b.play(0, sine_tone(carrier, pc.octave_code), pc.block, pc.fnum);
        const double expect = rule_hz(pc.rate, pc.block, pc.fnum, pc.octave_code, pc.mul);
        EXPECT_NEAR(measured_hz(b, pc.rate), expect, expect * 2e-5);
    }
}

TEST(FmPitch, DetuneAddsOrRemovesAFixedNumberOfHertz)
{
    // Block 5, F-number 512: 750 Hz, detune key code 22.
    struct detune_case {
        int dt;
        double offset_hz;
    } const cases[] = {
        {0, 0},
        {1, 11796 / 65536.0},
        {3, 38666 / 65536.0},        // row 3, positive
        {4 | 2, -26870 / 65536.0},   // row 2, negative
        {8 | 3, 2 * 38666 / 65536.0}, // doubled and added
        {12 | 3, -2 * 38666 / 65536.0}, // doubled and subtracted
    };
    for (const auto& dc : cases) {
        SCOPED_TRACE(dc.dt);
        fm_bench b(48000);
        b.unity_mix();
        op_spec carrier;
        carrier.dt = dc.dt;
        b.play(0, sine_tone(carrier), 5, 512);
        EXPECT_NEAR(measured_hz(b, 48000), 750.0 + dc.offset_hz, 0.002);
    }
}

TEST(FmPitch, DetuneBelowTheLowestPitchStopsAtZeroInsteadOfWrapping)
{
    // Block 7, F-number 1 scaled by the smallest pitch ratio: a pitch far below
    // 1 Hz with the largest doubled negative detune. The factor would wrap to a
    // huge value and sound a few hundred hertz; it stops at 0 instead.
    fm_bench b(48000);
    b.unity_mix();
    b.mix(0, 16, 0);
    b.mix(0, 17, 1); // pitch ratio 1/1024
    op_spec carrier;
    carrier.dt = 12 | 3;
    b.play(0, sine_tone(carrier), 7, 1);
    b.render(64);
    EXPECT_EQ(b.voice(0).ops[0].increment, 0u);
    const capture c = b.render(4800);
    EXPECT_EQ(zero_crossing_hz(slice(c[bus_main_left], 0, 4800), 48000), 0.0);
}

TEST(FmPitch, MixPitchRatiosScaleThePitch)
{
    struct ratio_case {
        const char* what;
        uint8_t r16, r17;    // voice pitch ratio, 1/1024 units split 7/7 bits
        uint8_t r119, r120;  // group ratio B
        uint8_t r117, r118;  // group ratio A
        bool ratio_a_enabled;
        double factor;
    } const cases[] = {
        {"voice 1.5", 12, 0, 8, 0, 8, 0, false, 1.5},
        {"group B 0.75", 8, 0, 6, 0, 8, 0, false, 0.75},
        {"group A ignored unless enabled", 8, 0, 8, 0, 16, 0, false, 1.0},
        {"group A enabled", 8, 0, 8, 0, 16, 0, true, 2.0},
        {"all three", 12, 0, 6, 0, 16, 0, true, 1.5 * 0.75 * 2.0},
    };
    for (const auto& rc : cases) {
        SCOPED_TRACE(rc.what);
        fm_bench b(48000);
        b.unity_mix();
        b.mix(0, 16, rc.r16);
        b.mix(0, 17, rc.r17);
        b.group(0, 119, rc.r119);
        b.group(0, 120, rc.r120);
        b.group(0, 117, rc.r117);
        b.group(0, 118, rc.r118);
        b.reg(0, 9, rc.ratio_a_enabled ? 0x40 : 0);
        b.play(0, sine_tone(op_spec{}), 4, 512); // 375 Hz
        EXPECT_NEAR(measured_hz(b, 48000), 375.0 * rc.factor, 375.0 * rc.factor * 1e-5);
    }
}

TEST(FmPitch, FixedPitchOperatorKeepsItsPitchAndFollowsOnlyTheVoiceRatio)
{
    op_spec fixed;
    fixed.fixed = 1;
    fixed.fixed_block = 4;
    fixed.fixed_fnum = 512; // 375 Hz whatever the voice pitch
    fm_bench b(48000);
    b.unity_mix();
    b.play(0, sine_tone(fixed), 6, 300);
    EXPECT_NEAR(measured_hz(b, 48000), 375.0, 0.01);

    b.group(0, 119, 16); // group ratio B 2.0: no effect on a fixed pitch
    b.group(0, 120, 0);
    EXPECT_NEAR(measured_hz(b, 48000), 375.0, 0.01);

    b.mix(0, 16, 16); // voice ratio 2.0 applies
    b.mix(0, 17, 0);
    EXPECT_NEAR(measured_hz(b, 48000), 750.0, 0.01);
}

TEST(FmPitch, RegisterEightAloneCommitsTheLatchedBlock)
{
    fm_bench b(48000);
    b.unity_mix();
    b.play(0, sine_tone(op_spec{}), 5, 512);
    EXPECT_NEAR(measured_hz(b, 24000), 750.0, 0.01);
    // Register 7 alone (block 4, high bits of 512) changes nothing audible ...
    b.reg(0, 7, (4 << 3) | 4);
    EXPECT_NEAR(measured_hz(b, 24000), 750.0, 0.01);
    // ... until register 8 commits it with its own low bits.
    b.reg(0, 8, 0);
    EXPECT_NEAR(measured_hz(b, 24000), 375.0, 0.01);
}

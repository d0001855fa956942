// Effect programs downloaded through the host ports change what the host
// hears: an FM tone through a pass program at unity and at half gain, at 48 kHz
// and at an output rate the effect core reaches through the rate converter, and
// a gain change committed while the program runs glides over 256 core steps, and
// a coefficient written during the glide moves where it ends.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect_fixture.h"

namespace {

using namespace chip_test;

double rms(const std::vector<int16_t>& x, size_t from)
{
    double sum = 0;
    for (size_t i = from; i < x.size(); ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(x.size() - from));
}

double tone_level(uint32_t rate, bool program, uint16_t output_gain)
{
    EXPECT_EQ(Hw_Initialize(rate, 0, quiet_callback), 0);
    key_fm_sine();
    if (program)
        download_pass_program({{209, 16384}, {210, 16384}, {762, output_gain}, {765, output_gain}});
    std::vector<int16_t> l(rate / 5), r(rate / 5);
    Hw_Generate(l.data(), r.data(), static_cast<uint32_t>(l.size()));
    Hw_Terminate();
    return rms(l, l.size() / 2);
}

TEST(EffectProgramHw, APassProgramKeepsTheLevelAndHalvesItAtHalfGain)
{
    for (uint32_t rate : {48000u, 44100u, 22050u}) {
        const double bare = tone_level(rate, false, 0);
        ASSERT_GT(bare, 1000.0) << rate;
        // 4 x 0.5 x 0.5: the input level, give or take the truncations.
        EXPECT_NEAR(20 * std::log10(tone_level(rate, true, 16384) / bare), 0.0, 0.05) << rate;
        EXPECT_NEAR(20 * std::log10(tone_level(rate, true, 8192) / bare), -6.02, 0.05) << rate;
    }
}

TEST(EffectProgramHw, ACommitWhileRunningGlidesToTheNewGain)
{
    ASSERT_EQ(Hw_Initialize(48000, 0, quiet_callback), 0);
    download_pass_program({{209, 16384}, {762, 16384}});
    // A constant input would be simplest, but the FM tone is what the host has:
    // compare the envelope of the output with the tone's own.
    key_fm_sine();
    std::vector<int16_t> l(4800), r(4800);
    Hw_Generate(l.data(), r.data(), 4800);
    write_effect_coefficient(762, 8192);
    write_effect_coefficient(0, 0xFFFF);
    std::vector<int16_t> glide(960), glide_r(960);
    Hw_Generate(glide.data(), glide_r.data(), 960);
    Hw_Terminate();
    // The peak over one period of the tone (110 samples) around a point: from
    // full level down to half over 256 samples (16384 -> 8192 by 32 per 48 kHz
    // step), then steady.
    auto peak = [&](size_t from) {
        int m = 0;
        for (size_t i = from; i < from + 110 && i < glide.size(); ++i)
            m = std::max(m, std::abs(static_cast<int>(glide[i])));
        return m;
    };
    const double full = peak(0), middle = peak(128 - 55), end = peak(400), late = peak(800);
    EXPECT_NEAR(middle / full, 0.75, 0.05);
    EXPECT_NEAR(end / full, 0.5, 0.02);
    EXPECT_NEAR(late / end, 1.0, 0.02);
}

// A coefficient written during the glide, without a commit, moves where the
// glide ends: from full level toward half, stopped at three quarters.
TEST(EffectProgramHw, ACoefficientWrittenDuringAGlideStopsItThere)
{
    ASSERT_EQ(Hw_Initialize(48000, 0, quiet_callback), 0);
    download_pass_program({{209, 16384}, {762, 16384}});
    key_fm_sine();
    std::vector<int16_t> l(4800), r(4800);
    Hw_Generate(l.data(), r.data(), 4800);
    int full = 0;
    for (size_t i = l.size() - 110; i < l.size(); ++i)
        full = std::max(full, std::abs(static_cast<int>(l[i])));
    write_effect_coefficient(762, 8192);
    write_effect_coefficient(0, 0xFFFF);
    std::vector<int16_t> glide(48), glide_r(48);
    Hw_Generate(glide.data(), glide_r.data(), 48); // 16384 -> 14848 by 32 a step
    write_effect_coefficient(762, 12288);
    std::vector<int16_t> after(960), after_r(960);
    Hw_Generate(after.data(), after_r.data(), 960);
    Hw_Terminate();
    int held = 0;
    for (size_t i = 800; i < 910; ++i)
        held = std::max(held, std::abs(static_cast<int>(after[i])));
    ASSERT_GT(full, 1000);
    EXPECT_NEAR(static_cast<double>(held) / full, 0.75, 0.02);
}

} // namespace

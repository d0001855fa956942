// The tone generator on buses of its own: both sines at their pitches and levels,
// the master level and pan on buses 9 and 10, and the key and pitch rules.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "chipsim/effects/tone_measure.h"
#include "chipsim/sample/tone_generator.h"
#include "chipsim/voice/level_ramp.h"
#include "chipsim/voice/register_images.h"

namespace {

// Runs the generator alone at the output rate given as the test parameter. Tests set registers
// through write() and pitch(), then capture() renders in short calls and returns the two tone
// buses as one stream per side, checking on the way that the other buses stay at zero.
class tone_bench : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override { start(GetParam()); }
    void TearDown() override { free_tone_generator(); }

    // Frees the previous generator first, so a test can begin again at another rate. The registers
    // are cleared one by one before the pan is set, which leaves the key off and both levels at 0.
    void start(uint32_t rate)
    {
        free_tone_generator();
        rate_ = rate;
        control_regs_init();
        ASSERT_EQ(create_tone_generator(rate), 0);
        for (uint32_t reg = 77; reg <= 85; ++reg)
            route_tone_generator_regs(reg, 0);
        // 0x40 is 16 << 2, pan 16, which feeds both sides equally.
        route_tone_generator_regs(83, 0x40);
    }
    void write(uint32_t reg, uint8_t v) { route_tone_generator_regs(reg, v); }
    // The high register goes first because the new pitch is taken up when the low one is written.
    // Oscillator 0 uses registers 78 and 79, oscillator 1 uses 81 and 82. Block 4 with F-number
    // 583 becomes 0x24 (583 >> 7 is 4) and 0x47.
    void pitch(uint32_t osc, uint32_t block, uint32_t fnum)
    {
        write(78 + 3 * osc, static_cast<uint8_t>((block << 3) | (fnum >> 7)));
        write(79 + 3 * osc, static_cast<uint8_t>(fnum & 0x7F));
    }
    // Renders n samples in calls of 48; collects both tone buses.
    std::array<std::vector<int32_t>, 2> capture(uint32_t n)
    {
        std::array<std::vector<int32_t>, 2> out;
        std::array<std::vector<int32_t>, mix_bus_count> buses;
        for (auto& b : buses)
            b.assign(mix_bus_samples, 0);
        mix_bus set[mix_bus_count];
        for (int b = 0; b < mix_bus_count; ++b)
            set[b] = buses[b].data();
        for (uint32_t done = 0; done < n;) {
            // The last call may be shorter: 100 samples are rendered as 48, 48 and 4.
            const uint32_t c = std::min<uint32_t>(48, n - done);
            // Cleared before each call, so what is collected comes from that call alone.
            for (auto& b : buses)
                std::fill(b.begin(), b.end(), 0);
            render_tone_generator(c, set);
            for (int side = 0; side < 2; ++side)
                out[side].insert(out[side].end(), buses[bus_tone_left + side].begin(),
                                 buses[bus_tone_left + side].begin() + c);
            for (int b = 0; b < mix_bus_count; ++b)
                if (b != bus_tone_left && b != bus_tone_right) {
                    for (uint32_t i = 0; i < c; ++i)
                        EXPECT_EQ(buses[b][i], 0) << "bus " << b;
                }
            done += c;
        }
        return out;
    }
    // The 48000 is fixed and is not rate_: a pitch keeps its frequency at whatever output rate.
    // 583 * 16 * 48000 / 2^20 gives about 427 Hz.
    static double hz(uint32_t block, uint32_t fnum) { return fnum * std::pow(2.0, block) * 48000.0 / 1048576.0; }

    uint32_t rate_ = 48000;
};

// Two sines at levels 31 and 23, master 31, bypassing the pan: each at its
// pitch and its level on both buses, whatever the output rate.
TEST_P(tone_bench, two_sines_at_their_pitches_and_levels)
{
    write(77, 31 << 2);
    write(80, 23 << 2);
    pitch(0, 4, 583);   // about 427 Hz
    pitch(1, 6, 700);   // about 2051 Hz
    write(83, 0x80);
    write(84, 31 << 2);
    write(85, 0x40);
    // One second of samples; even at 22050 Hz that covers the 16384 measured below.
    const auto out = capture(rate_);
    for (int side = 0; side < 2; ++side) {
        const std::vector<int32_t> x(out[side].begin(), out[side].begin() + 16384);
        const double full = 32767.0 * level_to_gain(31) / 32768.0 * 32767 / 32768 * 32767 / 32768;
        EXPECT_NEAR(tone::db(tone::amplitude_at(x, hz(4, 583), rate_) / full), 0.0, 0.05);
        // The second sine is compared with the first one's full level, so the expected difference
        // is just the gain of level 23.
        EXPECT_NEAR(tone::db(tone::amplitude_at(x, hz(6, 700), rate_) / full),
                    tone::db(level_to_gain(23) / 32767.0), 0.05);
        EXPECT_LT(tone::db(tone::amplitude_at(x, 1200, rate_) / full), -60) << "nothing between them";
    }
    // Pins hz() itself to a known value, since the checks above take their frequencies from it.
    EXPECT_NEAR(hz(4, 583), 427, 1);
}

INSTANTIATE_TEST_SUITE_P(every_rate, tone_bench, ::testing::Values(22050u, 24000u, 32000u, 44100u, 48000u));

using tone_generator_rules = tone_bench;

TEST_P(tone_generator_rules, pan_places_the_sum_on_one_bus_or_both)
{
    write(77, 31 << 2);
    pitch(0, 4, 583);
    write(84, 31 << 2);
    write(85, 0x40);
    struct pan_case {
        uint8_t pan;
        double left;   // share of full gain
        double right;
    };
    // Pans 15 and 16 are both the centre: 23198 / 32768 is about 0.708, or -3 dB on each side.
    for (const pan_case& p : {pan_case{0, 1.0, 0.0}, pan_case{31, 0.0, 1.0}, pan_case{15, 23198.0 / 32768, 23198.0 / 32768},
                              pan_case{16, 23198.0 / 32768, 23198.0 / 32768}}) {
        write(83, static_cast<uint8_t>(p.pan << 2));
        const auto out = capture(8192);
        for (int side = 0; side < 2; ++side) {
            const double want = (side == 0 ? p.left : p.right) * 32766;
            // The pan moves while the key is held, so the first call of 48 samples is left out of
            // the measurement.
            const double a = tone::amplitude_at(std::vector<int32_t>(out[side].begin() + 48, out[side].end()),
                                                hz(4, 583), rate_);
            EXPECT_NEAR(a, want, 40) << "pan " << int{p.pan} << " side " << side;
        }
    }
}

TEST_P(tone_generator_rules, key_off_leaves_the_buses_silent)
{
    write(77, 31 << 2);
    write(80, 31 << 2);
    pitch(0, 4, 583);
    pitch(1, 4, 583);
    write(83, 0x80);
    write(84, 31 << 2);
    auto out = capture(480);
    for (int side = 0; side < 2; ++side)
        for (int32_t s : out[side])
            ASSERT_EQ(s, 0);
    // On one pitch with both levels at 31 the sum nears twice full scale, unclamped.
    write(85, 0x40);
    out = capture(4800);
    // Both sines start together on one pitch, so their peaks coincide near 2 * 32766 = 65532; a
    // clamp at 32767 would fail here.
    EXPECT_GT(*std::max_element(out[0].begin(), out[0].end()), 65000);
    write(85, 0x00);
    // Silence is expected from the first sample after the key-off, with no fade allowed.
    out = capture(480);
    for (int32_t s : out[1])
        ASSERT_EQ(s, 0);
}

TEST_P(tone_generator_rules, pitch_changes_when_the_low_register_is_written)
{
    write(77, 31 << 2);
    write(83, 0x80);
    write(84, 31 << 2);
    pitch(0, 4, 583);
    write(85, 0x40);
    write(78, (6 << 3) | 5);   // block 6, F-number 0x2xx: not yet
    auto out = capture(8192);
    EXPECT_NEAR(tone::amplitude_at(out[0], hz(4, 583), rate_), 32766, 40);
    // The low write completes F-number 5 << 7 = 640 in block 6, about 1875 Hz.
    write(79, 0x00);
    out = capture(8192);
    EXPECT_NEAR(tone::amplitude_at(std::vector<int32_t>(out[0].begin() + 64, out[0].end()), hz(6, 5 << 7), rate_),
                32766, 60);
    EXPECT_EQ(control_reg_read(79), 0x00);
}

TEST_P(tone_generator_rules, bit_7_of_the_low_register_sets_fnum_bit_7)
{
    write(77, 31 << 2);
    write(83, 0x80);
    write(84, 31 << 2);
    write(78, 4 << 3);
    // The high register leaves the upper F-number bits at 0, so bit 7 here adds 128 to 0x47 (71),
    // giving 199. The image read back below lacks that bit.
    write(79, 0x80 | 0x47);   // F-number 0xC7
    write(85, 0x40);
    const auto out = capture(8192);
    EXPECT_NEAR(tone::amplitude_at(out[0], hz(4, 0xC7), rate_), 32766, 40);
    EXPECT_EQ(control_reg_read(79), 0x47);
}

TEST_P(tone_generator_rules, key_is_held_back_in_key_mode)
{
    write(77, 31 << 2);
    pitch(0, 4, 583);
    write(84, 31 << 2);
    control_reg_write(2, 0x80);
    write(85, 0x40);
    // The register image still takes the key bit; it is the sound that is held back.
    EXPECT_EQ(control_reg_read(85), 0x40);
    const auto out = capture(480);
    for (int32_t s : out[0])
        ASSERT_EQ(s, 0);
    control_reg_write(2, 0);
}

// A key-off and a key-on between two renders keep the phases running; a key-off
// that a block sees restarts them at the next key-on.
TEST_P(tone_generator_rules, phases_restart_only_after_a_silent_block)
{
    write(77, 31 << 2);
    pitch(0, 4, 583);
    write(83, 0x80);
    write(84, 31 << 2);
    write(85, 0x40);
    // 100 samples at 427 Hz are about 0.89 of a cycle, so the sample that follows lies well away
    // from the starting value.
    const auto first = capture(100);
    write(85, 0x00);
    write(85, 0x40);
    const auto next = capture(1);
    EXPECT_NE(next[0][0], first[0][0]) << "the phase runs on";
    write(85, 0x00);
    // This render is what lets the generator see the key-off; without it the phase would run on as
    // above.
    capture(48);
    write(85, 0x40);
    const auto again = capture(1);
    EXPECT_EQ(again[0][0], first[0][0]) << "the phase starts at 0 again";
}

// A suite name of its own lets these tests run at one rate, while the pitch and level test runs at
// five.
INSTANTIATE_TEST_SUITE_P(at_48000, tone_generator_rules, ::testing::Values(48000u));

} // namespace

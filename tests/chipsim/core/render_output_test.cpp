// What a sounding chip delivers: the peak meters against the samples the host
// received, and the same samples through both render functions.
#include "chip_fixture.h"

#include <algorithm>
#include <array>
#include <cstdlib>

using namespace chip_test;

namespace {

// Negative samples fold by one's complement: -32768 gives 32767 and -1 gives 0. Every 16-bit
// sample therefore fits 15 bits, and a peak shifted right by 7 never exceeds 255.
int magnitude(int32_t x) { return x >= 0 ? x : -x - 1; }

using render_output = running_chip;

TEST_F(render_output, peak_meters_hold_the_largest_sample_of_the_call)
{
    key_fm_sine();
    constexpr uint32_t count = 4800;
    std::array<std::vector<int32_t>, 2> bufs{std::vector<int32_t>(count), std::vector<int32_t>(count)};
    // With a last argument of 0 only two outputs are rendered, so the other six pointers stay
    // null.
    int32_t* out[8] = {bufs[0].data(), bufs[1].data()};
    Hw_GenerateEx(out, count, 0);
    for (int side = 0; side < 2; ++side) {
        int peak = 0;
        for (int32_t s : bufs[side])
            peak = std::max(peak, magnitude(s));
        // A peak above 1000 makes the expected reading at least 7, so the zero on the second read
        // can only come from clearing.
        ASSERT_GT(peak, 1000) << "the tone sounds";
        const uint8_t reg = static_cast<uint8_t>(252 + side);
        EXPECT_EQ(read_control(reg), (peak >> 7) & 0xFF);
        EXPECT_EQ(read_control(reg), 0) << "reading clears the meter";
    }

    // A new call starts its trackers afresh; a quieter stretch shows its own peak.
    write_voice(10, 0x00);   // key off
    Hw_GenerateEx(out, count, 0);
    // Discards the peak of the release, leaving the next reading to the 48-sample call alone.
    // Entries of the buffer past 48 still hold the older samples, which is why the loop below
    // stops there.
    read_control(252);
    Hw_GenerateEx(out, 48, 0);
    int late = 0;
    for (uint32_t i = 0; i < 48; ++i)
        late = std::max(late, magnitude(bufs[0][i]));
    EXPECT_EQ(read_control(252), (late >> 7) & 0xFF);
}

TEST_F(render_output, both_render_functions_deliver_the_same_samples)
{
    constexpr uint32_t count = 3000;
    key_fm_sine();
    std::vector<int16_t> l(count), r(count);
    Hw_Generate(l.data(), r.data(), count);

    // Restarting the chip and keying the same tone gives both functions the same starting state;
    // without it the second rendering would continue the first tone.
    Hw_Terminate();
    ASSERT_EQ(Hw_Initialize(48000, 0, quiet_callback), 0);
    key_fm_sine();
    std::array<std::vector<int32_t>, 8> bufs;
    int32_t* out[8];
    for (int e = 0; e < 8; ++e) {
        // The nonzero fill shows that the silent outputs were really written with zeros and not
        // just left untouched.
        bufs[e].assign(count, 0x11111111);
        out[e] = bufs[e].data();
    }
    Hw_GenerateEx(out, count, 1);

    int32_t loudest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT_EQ(bufs[0][i], l[i]) << "sample " << i;
        ASSERT_EQ(bufs[1][i], r[i]) << "sample " << i;
        loudest = std::max(loudest, std::abs(bufs[0][i]));
    }
    // Two silent streams would also match, so the tone has to be heard.
    EXPECT_GT(loudest, 1000);
    for (int e = 2; e < 8; ++e)
        EXPECT_TRUE(std::all_of(bufs[e].begin(), bufs[e].end(), [](int32_t s) { return s == 0; }))
            << "a voice on the main pair leaves output " << e << " silent";
}

// The master levels scale the two-output mode: level_table entry << shift, Q15.
TEST_F(render_output, master_levels_scale_the_output_pair)
{
    key_fm_sine();
    // The upper bits pick the table entry and the low two the shift: 0x42 is entry 16 shifted by
    // 2, and 0x7C below is entry 31 unshifted.
    write_control(24, (16 << 2) | 2);   // 9119 << 2 = 36476
    write_control(25, 0x7C);            // 32768
    constexpr uint32_t count = 9600;
    std::vector<int32_t> left(count), right(count);
    int32_t* out[8] = {left.data(), right.data()};
    Hw_GenerateEx(out, count, 0);
    double sum_left = 0, sum_right = 0;
    for (uint32_t i = 0; i < count; ++i) {
        sum_left += std::abs(left[i]);
        sum_right += std::abs(right[i]);
    }
    // Demands a mean magnitude above 250, which keeps the divisor well away from zero and makes
    // rounding of single samples negligible in the ratio, about 1.113.
    ASSERT_GT(sum_right, 1000.0 * count / 4);
    EXPECT_NEAR(sum_left / sum_right, 36476.0 / 32768.0, 0.002);

    write_control(24, 0x00);
    write_control(25, 0x00);
    Hw_GenerateEx(out, count, 0);
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](int32_t s) { return s == 0; })) << "level 0 is silence";

    std::array<std::vector<int32_t>, 8> wide;
    int32_t* out8[8];
    for (int e = 0; e < 8; ++e) {
        wide[e].assign(count, 0);
        out8[e] = wide[e].data();
    }
    // Both levels are still 0 from the step above and the key is still on, so sound here proves
    // that the gains are bypassed.
    Hw_GenerateEx(out8, count, 1);
    EXPECT_TRUE(std::any_of(wide[0].begin(), wide[0].end(), [](int32_t s) { return s > 1000; }))
        << "eight-output mode applies no master gains";
}

} // namespace

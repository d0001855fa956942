// The stream player through the exported interface: host buffers handed over
// with Hw_SetInfo loop seamlessly at the rate code's pitch, pause and resume,
// buffer changes at the rising key, both channels at once, routing, the read-back
// registers, and channels keyed with no usable buffer.
#include <cmath>
#include <numeric>

#include "chip_fixture.h"
#include "chipsim/effects/tone_measure.h"

using namespace chip_test;

namespace {

// Channel ch at full level: its group (9 for channel 0, 11 for channel 1) at
// volume 31, volume 31, route level 31 and pan mode on (both sides at full gain).
void setup_player(uint8_t ch, uint8_t rate_code, uint8_t pan = 16, bool pan_mode = true)
{
    write_control(24, 0x7C);
    write_control(25, 0x7C);
    write_voice(114, static_cast<uint8_t>(0x40 | (ch == 0 ? 9 : 11)));
    write_voice(115, 0x7C);
    write_control(static_cast<uint8_t>(90 + ch), rate_code);
    write_control(94, static_cast<uint8_t>(2 * ch));
    write_control(95, static_cast<uint8_t>((pan_mode ? 0x80 : 0) | (pan << 2)));
    write_control(96, 0x7C);
    write_control(99, 0x7C);
}

void hand_over(uint8_t ch, const std::vector<int16_t>& left, const std::vector<int16_t>& right)
{
    const stream_buffer_info info{const_cast<int16_t*>(left.data()), const_cast<int16_t*>(right.data()),
                                  static_cast<uint32_t>(left.size())};
    ASSERT_EQ(Hw_SetInfo(0, ch, &info), 0);
}

void key_player(uint8_t ch, uint8_t value) { write_control(static_cast<uint8_t>(92 + ch), value); }

// A host sample on the main pair: the level ramp (32767), then the pan gain times
// the route level ((32767 x 32767) >> 15 = 32766).
int32_t through_player(int32_t x)
{
    const int64_t l = (int64_t{x} * 32767) >> 15;
    return static_cast<int32_t>((l * 32766) >> 15);
}

struct output {
    std::vector<int16_t> left, right;
};

output generate(uint32_t n)
{
    output o{std::vector<int16_t>(n), std::vector<int16_t>(n)};
    Hw_Generate(o.left.data(), o.right.data(), n);
    return o;
}

std::vector<int16_t> ramp(size_t n, int16_t first, int16_t step)
{
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<int16_t>(first + step * static_cast<int>(i));
    return v;
}

using stream_player_hw = running_chip;

TEST_F(stream_player_hw, same_rate_plays_one_buffer_sample_per_output_sample_and_loops)
{
    const std::vector<int16_t> left = ramp(37, -9000, 500), right = ramp(37, 7000, -300);
    setup_player(0, 0);   // 48000 Hz
    hand_over(0, left, right);
    key_player(0, 0x80);
    const output o = generate(500);
    for (size_t i = 0; i < 500; ++i) {
        ASSERT_EQ(o.left[i], through_player(left[i % 37])) << i;
        ASSERT_EQ(o.right[i], through_player(right[i % 37])) << i;
    }
}

TEST_F(stream_player_hw, half_step_interpolates_through_the_loop_point)
{
    const std::vector<int16_t> buf = {1000, 3000, -5000};
    setup_player(0, 4);   // 24000 Hz at 48000: step 0x8000
    hand_over(0, buf, buf);
    key_player(0, 0x80);
    const output o = generate(12);
    const int32_t expected[6] = {1000, 2000, 3000, -1000, -5000, -2000};
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(o.left[i], through_player(expected[i % 6])) << i;
}

class stream_player_pitch : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override { ASSERT_EQ(Hw_Initialize(GetParam(), 0, quiet_callback), 0); }
    void TearDown() override { Hw_Terminate(); }
};

// One period of a sine in a 100-sample buffer at rate code 1 (44100 Hz) is a
// 441 Hz tone at every output rate, with nothing at the loop point's seam.
TEST_P(stream_player_pitch, buffer_loops_seamlessly_at_the_rate_codes_pitch)
{
    const uint32_t rate = GetParam();
    std::vector<int16_t> period(100);
    for (size_t i = 0; i < period.size(); ++i)
        period[i] = static_cast<int16_t>(std::lround(20000 * std::sin(2 * M_PI * static_cast<double>(i) / 100)));
    setup_player(0, 1);
    hand_over(0, period, period);
    key_player(0, 0x80);
    generate(512);
    const output o = generate(16384);
    const std::vector<int32_t> x(o.left.begin(), o.left.end());
    // Within the rate converter's pass-band ripple at the lower rates.
    EXPECT_NEAR(tone::db(tone::amplitude_at(x, 441, rate) / through_player(20000)), 0.0, 0.6);
    EXPECT_LT(tone::worst_spur_db(x, 441, rate), -40.0) << rate << " Hz";
}

INSTANTIATE_TEST_SUITE_P(every_rate, stream_player_pitch, ::testing::Values(22050u, 24000u, 32000u, 44100u, 48000u));

TEST_F(stream_player_hw, pause_and_resume_continue_from_the_same_position)
{
    const std::vector<int16_t> buf = ramp(1000, -20000, 40);
    setup_player(0, 0);
    hand_over(0, buf, buf);
    key_player(0, 0x80);
    generate(96);
    key_player(0, 0x84);
    const output paused = generate(480);
    EXPECT_TRUE(std::all_of(paused.left.begin(), paused.left.end(), [](int16_t s) { return s == 0; }));
    key_player(0, 0x80);
    const output resumed = generate(10);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(resumed.left[i], through_player(buf[96 + i])) << i;
}

TEST_F(stream_player_hw, both_channels_play_at_once)
{
    std::vector<int16_t> a(100), b(48);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<int16_t>(std::lround(15000 * std::sin(2 * M_PI * static_cast<double>(i) / 100)));
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<int16_t>(std::lround(15000 * std::sin(2 * M_PI * 5 * static_cast<double>(i) / 48)));
    setup_player(0, 1, 0, false);    // 441 Hz, hard left
    setup_player(1, 0, 31, false);   // 5000 Hz, hard right
    hand_over(0, a, a);
    hand_over(1, b, b);
    key_player(0, 0x80);
    key_player(1, 0x80);
    const output o = generate(16384);
    const std::vector<int32_t> l(o.left.begin(), o.left.end()), r(o.right.begin(), o.right.end());
    EXPECT_GT(tone::amplitude_at(l, 441, 48000), 10000);
    EXPECT_LT(tone::amplitude_at(l, 5000, 48000), 30);
    EXPECT_GT(tone::amplitude_at(r, 5000, 48000), 10000);
    EXPECT_LT(tone::amplitude_at(r, 441, 48000), 30);
}

// The pending buffers are taken only at a rising key; the position survives the
// change and is brought into the new length in one step.
TEST_F(stream_player_hw, buffers_change_at_the_rising_key_keeping_the_position)
{
    const std::vector<int16_t> first = ramp(1000, 100, 10), second = ramp(300, -3000, 7);
    setup_player(0, 0);
    hand_over(0, first, first);
    key_player(0, 0x80);
    generate(700);
    hand_over(0, second, second);
    key_player(0, 0x80);
    EXPECT_EQ(generate(1).left[0], through_player(first[700])) << "still the first buffer";
    key_player(0, 0x00);
    generate(48);
    key_player(0, 0x80);
    const output o = generate(3);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(o.left[i], through_player(second[(701 + i) % 300])) << i;
}

// A channel keyed with no buffer, with length 0 or with one pointer missing adds
// nothing and returns at once.
TEST_F(stream_player_hw, channel_without_a_usable_buffer_adds_nothing)
{
    const std::vector<int16_t> buf(64, 12000);
    setup_player(0, 0);
    const stream_buffer_info cases[] = {{nullptr, nullptr, 64},
                                        {const_cast<int16_t*>(buf.data()), const_cast<int16_t*>(buf.data()), 0},
                                        {const_cast<int16_t*>(buf.data()), nullptr, 64},
                                        {nullptr, const_cast<int16_t*>(buf.data()), 64}};
    for (const stream_buffer_info& info : cases) {
        key_player(0, 0x00);
        ASSERT_EQ(Hw_SetInfo(0, 0, &info), 0);
        key_player(0, 0x80);
        const output o = generate(4800);
        EXPECT_TRUE(std::all_of(o.left.begin(), o.left.end(), [](int16_t s) { return s == 0; }));
    }
    key_player(0, 0x00);
    ASSERT_EQ(Hw_SetInfo(0, 0, nullptr), 0);
    key_player(0, 0x80);
    const output o = generate(480);
    EXPECT_TRUE(std::all_of(o.left.begin(), o.left.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(stream_player_hw, alternative_routing_reaches_buses_11_and_12)
{
    const std::vector<int16_t> buf(64, 8000);
    setup_player(1, 0);
    write_voice(114, 11);
    write_voice(121, 0x20);   // group 11: mode 1, the alternative pair
    hand_over(1, buf, buf);
    key_player(1, 0x80);
    std::vector<std::vector<int32_t>> bufs(8, std::vector<int32_t>(96));
    int32_t* out[8];
    for (int e = 0; e < 8; ++e)
        out[e] = bufs[e].data();
    Hw_GenerateEx(out, 96, 1);
    EXPECT_EQ(bufs[6][50], through_player(8000));
    EXPECT_EQ(bufs[7][50], through_player(8000));
    EXPECT_EQ(bufs[0][50], 0);
    EXPECT_EQ(bufs[1][50], 0);
}

// Registers 95 to 99 keep masked read-back bytes per set; sets 1 and 3 name no
// channel and take nothing.
TEST_F(stream_player_hw, read_back_registers_keep_their_masks_per_set)
{
    for (uint8_t set : {0, 2}) {
        write_control(94, set);
        for (uint8_t reg = 95; reg <= 99; ++reg)
            write_control(reg, 0xFF);
    }
    write_control(94, 1);
    for (uint8_t reg = 95; reg <= 99; ++reg)
        write_control(reg, 0x00);
    for (uint8_t set : {0, 1, 2, 3}) {
        write_control(94, set);
        const bool named = set % 2 == 0;
        EXPECT_EQ(read_control(95), named ? 0xFC : 0x00) << "set " << int{set};
        for (uint8_t reg = 96; reg <= 99; ++reg)
            EXPECT_EQ(read_control(reg), named ? 0x7C : 0x00) << "set " << int{set} << " register " << int{reg};
    }
    EXPECT_EQ(read_control(92), 0x01) << "key register image after the reset";
    write_control(92, 0xFF);
    EXPECT_EQ(read_control(92), 0x87);
    write_control(90, 0xFF);
    EXPECT_EQ(read_control(90), 0x7F);
}

TEST_F(stream_player_hw, odd_sets_leave_both_channels_alone)
{
    const std::vector<int16_t> buf(64, 8000);
    setup_player(0, 0);
    hand_over(0, buf, buf);
    key_player(0, 0x80);
    write_control(94, 1);
    write_control(96, 0x00);   // would silence a named set
    write_control(99, 0x00);
    EXPECT_EQ(generate(96).left[60], through_player(8000));
}

} // namespace

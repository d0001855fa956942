// FIFO streams through the exported interface: PCM streams sample for sample,
// their pitch at every output rate, the data-request interrupt as the FIFO runs
// down, silence when it has run dry, and the fill bytes of ports 6 to 9.
#include <cmath>

#include "chipsim/effects/tone_measure.h"
#include "fifo_stream_ports.h"

using namespace chip_test;

namespace {

using fifo_stream_hw = running_chip;

// A stop empties the FIFO; one block later the channel is idle, so that the next
// key-on starts afresh.
void stop_and_settle(uint8_t channel)
{
    key_stream(channel, 0x10);
    generate_pair(64);
}

struct format_case {
    uint8_t format;
    bool stereo;
};

std::string format_name(const format_case& f)
{
    const char* const names[] = {"adpcm", "pcm16", "pcm8u", "pcm8s"};
    return std::string(names[f.format]) + (f.stereo ? "_stereo" : "_mono");
}

class fifo_stream_samples : public running_chip, public ::testing::WithParamInterface<format_case> {};

// At 48000 Hz a stream at block 5, F-number 0 advances one sample per output
// sample: the host receives the stream's own samples after the channel's gains.
TEST_P(fifo_stream_samples, reach_the_host_unchanged_but_for_the_gains)
{
    const format_case& f = GetParam();
    const int sides = f.stereo ? 2 : 1;
    std::vector<int32_t> samples;
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 500 * sides; ++i) {
        const int32_t v = static_cast<int32_t>(std::lround(30000 * std::sin(i * 0.05 + (i % 2) * f.stereo)));
        if (f.format == 1) {
            samples.push_back(v);
        } else {
            const int32_t b = (v >> 8) & 0xFF;
            bytes.push_back(static_cast<uint8_t>(f.format == 2 ? b ^ 0x80 : b));
            samples.push_back(static_cast<int8_t>(b) * 256);
        }
    }
    if (f.format == 1)
        bytes = pcm16_bytes(samples);
    setup_stream({0, f.format, f.stereo});
    feed_stream(0, bytes);
    key_stream(0);
    const stereo_output out = generate_pair(500);
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(out.left[i], through_channel(samples[i * sides])) << "sample " << i;
        ASSERT_EQ(out.right[i], through_channel(samples[i * sides + sides - 1])) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(formats, fifo_stream_samples,
                         ::testing::Values(format_case{1, false}, format_case{1, true}, format_case{2, false},
                                           format_case{2, true}, format_case{3, false}, format_case{3, true}),
                         [](const auto& info) { return format_name(info.param); });

class fifo_stream_pitch : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override { ASSERT_EQ(Hw_Initialize(GetParam(), 0, quiet_callback), 0); }
    void TearDown() override { Hw_Terminate(); }
};

// A 16-bit stream of a 1500 Hz sine written for 48000 samples per second, and at
// F-number 512 for 72000: it sounds at 1500 (2250) Hz at every output rate.
TEST_P(fifo_stream_pitch, sounds_at_the_frequency_word_at_every_rate)
{
    const uint32_t rate = GetParam();
    for (uint16_t fnum : {uint16_t{0}, uint16_t{512}}) {
        const double stream_rate = 48000.0 * (1 + fnum / 1024.0);
        std::vector<int32_t> sine(500);
        for (size_t i = 0; i < sine.size(); ++i)
            sine[i] = static_cast<int32_t>(std::lround(20000 * std::sin(2 * M_PI * 1500 * i / 48000.0)));
        setup_stream({0, 1, false, 5, fnum});
        key_stream(0, 0x00);
        feed_stream(0, pcm16_bytes(sine));
        key_stream(0);
        // Kept fed: whenever the port shows less than 600 bytes, 100 more samples.
        std::vector<int32_t> left;
        size_t next = sine.size();
        while (left.size() < 4096 + 256) {
            const stereo_output out = generate_pair(64);
            left.insert(left.end(), out.left.begin(), out.left.end());
            while ((Hw_ReadReg(6) & 0x7F) * 8 < 600) {
                std::vector<int32_t> more(100);
                for (int32_t& s : more)
                    s = static_cast<int32_t>(std::lround(20000 * std::sin(2 * M_PI * 1500 * next++ / 48000.0)));
                feed_stream(0, pcm16_bytes(more));
            }
        }
        const std::vector<int32_t> x(left.begin() + 256, left.end());
        const double f = 1500 * stream_rate / 48000;
        const double a = tone::amplitude_at(x, f, rate);
        // Within the rate converter's pass-band ripple at the lower rates.
        EXPECT_NEAR(tone::db(a / 20000), 0.0, 0.5) << rate << " Hz, F-number " << fnum;
        EXPECT_LT(tone::amplitude_at(x, f * 1.1, rate), 200) << "nothing beside it";
        stop_and_settle(0);
    }
}

INSTANTIATE_TEST_SUITE_P(every_rate, fifo_stream_pitch, ::testing::Values(22050u, 24000u, 32000u, 44100u, 48000u));

int callbacks = 0;
void counting_callback() { ++callbacks; }

// The request comes when the fill level falls to the threshold: level 2 of a
// mono FIFO is 256 bytes; a stream of 8-bit samples takes 48 bytes per block.
TEST(fifo_stream_requests, interrupt_arrives_when_the_fill_crosses_the_threshold)
{
    ASSERT_EQ(Hw_Initialize(48000, 0, counting_callback), 0);
    callbacks = 0;
    setup_stream({0, 3});
    write_control(41, 2);
    Hw_WriteReg(13, 0x01);
    Hw_WriteReg(0, 0x80);
    Hw_ReadReg(11);   // a first refresh unmasks the stream requests
    feed_stream(0, std::vector<uint8_t>(1024, 0x10));
    key_stream(0);
    int first_block = -1;
    for (int block = 0; block < 30 && first_block < 0; ++block) {
        int16_t l[48], r[48];
        Hw_Generate(l, r, 48);
        if (callbacks > 0)
            first_block = block;
    }
    // 1024 - 2 primed - 48 per block reaches 256 or less after block 15.
    EXPECT_EQ(first_block, 15);
    EXPECT_EQ(Hw_ReadReg(11), 0x01);
    EXPECT_EQ(Hw_ReadReg(15) & 0x01, 0x01);
    feed_stream(0, std::vector<uint8_t>(600, 0x10));
    EXPECT_EQ(Hw_ReadReg(11), 0x00) << "refilled above the threshold, the refresh clears it";
    Hw_Terminate();
}

// A stream that runs dry plays silence, not the bytes it played before.
TEST_F(fifo_stream_hw, starved_stream_goes_silent)
{
    for (uint8_t format : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
        setup_stream({0, format});
        key_stream(0, 0x00);
        std::vector<uint8_t> bytes(format == 1 ? 400 : 200);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = format == 0 ? 0x17 : static_cast<uint8_t>(0x40 + (i & 0x1F));
        feed_stream(0, bytes);
        key_stream(0);
        const stereo_output out = generate_pair(2000);
        int loud = 0;
        for (int i = 0; i < 150; ++i)
            loud += std::abs(out.left[i]) > 1000;
        EXPECT_GT(loud, 100) << "format " << int{format};
        for (int i = 500; i < 2000; ++i)
            ASSERT_EQ(out.left[i], 0) << "format " << int{format} << " sample " << i;
        stop_and_settle(0);
    }
}

struct fill_case {
    uint8_t format;
    bool stereo;
    uint32_t bytes;
    int fill_byte;
};

class fifo_stream_fill_byte : public running_chip, public ::testing::WithParamInterface<fill_case> {};

TEST_P(fifo_stream_fill_byte, reports_the_fill_in_units_of_8_or_16_bytes)
{
    const fill_case& f = GetParam();
    for (uint8_t k = 0; k < 4; k += 2) {
        setup_stream({k, f.format, f.stereo});
        feed_stream(k, std::vector<uint8_t>(f.bytes, 0));
        EXPECT_EQ(Hw_ReadReg(static_cast<uint8_t>(6 + k)), f.fill_byte) << "channel " << int{k};
    }
}

INSTANTIATE_TEST_SUITE_P(table, fifo_stream_fill_byte,
                         ::testing::Values(fill_case{2, false, 2, 0x80}, fill_case{2, false, 3, 0x00},
                                           fill_case{2, false, 24, 0x03}, fill_case{1, true, 160, 0x0A},
                                           fill_case{1, true, 8, 0x80}, fill_case{1, true, 9, 0x00},
                                           fill_case{1, false, 4, 0x80}, fill_case{0, false, 2, 0x80},
                                           fill_case{2, false, 1024, 0x00}, fill_case{1, true, 2048, 0x00},
                                           fill_case{3, true, 2047, 0x7F}));

// The meters count a negative sample x as -x-1: -32767 reads as 32766, and at
// the 1/128 steps of the register -128 still reads 0 while 128 reads 1.
TEST_F(fifo_stream_hw, peak_meter_counts_negative_samples_one_less)
{
    struct meter_case {
        int32_t bus;
        int reg;
    };
    for (const meter_case& m : {meter_case{-32767, 255}, meter_case{32764, 255}, meter_case{-128, 0},
                                meter_case{128, 1}, meter_case{-129, 1}}) {
        // The stream sample that reaches the bus as m.bus.
        int32_t x = m.bus;
        while (through_channel(x) < m.bus)
            ++x;
        ASSERT_EQ(through_channel(x), m.bus);
        setup_stream({0, 1});
        key_stream(0, 0x00);
        feed_stream(0, pcm16_bytes(std::vector<int32_t>(100, x)));
        key_stream(0);
        read_control(252);
        const stereo_output out = generate_pair(48);
        EXPECT_EQ(out.left[10], m.bus);
        EXPECT_EQ(read_control(252), m.reg) << "bus sample " << m.bus;
        stop_and_settle(0);
    }
}

} // namespace

// ADPCM written by TVK's encoder, streamed through a FIFO channel of the chip:
// what the channel plays is the encoder's own reconstruction, after the channel's
// gains, mono and stereo, at every output rate. At 48000 Hz the host's output is
// compared; at every rate the unit's contribution to the main pair, rendered
// block by block after the registers were written through the ports.
#include <cmath>
#include <vector>

#include "chipsim/core/fifo_stream_ports.h"
#include "chipsim/sample/fifo_stream.h"
#include "tvk/clip/adpcm.h"

using namespace chip_test;

namespace {

// A signal that works the whole step range: a swept sine under bursts of noise.
std::vector<int16_t> test_signal(size_t n, uint32_t seed)
{
    std::vector<int16_t> x(n);
    uint32_t r = seed;
    for (size_t i = 0; i < n; ++i) {
        r = r * 1664525u + 1013904223u;
        const double sweep = 24000 * std::sin(0.0005 * static_cast<double>(i * i) / 8);
        const double noise = (i / 300) % 2 ? static_cast<int32_t>(r >> 16) % 8000 : 0;
        x[i] = static_cast<int16_t>(std::clamp(sweep + noise, -32768.0, 32767.0));
    }
    return x;
}

// The encoder's reconstruction of each sample: its predictor after coding it.
struct coded {
    std::vector<uint8_t> bytes;
    std::vector<int32_t> left, right;
};

coded encode_mono(const std::vector<int16_t>& x)
{
    coded c;
    c.bytes.assign((x.size() + 1) / 2, 0);
    CAdpcmEncoder enc;
    for (size_t i = 0; i < x.size(); ++i) {
        uint8_t b = 0;
        enc.Encode(&x[i], &b, 1);
        c.bytes[i / 2] |= static_cast<uint8_t>(i % 2 ? b << 4 : b);
        c.left.push_back(enc.GetPredictor());
    }
    c.right = c.left;
    return c;
}

coded encode_stereo(const std::vector<int16_t>& l, const std::vector<int16_t>& r)
{
    coded c;
    CAdpcmEncoder el, er;
    for (size_t i = 0; i < l.size(); ++i) {
        uint8_t b = 0;
        el.EncodeStereo(er, &l[i], &r[i], &b, 1);
        c.bytes.push_back(b);
        c.left.push_back(el.GetPredictor());
        c.right.push_back(er.GetPredictor());
    }
    return c;
}

// The decoded stream read at the 16.16 position p, linearly interpolated.
int32_t at_position(const std::vector<int32_t>& d, uint64_t p)
{
    const size_t i = static_cast<size_t>(p >> 16);
    const int64_t f = static_cast<int64_t>(p & 0xFFFF);
    const int32_t c = d[i];
    const int32_t o = i + 1 < d.size() ? d[i + 1] : 0;
    return static_cast<int32_t>(c + ((f * (o - c)) >> 16));
}

class adpcm_stream : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override { ASSERT_EQ(Hw_Initialize(GetParam(), 0, quiet_callback), 0); }
    void TearDown() override { Hw_Terminate(); }

    // Plays the coded stream on channel 0 and compares the main pair, sample by
    // sample, with the reconstruction at the channel's positions.
    void check(const coded& c, bool stereo)
    {
        setup_stream({0, 0, stereo});
        feed_stream(0, c.bytes);
        key_stream(0);
        std::vector<std::vector<int32_t>> buses(mix_bus_count, std::vector<int32_t>(mix_bus_samples));
        mix_bus set[mix_bus_count];
        for (int b = 0; b < mix_bus_count; ++b)
            set[b] = buses[b].data();
        const uint32_t block = (GetParam() + 999) / 1000;
        uint64_t position = 0;
        size_t checked = 0;
        // Until the position reaches the last decoded sample.
        while ((position >> 16) + 1 < c.left.size()) {
            for (auto& b : buses)
                std::fill(b.begin(), b.end(), 0);
            render_fifo_stream_unit(block, set);
            const uint32_t step = fifo_stream_channel_at(0)->step;
            ASSERT_NE(step, 0u);
            for (uint32_t i = 0; i < block && (position >> 16) + 1 < c.left.size(); ++i, position += step) {
                ASSERT_EQ(buses[bus_main_left][i], through_channel(at_position(c.left, position)))
                    << "output sample " << checked;
                ASSERT_EQ(buses[bus_main_right][i], through_channel(at_position(c.right, position)))
                    << "output sample " << checked;
                ++checked;
            }
        }
        EXPECT_GT(checked, 900u);
    }
};

TEST_P(adpcm_stream, mono_plays_the_encoders_reconstruction)
{
    check(encode_mono(test_signal(2048, 1)), false);
}

TEST_P(adpcm_stream, stereo_plays_the_encoders_reconstruction)
{
    check(encode_stereo(test_signal(2048, 2), test_signal(2048, 3)), true);
}

INSTANTIATE_TEST_SUITE_P(every_rate, adpcm_stream, ::testing::Values(22050u, 24000u, 32000u, 44100u, 48000u));

// At 48000 Hz the stream advances one sample per output sample and the host
// receives the reconstruction itself.
TEST(adpcm_stream_host, host_output_at_48000_hz_is_the_reconstruction)
{
    ASSERT_EQ(Hw_Initialize(48000, 0, quiet_callback), 0);
    const coded c = encode_mono(test_signal(2048, 4));
    setup_stream({0, 0, false});
    feed_stream(0, c.bytes);
    key_stream(0);
    const stereo_output out = generate_pair(2048);
    for (size_t i = 0; i < 2048; ++i)
        ASSERT_EQ(out.left[i], through_channel(c.left[i])) << "sample " << i;
    Hw_Terminate();
}

} // namespace

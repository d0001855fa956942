// The fetchers on a channel of their own: how many bytes each position takes,
// the interpolation between the two history frames, the fill byte of an empty
// FIFO, and the ADPCM decoders' hold while no data are there.
#include <vector>

#include "fifo_test_support.h"

using fifotest::pcm16;

namespace {

// Drives one channel straight through its fetch function, without the port, the key logic or the
// mixer. Bytes go from feed() into the ring, prime() loads the two history frames, and left() then
// pulls output frames. Feed before priming, or the history fills from an empty FIFO.
struct fetch_bench {
    fifo_stream_channel c;

    fetch_bench(uint32_t format, bool stereo, uint32_t step)
    {
        c.format = static_cast<uint8_t>(format);
        c.stereo = stereo ? 1 : 0;
        c.mask = stereo ? fifo_mask_stereo : fifo_mask_mono;
        // 0x80 is the unsigned 8-bit byte that decodes to 0, so an empty FIFO in that format is
        // silent; the signed formats need 0 for the same result.
        c.fill = (format == fifo_format_adpcm || format == fifo_format_pcm8u) ? 0x80 : 0;
        c.fetch = fifo_fetcher_for(format, stereo ? 1 : 0);
        c.step = step;
    }
    void feed(const std::vector<uint8_t>& bytes)
    {
        for (uint8_t b : bytes) {
            c.fifo[c.write_index] = b;
            // The mask wraps the index at the ring's capacity. Nothing here tests for a full ring,
            // so a test must feed at most mask + 1 bytes.
            c.write_index = (c.write_index + 1) & c.mask;
            ++c.fill_count;
        }
    }
    void prime()
    {
        c.phase = 0;
        // A null output pointer makes the call prime: it reads two frames into the history and
        // delivers no sample.
        c.fetch(c, nullptr);
    }
    std::vector<int32_t> left(uint32_t n)
    {
        std::vector<int32_t> out;
        for (uint32_t i = 0; i < n; ++i) {
            int32_t frame[2];
            c.fetch(c, frame);
            out.push_back(frame[0]);
        }
        return out;
    }
};

TEST(fifo_fetch, unit_step_takes_one_frame_per_output_sample)
{
    fetch_bench f(fifo_format_pcm16, false, 0x10000);
    f.feed(pcm16({100, -200, 300, -400, 500}));
    f.prime();
    EXPECT_EQ(f.c.fill_count, 6u) << "priming reads two frames";
    // Each call delivers the older history frame and then advances. Of the 10 bytes priming takes
    // 4 and three outputs take 2 each, so -400 and 500 end up in the history, read but not yet
    // played.
    EXPECT_EQ(f.left(3), (std::vector<int32_t>{100, -200, 300}));
    EXPECT_EQ(f.c.fill_count, 0u);
}

TEST(fifo_fetch, half_step_plays_the_midpoints)
{
    fetch_bench f(fifo_format_pcm16, false, 0x8000);
    f.feed(pcm16({0, 1000, -1000, 3000}));
    f.prime();
    // A phase of one half gives the mean of the two history frames: 0 and 1000 give 500, 1000 and
    // -1000 give 0, -1000 and 3000 give 1000.
    EXPECT_EQ(f.left(6), (std::vector<int32_t>{0, 500, 1000, 0, -1000, 1000}));
}

TEST(fifo_fetch, zero_step_repeats_the_first_frame_and_takes_nothing)
{
    fetch_bench f(fifo_format_pcm16, false, 0);
    f.feed(pcm16({1234, 5, 6}));
    f.prime();
    const uint32_t left_after_priming = f.c.fill_count;
    EXPECT_EQ(f.left(100), std::vector<int32_t>(100, 1234));
    EXPECT_EQ(f.c.fill_count, left_after_priming);
}

// A step of several samples reads every frame it passes.
TEST(fifo_fetch, large_step_reads_every_passed_frame)
{
    fetch_bench f(fifo_format_pcm8s, false, 3 * 0x10000);
    f.feed({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    f.prime();
    // Priming reads bytes 1 and 2, and each output then reads three more: 2 + 3 x 3 = 11. The
    // history moves from 1, 2 to 4, 5 and 7, 8.
    EXPECT_EQ(f.left(3), (std::vector<int32_t>{1 << 8, 4 << 8, 7 << 8}));
    EXPECT_EQ(f.c.fill_count, 0u);
}

TEST(fifo_fetch, interpolation_shifts_arithmetically)
{
    fetch_bench f(fifo_format_pcm16, false, 0x8000);
    f.feed(pcm16({32767, -32768}));
    f.prime();
    // The exact midpoint is -0.5. An arithmetic shift rounds down to -1, where a division would
    // truncate to 0.
    EXPECT_EQ(f.left(2), (std::vector<int32_t>{32767, -1}));
}

TEST(fifo_fetch, odd_byte_of_a_16_bit_stream_takes_a_zero_high_byte)
{
    fetch_bench f(fifo_format_pcm16, false, 0x10000);
    f.feed({0x34, 0x12, 0x7F});
    f.prime();
    EXPECT_EQ(f.left(3), (std::vector<int32_t>{0x1234, 0x7F, 0}));
}

struct byte_case {
    uint32_t format;
    uint8_t byte;
    // The byte fills the top half of a 16-bit sample: unsigned 0xFF is (255 - 128) x 256 = 32512.
    int32_t sample;
};

class fifo_fetch_8bit : public ::testing::TestWithParam<byte_case> {};

TEST_P(fifo_fetch_8bit, decodes_the_byte)
{
    const byte_case& t = GetParam();
    fetch_bench f(t.format, false, 0x10000);
    f.feed({t.byte});
    f.prime();
    EXPECT_EQ(f.left(1)[0], t.sample);
}

INSTANTIATE_TEST_SUITE_P(table, fifo_fetch_8bit,
                         ::testing::Values(byte_case{fifo_format_pcm8u, 0x80, 0}, byte_case{fifo_format_pcm8u, 0x00, -32768},
                                           byte_case{fifo_format_pcm8u, 0xFF, 32512}, byte_case{fifo_format_pcm8s, 0x00, 0},
                                           byte_case{fifo_format_pcm8s, 0x80, -32768},
                                           byte_case{fifo_format_pcm8s, 0x7F, 32512}));

// An empty FIFO reads its fill byte: silence in every PCM format.
TEST(fifo_fetch, empty_pcm_fifo_plays_silence)
{
    for (uint32_t format : {fifo_format_pcm16, fifo_format_pcm8u, fifo_format_pcm8s})
        for (bool stereo : {false, true}) {
            fetch_bench f(format, stereo, 0x10000);
            f.prime();
            // Starting from 1 shows that the fetcher writes both sides, in mono too.
            int32_t frame[2] = {1, 1};
            f.c.fetch(f.c, frame);
            EXPECT_EQ(frame[0], 0) << "format " << format;
            EXPECT_EQ(frame[1], 0) << "format " << format;
        }
}

TEST(fifo_fetch, stereo_frames_are_left_first)
{
    fetch_bench f(fifo_format_pcm16, true, 0x10000);
    f.feed(pcm16({10, -20, 30, -40}));
    f.prime();
    int32_t frame[2];
    f.c.fetch(f.c, frame);
    EXPECT_EQ(frame[0], 10);
    EXPECT_EQ(frame[1], -20);
    f.c.fetch(f.c, frame);
    EXPECT_EQ(frame[0], 30);
    EXPECT_EQ(frame[1], -40);
}

TEST(fifo_fetch, mono_adpcm_keyed_on_empty_waits_with_its_decoder_held)
{
    fetch_bench f(fifo_format_adpcm, false, 0x10000);
    f.prime();
    EXPECT_EQ(f.left(4), (std::vector<int32_t>(4, 0)));
    EXPECT_EQ(f.c.adpcm_left.step, 127) << "the decoder did not run";
    f.feed({0x07});
    // Positions 4 and 5 were read while dry; the byte starts at the even position 6.
    EXPECT_EQ(f.left(4), (std::vector<int32_t>{0, 0, 236, 274}));
}

TEST(fifo_fetch, mono_adpcm_decodes_the_low_nibble_first)
{
    fetch_bench f(fifo_format_adpcm, false, 0x10000);
    f.feed({0x07, 0x00});
    f.prime();
    // Code 7 gives 236 and raises the step to 304; the high nibble 0 then adds 304 / 8 = 38, which
    // makes 274.
    EXPECT_EQ(f.left(2), (std::vector<int32_t>{236, 274}));
}

TEST(fifo_fetch, stereo_adpcm_primes_missing_frames_as_silence)
{
    fetch_bench f(fifo_format_adpcm, true, 0x10000);
    f.feed({0xF7});   // left code 7, right code 15
    f.prime();
    EXPECT_EQ(f.c.history_left[0], 236);
    EXPECT_EQ(f.c.history_right[0], -236);
    EXPECT_EQ(f.c.history_left[1], 0);
    EXPECT_EQ(f.c.history_right[1], 0);
    // A second step, on the low nibble 0 of the fill byte 0x80, would have lowered the left step
    // from 304 to 273.
    EXPECT_EQ(f.c.adpcm_left.step, 304) << "one decoder step on each side, no more";
    EXPECT_EQ(f.c.adpcm_right.step, 304);
}

} // namespace

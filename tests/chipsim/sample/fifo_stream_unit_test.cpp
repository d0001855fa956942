// The FIFO stream unit through its decoders and its render: the FIFO ring and its
// request thresholds, the key logic at block boundaries, the pitch step, the stop
// and the stereo pairing, presets, own mode and routing.
#include <cmath>
#include <numeric>

#include "fifo_test_support.h"

using namespace fifotest;

namespace {

using fifo_unit = bench;

TEST_F(fifo_unit, mono_fifo_holds_1024_bytes_and_a_full_one_overwrites_the_next)
{
    // The values wrap at 256, but the first two are still 0 and 1, which is what the reads at the
    // end rely on.
    std::vector<uint8_t> bytes(1024);
    std::iota(bytes.begin(), bytes.end(), 0);
    feed(0, bytes);
    EXPECT_EQ(fifo_stream_level(0), 1024u);
    // The write position has wrapped to the start while the read position has not moved, so the
    // extra byte replaces the oldest one. The level stays at the capacity and the remaining order
    // is kept.
    feed(0, {0xEE});
    EXPECT_EQ(fifo_stream_level(0), 1024u);
    EXPECT_EQ(fifo_stream_read_byte(channel(0)), 0xEE) << "the byte that would be read next";
    EXPECT_EQ(fifo_stream_read_byte(channel(0)), 1);
}

TEST_F(fifo_unit, stereo_fifo_holds_2048_bytes)
{
    route(0, 94, 0x40 | fifo_format_pcm16);
    // The 952 bytes beyond the capacity overwrite older ones and do not raise the level.
    feed(0, std::vector<uint8_t>(3000, 1));
    EXPECT_EQ(fifo_stream_level(0), 2048u);
    EXPECT_EQ(fifo_stream_level(4), 0u) << "no fifth channel";
}

struct threshold_case {
    bool stereo;
    // With enable 1 the limit is this many eighths of the capacity: level 3 gives 3 x 128 = 384
    // bytes in mono and 3 x 256 = 768 in stereo.
    uint32_t level;
    // A 0 does not switch requests off; it replaces the level's limit. The stereo rows at level 7
    // stop requesting between 1025 and 1026 bytes, although seven eighths of the capacity would be
    // 1792.
    uint32_t enable;
    uint32_t fill;          // bytes left in a FIFO that consumes nothing
    bool request;
};

class fifo_unit_threshold : public bench, public ::testing::WithParamInterface<threshold_case> {};

// A playing channel at step 0 (block 0, F-number 0) consumes nothing: its fill
// stays where the test put it, two frames less for the priming.
TEST_P(fifo_unit_threshold, request_follows_the_fill_level)
{
    const threshold_case& t = GetParam();
    channel_setup s;
    s.stereo = t.stereo;
    s.format = fifo_format_pcm8u;
    s.block = 0;
    setup(0, s);
    set_fifo_stream_irq(0, t.level, t.enable);
    // Priming takes two frames of one byte per side, 2 bytes in mono and 4 in stereo. They are fed
    // on top so that exactly t.fill bytes remain.
    feed(0, std::vector<uint8_t>(t.fill + (t.stereo ? 4 : 2), 0x80));
    key(0);
    // Bit 0 belongs to channel 0. The limit is inclusive: 384 bytes still request and 385 do not.
    EXPECT_EQ(render(48) & 1, t.request ? 1u : 0u);
    EXPECT_EQ(fifo_stream_level(0), t.fill);
}

INSTANTIATE_TEST_SUITE_P(table, fifo_unit_threshold,
                         ::testing::Values(threshold_case{false, 3, 1, 384, true}, threshold_case{false, 3, 1, 385, false},
                                           threshold_case{true, 3, 1, 768, true}, threshold_case{true, 3, 1, 769, false},
                                           threshold_case{false, 0, 1, 0, true}, threshold_case{false, 0, 1, 1, false},
                                           threshold_case{false, 3, 0, 1022, true},
                                           threshold_case{true, 7, 0, 1025, true}, threshold_case{true, 7, 0, 1026, false}));

// The threshold follows the capacity when the format changes after the level.
TEST_F(fifo_unit, threshold_is_recomputed_for_a_new_capacity)
{
    set_fifo_stream_irq(0, 3, 1);
    EXPECT_EQ(channel(0).threshold, 384u);
    // Making the channel stereo doubles the capacity, so the same level 3 now stands for 3 x 256
    // bytes, with no new write of the level.
    route(0, 94, 0x40);
    EXPECT_EQ(channel(0).threshold, 768u);
}

TEST_F(fifo_unit, idle_channel_never_requests)
{
    // The empty FIFO is far below the limit of 896 bytes, so it is only the idle state that holds
    // the request back.
    set_fifo_stream_irq(0, 7, 1);
    EXPECT_EQ(render(64), 0u);
    EXPECT_EQ(render(0), 0u);
}

// 100 samples render as blocks of 64 and 36: the second block empties the FIFO.
TEST_F(fifo_unit, request_bits_of_all_blocks_are_ored)
{
    setup(0, {fifo_format_pcm8s});
    // At level 0 only an empty FIFO requests. Priming and the first block take 66 of the 72 bytes
    // and leave 6, so the bit can come only from the second block.
    set_fifo_stream_irq(0, 0, 1);
    feed(0, std::vector<uint8_t>(2 + 70, 1));
    key(0);
    EXPECT_EQ(render(100), 1u);
    EXPECT_EQ(fifo_stream_level(0), 0u);
}

TEST_F(fifo_unit, key_on_twice_primes_once)
{
    setup(0, {fifo_format_pcm8s});
    feed(0, std::vector<uint8_t>(100, 1));
    key(0);
    key(0);
    render(10);
    // Both key writes come before the first block, which sees a single key-on. Priming twice would
    // leave 86 bytes instead of 88.
    EXPECT_EQ(fifo_stream_level(0), 100u - 2 - 10);
}

TEST_F(fifo_unit, key_off_and_on_in_one_block_keep_a_playing_channel_going)
{
    setup(0, {fifo_format_pcm8s});
    feed(0, std::vector<uint8_t>(100, 1));
    key(0);
    render(10);
    // The key is judged at the start of the next block, by its last value. Off and on between two
    // renders therefore looks like a key that was held, and the channel plays on from its current
    // frame.
    key(0, 0x00);
    key(0, 0x40);
    render(10);
    EXPECT_EQ(channel(0).state, fifo_playing);
    EXPECT_EQ(fifo_stream_level(0), 100u - 2 - 20) << "no second priming";
}

TEST_F(fifo_unit, key_on_and_off_in_one_block_silence_an_idle_channel)
{
    setup(0, {fifo_format_pcm8s});
    // The limit of 896 bytes lies above the 100 fed, so a playing channel would request here. That
    // makes the 0 from render a statement about the silenced state.
    set_fifo_stream_irq(0, 7, 1);
    feed(0, std::vector<uint8_t>(100, 1));
    key(0, 0x40);
    key(0, 0x00);
    EXPECT_EQ(render(10), 0u) << "a silenced channel asks for nothing";
    EXPECT_EQ(channel(0).state, fifo_silenced);
    EXPECT_EQ(channel(0).phase, 0u);
    EXPECT_EQ(fifo_stream_level(0), 100u) << "nothing primed, nothing read";
    // A silenced channel is not stuck: the next key-on primes it and plays it like an idle one.
    key(0);
    render(10);
    EXPECT_EQ(channel(0).state, fifo_playing);
    EXPECT_EQ(fifo_stream_level(0), 100u - 2 - 10);
}

struct step_case {
    uint32_t rate;
    uint32_t block;
    uint32_t fnum;
    // Stream samples per output sample in 16.16 fixed point; 0x10000 is one for one. At 24000 Hz
    // the 48000 Hz stream needs 0x20000, two per output sample.
    uint32_t step;
};

class fifo_unit_step : public bench, public ::testing::WithParamInterface<step_case> {
protected:
    // GetParam() is static in GoogleTest and already set when the fixture is constructed, so the
    // rate can go to the base class before SetUp creates the unit.
    fifo_unit_step() : bench(GetParam().rate) {}
};

// The same stream speed at every output rate: 48000 x (1 + F / 1024) x 2^(block - 5).
TEST_P(fifo_unit_step, plays_the_frequency_word_at_every_rate)
{
    const step_case& t = GetParam();
    channel_setup s;
    s.block = t.block;
    s.fnum = t.fnum;
    setup(0, s);
    render(1);
    EXPECT_EQ(channel(0).step, t.step);
    const double stream_rate = 48000.0 * (1 + t.fnum / 1024.0) * std::pow(2.0, static_cast<double>(t.block) - 5);
    // The tolerance of 0.02 percent allows for rounding in the step: 71330 at 44100 Hz gives about
    // 47998.9 instead of 48000 samples per second.
    EXPECT_NEAR(t.step / 65536.0 * t.rate, stream_rate, stream_rate * 2e-4);
}

INSTANTIATE_TEST_SUITE_P(table, fifo_unit_step,
                         ::testing::Values(step_case{48000, 5, 0, 0x10000}, step_case{24000, 5, 0, 0x20000},
                                           step_case{44100, 5, 0, 71330}, step_case{32000, 4, 512, 73728},
                                           step_case{22050, 7, 1023, 1140738}, step_case{48000, 0, 1, 2050}));

// The pitch formula would give this word 48000 / 32 = 1500 samples per second, but block 0 with
// F-number 0 is a case of its own with step 0. Priming reads 8000 and -8000, the phase never
// leaves the first, and the 2 bytes of 123 stay in the FIFO.
TEST_F(fifo_unit, block_0_fnum_0_plays_the_first_frame_as_a_constant)
{
    channel_setup s;
    s.block = 0;
    setup(0, s);
    feed(0, pcm16({8000, -8000, 123}));
    key(0);
    const std::vector<int32_t> out = capture(bus_main_left, 200);
    EXPECT_EQ(channel(0).step, 0u);
    EXPECT_EQ(out, std::vector<int32_t>(200, main_pair(8000)));
    EXPECT_EQ(fifo_stream_level(0), 2u);
}

// A stop empties the FIFO, clears the filter registers and keys the channel off;
// the key works again once the stop bit is written 0.
TEST_F(fifo_unit, stop_empties_clears_and_keys_off)
{
    setup(0, {fifo_format_pcm8s});
    // Nonzero values in the filter registers, one of them switching the filter on, so that the
    // stop has something to clear.
    route(0, 101, 0x5F);
    route(0, 103, 0x55);
    route(0, 113, 0x7F);
    feed(0, std::vector<uint8_t>(200, 1));
    key(0);
    render(10);
    // Key bit 0x40 and stop bit 0x10 together: the stop wins.
    key(0, 0x50);
    uint8_t* regs = fifo_stream_regs(0);
    for (uint32_t reg = 101; reg <= 113; ++reg)
        EXPECT_EQ(regs[reg - 94], 0) << "register " << reg;
    EXPECT_EQ(regs[100 - 94], 0x10) << "the key bit of the image drops";
    EXPECT_EQ(channel(0).filter_on, 0);
    EXPECT_EQ(fifo_stream_level(0), 0u);
    render(10);
    // The registers and the FIFO are cleared by the write itself, while the state is checked only
    // after a block has run.
    EXPECT_EQ(channel(0).state, fifo_idle);

    key(0, 0x50);
    feed(0, std::vector<uint8_t>(50, 1));
    render(10);
    EXPECT_EQ(channel(0).state, fifo_idle) << "no key while the stop bit stays";
    key(0, 0x40);
    render(10);
    EXPECT_EQ(channel(0).state, fifo_playing);
}

// While register 2 bit 7 is set, register 100 only changes its image.
TEST_F(fifo_unit, key_register_is_image_only_in_key_mode)
{
    setup(0, {fifo_format_pcm8s});
    feed(0, std::vector<uint8_t>(50, 1));
    control_reg_write(2, 0x80);
    // This value would otherwise stop the channel and empty its FIFO; the 50 bytes left show that
    // neither happened.
    key(0, 0x50);
    EXPECT_EQ(fifo_stream_level(0), 50u);
    EXPECT_EQ(fifo_stream_regs(0)[100 - 94], 0x50);
    control_reg_write(2, 0);
}

TEST_F(fifo_unit, rising_key_sets_the_lfo_restart)
{
    setup(0, {fifo_format_pcm8s});
    route(0, 112, 0x05);
    key(0);
    // The rising key sets bit 0x40 in both the image and the decoded parameters, and leaves the
    // rate 5 in the low bits alone.
    EXPECT_EQ(fifo_stream_regs(0)[112 - 94], 0x45);
    EXPECT_EQ(channel(0).filter_params.lfo_restart, 1);
    EXPECT_EQ(channel(0).filter_params.env_rate[2], 5);
}

TEST_F(fifo_unit, odd_channel_of_a_stereo_pair_takes_no_writes)
{
    route(1, 94, 0x40);
    EXPECT_EQ(fifo_stream_regs(1)[0], 0x00) << "channel 1 cannot be stereo";
    EXPECT_EQ(channel(1).stereo, 0);
    // While channel 0 is mono, channel 1 is independent and takes register and port writes.
    route(1, 96, 0x7C);
    feed(1, {1, 2});
    EXPECT_EQ(fifo_stream_regs(1)[96 - 94], 0x7C);
    EXPECT_EQ(fifo_stream_level(1), 2u);

    route(0, 94, 0x40);
    route(1, 96, 0x10);
    // The data port is closed along with the registers, so the level stays at the 2 bytes fed
    // before.
    feed(1, {3});
    EXPECT_EQ(fifo_stream_regs(1)[96 - 94], 0x7C) << "ignored while channel 0 is stereo";
    EXPECT_EQ(fifo_stream_level(1), 2u);
    route(3, 96, 0x10);
    EXPECT_EQ(fifo_stream_regs(3)[96 - 94], 0x10) << "channel 3 follows channel 2 only";
}

// A stereo pair's stop also keys its odd channel off.
TEST_F(fifo_unit, stopping_a_stereo_pair_stops_its_odd_side)
{
    setup(1, {fifo_format_pcm8s});
    feed(1, std::vector<uint8_t>(50, 1));
    key(1);
    render(4);
    ASSERT_EQ(channel(1).state, fifo_playing);
    // Channel 1 has to be set up and playing before this write, because from here on its own
    // registers are ignored and only channel 0 can stop it.
    route(0, 94, 0x40);
    key(0, 0x10);
    render(4);
    EXPECT_EQ(channel(1).state, fifo_idle);
}

TEST_F(fifo_unit, adpcm_preset_from_the_control_registers)
{
    // Registers 143 and 144 hold the predictor of preset 0, high byte first: 0xFF00 is -256. It
    // reaches the channel only after register 142 has enabled the preset.
    route_fifo_stream_presets(143, 0xFF);
    route_fifo_stream_presets(144, 0x00);
    EXPECT_EQ(channel(0).adpcm_left.predictor, 0) << "preset 0 not enabled";
    EXPECT_EQ(channel(0).adpcm_left.step, 127);
    route_fifo_stream_presets(142, 0x03);
    route_fifo_stream_presets(145, 0xFF);
    route_fifo_stream_presets(146, 0xFF);
    // The high byte of the step keeps 7 bits, so the largest preset is 0x7FFF. That is above the
    // decoder's own maximum of 24576, which applies from the first decoded code on.
    EXPECT_EQ(control_reg_read(145), 0x7F);
    EXPECT_EQ(channel(0).adpcm_left.predictor, -256);
    EXPECT_EQ(channel(0).adpcm_left.step, 0x7FFF) << "no other limit";
    route_fifo_stream_presets(147, 0x12);
    route_fifo_stream_presets(148, 0x34);
    EXPECT_EQ(channel(1).adpcm_left.predictor, 0x1234);
    EXPECT_EQ(channel(0).adpcm_right.predictor, 0x1234) << "the right side of the pair 0/1";
    EXPECT_EQ(channel(0).adpcm_left.predictor, -256);
}

// Own mode reads the fixed source 132 + k (group 4 + k) and the own send levels;
// the borrowed voice's volume, pan and sends no longer count.
TEST_F(fifo_unit, own_mode_uses_its_fixed_source_and_own_sends)
{
    setup(2, {fifo_format_pcm16});
    write_mix_voice_reg(2, 12, 0x00);   // the borrowed voice silent
    write_mix_voice_reg(2, 21, 0x7C);   // and sending A at full level
    write_mix_group_reg(4 + 2, 115, 0x7C);
    route_fifo_stream_sends(160, 2);
    route_fifo_stream_sends(161, 0x7C);   // own send A
    route_fifo_stream_sends(163, 0x00);   // own dry silent
    // Three renders of 48 samples and the priming take 146 of the 200 samples, so the FIFO does
    // not run dry before the last check.
    feed(2, pcm16(std::vector<int32_t>(200, 10000)));
    key(2);
    render(48);
    EXPECT_EQ(bus(bus_main_left)[10], 0) << "the borrowed voice is silent";
    EXPECT_EQ(bus(bus_send_a)[10], 0);

    key(2, 0x00);
    key(2, 0x60);   // key with own mode
    render(48);
    // Own levels at 31 give 32767 times the master 0x8000; times the channel
    // volume 32767 that is 32766.
    const int64_t own_full = (32767 * 32767) >> 15;
    EXPECT_EQ(bus(bus_main_left)[10], 0) << "own dry level 0";
    // The numbers are 10000, then 9999 after the level ramp, then 9998 after the own send. The dry
    // path below has one more gain of 32767 and gives 9997.
    EXPECT_EQ(bus(bus_send_a)[10], (full(10000) * own_full) >> 15) << "own send A at full level";
    route_fifo_stream_sends(163, 0x7C);
    render(48);
    EXPECT_EQ(bus(bus_main_left)[10], full((full(10000) * own_full) >> 15));
}

TEST_F(fifo_unit, direct_routing_adds_the_mono_average_shifted_by_the_output_shift)
{
    channel_setup s;
    s.stereo = true;
    s.mix_voice_route = 0x40 | (2 << 4);   // direct output port 2
    s.out = 0x7D;                          // master 31, shift 1
    setup(0, s);
    feed(0, pcm16(std::vector<int32_t>{1000, 3000, 1000, 3000, 1000, 3000, 1000, 3000}));
    key(0);
    render(2);
    // Direct output takes two gains and no pan gain: 1000 becomes 998 and 3000 becomes 2998. Their
    // average 1998 shifted left by one is 3996; averaging comes before the shift.
    EXPECT_EQ(bus(bus_direct_2)[0], ((full(full(1000)) + full(full(3000))) >> 1) << 1);
    EXPECT_EQ(bus(bus_main_left)[0], 0);
}

TEST_F(fifo_unit, routing_none_leaves_only_the_sends)
{
    setup(0, {fifo_format_pcm16});
    write_mix_group_reg(0, 121, 0x60);   // group 0 mode 3: no dry output
    write_mix_voice_reg(0, 22, 0x7C);    // send B
    feed(0, pcm16(std::vector<int32_t>(20, 5000)));
    key(0);
    // The send is taken independently of the dry routing, so it still sounds, equally on both
    // sides.
    render(4);
    for (int b : {bus_main_left, bus_main_right, bus_alt_left, bus_direct_0})
        EXPECT_EQ(bus(b)[1], 0) << "bus " << b;
    EXPECT_NE(bus(bus_send_b_left)[1], 0);
    EXPECT_EQ(bus(bus_send_b_left)[1], bus(bus_send_b_right)[1]);
}

TEST_F(fifo_unit, filter_runs_both_sides_of_a_mono_channel_alike)
{
    setup(0, {fifo_format_pcm16});
    route(0, 101, 0x40 | 10);
    route(0, 102, 0x20);   // cutoff start and sustain 0x1000
    route(0, 103, 0x00);
    route(0, 108, 0x20);
    route(0, 109, 0x00);
    std::vector<int32_t> noise(200);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<int32_t>((i * 7919) % 20000) - 10000;
    feed(0, pcm16(noise));
    key(0);
    render(64);
    int differs = 0;
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(bus(bus_main_left)[i], bus(bus_main_right)[i]) << "both filters saw the same input, sample " << i;
        // Counts the samples that differ from the unfiltered path. Asking for more than half of
        // them leaves the test independent of the filter's exact output.
        differs += bus(bus_main_left)[i] != main_pair(noise[i]);
    }
    EXPECT_GT(differs, 32) << "the filter shapes the signal";
}

TEST_F(fifo_unit, render_of_zero_samples_does_nothing)
{
    setup(0, {fifo_format_pcm8s});
    feed(0, std::vector<uint8_t>(10, 1));
    key(0);
    // The key-on is still pending here; with no samples there is no block to act on it or to raise
    // a request bit.
    EXPECT_EQ(render(0), 0u);
}

} // namespace

// The sequencer through its own functions, one millisecond per render block.
#include "chipsim/core/sequencer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "chipsim/core/event_fifo.h"
#include "chipsim/voice/mix_param_table.h"
#include "chipsim/voice/register_images.h"
#include "chipsim/voice/sound_memory.h"

namespace {

void feed(uint32_t ch, std::initializer_list<uint8_t> bytes)
{
    for (uint8_t b : bytes)
        seq_write_port(ch, b);
}

// Mix voice 0's volume register image, the register the test streams write.
uint8_t volume_image() { return mix_voice_regs(0)[0]; }
uint8_t pan_image() { return mix_voice_regs(0)[1]; }

class Sequencer : public ::testing::Test {
protected:
    void SetUp() override
    {
        seq_init();
        control_regs_init();
        sound_memory_init();
        event_fifo_init();
        mix_voice_regs_reset(0);
        reset_mix_params();
        volume_before = volume_image();
    }

    // Runs blocks ending at ms first to last; answers the first ms in which
    // check() holds, or 0.
    template <typename Check>
    uint64_t first_ms(uint64_t first, uint64_t last, Check check)
    {
        for (uint64_t ms = first; ms <= last; ++ms) {
            seq_run(ms);
            if (check())
                return ms;
        }
        return 0;
    }

    uint8_t volume_before = 0;
};

TEST_F(Sequencer, EventsExecuteInTheFirstBlockThatReachesTheirTime)
{
    struct Case {
        uint32_t tempo;
        std::vector<uint8_t> delta;
        uint64_t ms;  // delta x tempo x 1085 ns, rounded up to whole blocks
    };
    const Case cases[] = {
        {1000, {0x81}, 2},                // 1 tick of 1.085 ms
        {1000, {0xE4}, 109},              // 100 ticks: 108.5 ms
        {100, {0x68, 0x87}, 109},         // 1000 ticks of 108.5 us
        {1, {0x7F, 0x7F, 0x7F}, 2276},    // 2097151 ticks of 1.085 us: 2275.4 ms
        {0x10000, {0x82}, 143},           // 2 ticks of 71.1 ms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        SetUp();
        seq_set_tempo(0, c.tempo);
        seq_start_stop(0, 1, 0, 0);
        for (uint8_t b : c.delta)
            seq_write_port(0, b);
        feed(0, {0x8C, 0x85});  // voice register 12 = 0x05
        // A byte after the command keeps the FIFO from running dry.
        feed(0, {0x7F});
        EXPECT_EQ(first_ms(1, 3000, [] { return volume_image() == 0x05; }), c.ms);
    }
}

TEST_F(Sequencer, DeltaZeroRunsWithThePreviousEvent)
{
    seq_set_tempo(0, 1000);
    seq_start_stop(0, 1, 0, 0);
    feed(0, {0x81, 0x8C, 0x85,    // delta 1: register 12 = 0x05
             0x80, 0x8D, 0x89,    // delta 0: register 13 = 0x09
             0x81, 0x8C, 0x91,    // delta 1: register 12 = 0x11
             0x7F});
    EXPECT_EQ(first_ms(1, 10, [] { return volume_image() == 0x05; }), 2u);
    EXPECT_EQ(pan_image(), 0x09);
    EXPECT_EQ(first_ms(3, 10, [] { return volume_image() == 0x11; }), 3u);
}

TEST_F(Sequencer, RegisterRunsAndMemoryBlocksUseTheBurstFormat)
{
    seq_set_tempo(0, 1000);
    seq_start_stop(0, 1, 0, 0);
    feed(0, {0x80, 0x0C, 0x82, 0x05, 0x84,              // address 268 names register 12: 12 and 13
             0x80, 0x00, 0x00, 0x04, 0x83, 0x11, 0x22, 0x33,  // three bytes at 0x10000
             0x80, 0x7E, 0x7F, 0x04, 0x84, 0x01, 0x02, 0x03, 0x04});  // 0x13FFE: two land
    seq_run(1);
    EXPECT_EQ(volume_image(), 0x05);
    EXPECT_EQ(pan_image(), 0x04);
    EXPECT_EQ(sound_memory_read(0x10000), 0x11);
    EXPECT_EQ(sound_memory_read(0x10001), 0x22);
    EXPECT_EQ(sound_memory_read(0x10002), 0x33);
    EXPECT_EQ(sound_memory_read(0x13FFE), 0x01);
    EXPECT_EQ(sound_memory_read(0x13FFF), 0x02);
    EXPECT_EQ(seq_fifo_count(0), 0u);
    EXPECT_EQ(seq_channel_state(0)->parse_state, seq_delta1);
}

TEST_F(Sequencer, CommandSplitAcrossRefillsContinuesInALaterBlock)
{
    seq_set_tempo(0, 1000);
    seq_start_stop(0, 1, 0, 0);
    feed(0, {0x80, 0x00, 0x00, 0x04, 0x83, 0x11});
    seq_run(1);
    EXPECT_EQ(sound_memory_read(0x10000), 0x11);
    // Clearing the position would hold back a new event, but not the rest of
    // a command already under way.
    seq_start_stop(0, 1, 1, 1);
    feed(0, {0x22, 0x33, 0x85, 0x8C, 0x85});
    seq_run(2);
    EXPECT_EQ(sound_memory_read(0x10001), 0x22);
    EXPECT_EQ(sound_memory_read(0x10002), 0x33);
    EXPECT_EQ(volume_image(), volume_before) << "the next event waits for its 5 ticks";
}

TEST_F(Sequencer, EmptyFifoPausesThePosition)
{
    seq_set_tempo(0, 1000);
    seq_start_stop(0, 1, 0, 0);
    for (uint64_t ms = 1; ms <= 10; ++ms)
        EXPECT_EQ(seq_run(ms), seq_report_low_0) << "an empty FIFO is always low";
    EXPECT_EQ(seq_read_position(0), 0u);
    feed(0, {0x80, 0x8C, 0x85, 0x81, 0x8C, 0x91});
    seq_run(11);
    EXPECT_EQ(volume_image(), 0x05) << "delta 0 runs at once";
    // The 10 empty milliseconds were not made up: one tick takes two more blocks.
    EXPECT_EQ(first_ms(12, 20, [] { return volume_image() == 0x11; }), 12u);
}

TEST_F(Sequencer, EndPositionStopsTheChannelOrRepeatsItsReport)
{
    for (bool keep_running : {false, true}) {
        SCOPED_TRACE(keep_running);
        SetUp();
        control_reg_write(11, 0x03);
        control_reg_write(20, keep_running ? 0x01 : 0x00);
        voice_reg_write(38, 0x03);
        seq_set_tempo(0, 1000);
        seq_set_end(0, 100);
        seq_start_stop(0, 1, 0, 0);
        feed(0, {0x7F, 0x7F, 0x7F, 0x8C, 0x85});  // far in the future
        std::vector<uint64_t> ends;
        for (uint64_t ms = 1; ms <= 120; ++ms)
            if (seq_run(ms) & seq_report_end_0)
                ends.push_back(ms);
        ASSERT_FALSE(ends.empty());
        EXPECT_EQ(ends.front(), 109u);  // 100 ticks of 1.085 ms
        if (keep_running) {
            EXPECT_EQ(ends.size(), 12u) << "reported in every block from then on";
            EXPECT_EQ(seq_channel_state(0)->running, 1u);
            EXPECT_EQ(control_reg_read(11), 0x03);
        } else {
            EXPECT_EQ(ends.size(), 1u);
            EXPECT_EQ(seq_channel_state(0)->running, 0u);
            EXPECT_EQ(control_reg_read(11), 0x02);
            EXPECT_EQ(voice_reg_read(38), 0x02);
        }
    }
}

TEST_F(Sequencer, FifoCapacityAndThresholds)
{
    struct Case {
        uint32_t ch;
        uint32_t capacity;
        uint32_t level;
        uint32_t threshold;
    };
    const Case cases[] = {{0, 1024, 3, 384}, {1, 128, 2, 32}, {1, 128, 7, 112}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ch);
        SetUp();
        seq_set_threshold(c.ch, c.level);
        EXPECT_EQ(seq_channel_state(c.ch)->threshold, c.threshold);
        EXPECT_EQ(seq_fifo_status(c.ch), seq_fifo_empty_bit) << "low only while running";
        seq_start_stop(c.ch, 1, 0, 0);  // tempo 0: nothing is ever taken
        EXPECT_EQ(seq_fifo_status(c.ch), seq_fifo_empty_bit | seq_fifo_low_bit);
        for (uint32_t i = 0; i < c.threshold; ++i)
            seq_write_port(c.ch, 0x7F);
        EXPECT_EQ(seq_fifo_status(c.ch), seq_fifo_low_bit);
        seq_write_port(c.ch, 0x7F);
        EXPECT_EQ(seq_fifo_status(c.ch), 0u);
        for (uint32_t i = c.threshold + 1; i < c.capacity + 5; ++i)
            seq_write_port(c.ch, 0x7F);
        EXPECT_EQ(seq_fifo_count(c.ch), c.capacity) << "bytes beyond the capacity are dropped";
        EXPECT_EQ(seq_fifo_status(c.ch), seq_fifo_full_bit);
        seq_fifo_reset(c.ch);
        EXPECT_EQ(seq_fifo_count(c.ch), 0u);
    }
    EXPECT_EQ(seq_fifo_status(2), 0u);
    seq_write_port(2, 0x00);
    EXPECT_EQ(seq_fifo_count(2), 0u);
}

TEST_F(Sequencer, LowReportFollowsTheCountAfterParsing)
{
    seq_set_threshold(1, 1);  // 16 bytes
    seq_set_tempo(1, 1000);
    seq_start_stop(1, 1, 0, 0);
    for (int i = 0; i < 6; ++i)
        feed(1, {0x80, 0x8C, 0x85});  // 18 bytes, all due at once
    feed(1, {0x81});
    EXPECT_EQ(seq_run(1), seq_report_low_1) << "1 byte left after parsing";
    for (int i = 0; i < 6; ++i)
        feed(1, {0x8C, 0x85, 0x81});  // waits for its tick
    EXPECT_EQ(seq_run(1), 0u);
}

TEST_F(Sequencer, ChannelOneWithoutTempoNeverAdvances)
{
    seq_start_stop(1, 1, 0, 0);
    feed(1, {0x80, 0x8C, 0x85, 0x81, 0x8C, 0x91});
    seq_run(1);
    EXPECT_EQ(volume_image(), 0x05) << "delta 0 still runs";
    for (uint64_t ms = 2; ms <= 500; ++ms)
        seq_run(ms);
    EXPECT_EQ(volume_image(), 0x05);
    EXPECT_EQ(seq_read_position(1), 0u);
}

TEST_F(Sequencer, ClearAndStopKeepWhatTheyShould)
{
    seq_set_tempo(0, 100);  // 108.5 us ticks
    seq_start_stop(0, 1, 0, 0);
    feed(0, {0x7F, 0x7F, 0x7F});
    seq_run(10);
    const uint32_t position = seq_read_position(0);
    EXPECT_GT(position, 90u);
    EXPECT_LT(position, 93u);  // 10 ms / 108.5 us = 92.2 ticks

    seq_start_stop(0, 1, 1, 10);  // clear while running
    EXPECT_EQ(seq_read_position(0), 0u);
    EXPECT_EQ(seq_channel_state(0)->running, 1u);

    voice_reg_write(38, 0x03);
    seq_start_stop(0, 0, 0, 10);  // stop: FIFO and parser stay
    EXPECT_EQ(voice_reg_read(38), 0x02);
    EXPECT_EQ(seq_run(20), 0u) << "a stopped channel reports nothing";
    feed(0, {0x8C, 0x85});
    EXPECT_EQ(seq_fifo_count(0), 2u);
    EXPECT_EQ(seq_channel_state(0)->parse_state, seq_event);

    seq_start_stop(0, 1, 1, 20);
    seq_run(21);
    EXPECT_EQ(volume_image(), volume_before) << "the delta of 2097151 ticks still holds";
    seq_stop_all();
    EXPECT_EQ(voice_reg_read(38), 0x00);
    EXPECT_EQ(seq_channel_state(0)->running, 0u);
    EXPECT_EQ(seq_channel_state(1)->running, 0u);
}

TEST_F(Sequencer, StopRegisterInTheStreamHaltsParsing)
{
    control_reg_write(11, 0x01);
    seq_set_tempo(0, 1000);
    seq_start_stop(0, 1, 0, 0);
    feed(0, {0x80, 0xA6, 0x81,     // delta 0: voice register 38 = 0x01, stop channel 0
             0x80, 0x8C, 0x85});   // never reached while stopped
    seq_run(1);
    EXPECT_EQ(seq_channel_state(0)->running, 0u);
    EXPECT_EQ(control_reg_read(11), 0x00);
    EXPECT_EQ(seq_fifo_count(0), 3u);
    EXPECT_EQ(volume_image(), volume_before);
    EXPECT_EQ(event_fifo_read(), 0xF1);
    EXPECT_EQ(event_fifo_read(), 0x01);
}

TEST_F(Sequencer, TempoChangeAppliesToARunningChannel)
{
    seq_set_tempo(0, 1000);
    seq_start_stop(0, 1, 0, 0);
    feed(0, {0x7F, 0x7F, 0x7F, 0x8C});  // the command byte waits in the FIFO
    seq_run(100);
    EXPECT_EQ(seq_read_position(0), 92u);  // 100 ms / 1.085 ms
    seq_set_tempo(0, 100);
    seq_run(200);
    EXPECT_EQ(seq_read_position(0), 92u + 921u);  // and 100 ms / 108.5 us
}

}  // namespace

// The sequencer driven through the host ports and the render driver.
#include <atomic>
#include <vector>

#include "chip_fixture.h"

using namespace chip_test;

namespace {

// Splits the tempo into a high and a low byte, 1000 becoming 0x03 and 0xE8. Register 8 must come
// first because it selects the channel; it also carries the FIFO low level, so a call here
// replaces that setting.
void set_tempo(uint8_t channel_select, uint32_t tempo)
{
    write_control(8, channel_select);
    write_control(9, static_cast<uint8_t>(tempo >> 8));
    write_control(10, static_cast<uint8_t>(tempo & 0xFF));
}

// Global because the host callback is a lambda without captures. It keeps its count from one test
// to the next, so a test must zero it before counting.
std::atomic<int> callbacks{0};

struct RateCase {
    uint32_t rate;
    uint32_t block;
    // At 48000 Hz, 108.5 ms is sample 5208, inside the 109th block of 48, which ends at 5232.
    uint32_t event_sample;  // end of the first block at or after 108.5 ms
};

class SequencerHw : public ::testing::TestWithParam<RateCase> {
protected:
    void TearDown() override { Hw_Terminate(); }
};

TEST_P(SequencerHw, EventPlaysAtItsTimeAtEveryRate)
{
    const RateCase& c = GetParam();
    ASSERT_EQ(Hw_Initialize(c.rate, 0, [] {}), 0);
    set_tempo(0x00, 1000);  // ticks of 1.085 ms
    write_control(11, 0x01);
    // The set top bit ends each field: 0xE4 is a delta of 100, 0x8C names the register and 0x85
    // carries its value. The trailing 0x7F keeps the FIFO from running empty.
    write_ports(4, {0xE4, 0x8C, 0x85, 0x7F});  // delta 100 ticks: voice register 12 = 0x05
    const uint8_t before = read_voice(12);
    std::vector<int16_t> l(c.block), r(c.block);
    uint32_t done = 0;
    // The register is checked before each block, so done ends as the end of the block that changed
    // it. The bound turns an event that never plays into a failure instead of an endless loop.
    while (done < 20000 && read_voice(12) == before) {
        Hw_Generate(l.data(), r.data(), c.block);
        done += c.block;
    }
    EXPECT_EQ(done, c.event_sample);
    EXPECT_EQ(read_voice(12), 0x05);
}

// Blocks last about 1 ms. At 22050 Hz the event falls at sample 2392.4, just past the 104th
// block's end at 2392, so it waits for the 105th, ending at 2415.
INSTANTIATE_TEST_SUITE_P(EveryRate, SequencerHw,
                         ::testing::Values(RateCase{48000, 48, 5232}, RateCase{44100, 45, 4815},
                                           RateCase{32000, 32, 3488}, RateCase{24000, 24, 2616},
                                           RateCase{22050, 23, 2415}),
                         [](const auto& info) { return std::to_string(info.param.rate); });

class SequencerHwControl : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Hw_Initialize(48000, 0, [] { ++callbacks; }), 0); }
    void TearDown() override { Hw_Terminate(); }

    void render_ms(int ms)
    {
        int16_t l[48], r[48];
        for (int i = 0; i < ms; ++i)
            Hw_Generate(l, r, 48);
    }
};

TEST_F(SequencerHwControl, EndPositionStopsChannelAndQueuesItsEvent)
{
    set_tempo(0x00, 1000);
    write_control(12, 0);
    write_control(13, 0);
    write_control(14, 0);
    write_control(15, 100);
    write_control(11, 0x01);
    // The long delta keeps the FIFO filled, so the position advances, while its event lies far
    // beyond the end position of 100 ticks.
    write_ports(4, {0x7F, 0x7F, 0x7F, 0x8C, 0x85});
    render_ms(108);
    EXPECT_EQ(read_control(11), 0x01);
    EXPECT_EQ(read_control(16), 0);
    EXPECT_EQ(read_control(19), 99) << "position in ticks after 108 ms";
    EXPECT_EQ(Hw_ReadReg(4), 0) << "no event yet";
    // The end lies at 108.5 ms, so this one block crosses it.
    render_ms(1);
    EXPECT_EQ(read_control(11), 0x00) << "stopped at the end";
    EXPECT_EQ(Hw_ReadReg(4), 0xF0);
    EXPECT_EQ(Hw_ReadReg(4), 0x00);
    render_ms(5);
    EXPECT_EQ(Hw_ReadReg(4), 0) << "reported once";
}

TEST_F(SequencerHwControl, FifoLowInterruptCallsTheHostBack)
{
    write_control(8, 0x01);  // channel 0 low at 128 bytes or fewer
    Hw_WriteReg(14, 0x40);   // enable interrupt bit 14
    Hw_WriteReg(0, 0x80);    // master enable
    write_control(11, 0x01);
    for (int i = 0; i < 200; ++i)
        Hw_WriteReg(4, 0x7F);  // 200 bytes of a never-ending delta: not low
    callbacks = 0;
    render_ms(3);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(Hw_ReadReg(15) & 0x80, 0);

    // Setting and then releasing the bit empties the FIFO while the channel keeps running, which
    // the low condition needs.
    write_control(1, 0x40);  // empty FIFO 0
    write_control(1, 0x00);
    render_ms(3);
    EXPECT_EQ(callbacks, 3) << "once per block while low";
    EXPECT_EQ(Hw_ReadReg(12), 0x40);
    EXPECT_EQ(read_control(3) & 0x02, 0x02) << "FIFO 0 empty";
}

TEST_F(SequencerHwControl, ChannelOneWritesSoundMemoryWithItsOwnTempo)
{
    set_tempo(0x80, 1000);  // channel 1
    write_control(11, 0x02);
    // The address comes in 7-bit groups, lowest first: 0x04 shifted left by 14 is 0x10000. 0x82
    // ends the header with a length of 2.
    write_ports(5, {0x8A, 0x00, 0x00, 0x04, 0x82, 0xAB, 0xCD,  // delta 10: two bytes at 0x10000
             0x81, 0x8C});  // the next event waits a tick
    render_ms(10);
    EXPECT_EQ(read_memory(0x10000), 0x00);
    render_ms(1);  // 10.85 ms
    EXPECT_EQ(read_memory(0x10000), 0xAB);
    EXPECT_EQ(read_memory(0x10001), 0xCD);
    // The delta 0x81 has been taken, but its command byte 0x8C is not due until 11.935 ms.
    EXPECT_EQ(read_control(3) & 0x04, 0) << "FIFO 1 still holds a byte";
}

}  // namespace

/*
 * Exercises the event FIFO directly through its functions instead of the chip's ports. Each test
 * starts from event_fifo_init, pushes 16-bit codes and reads them back a byte at a time, so the
 * FIFO has to remember which half comes next. The cases cover byte order, overflow at 64 entries,
 * reset and interleaved traffic.
 */
#include "chipsim/core/event_fifo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Two separate statements fix the order of the reads; inside one expression it would be
// unspecified.
uint16_t read_event()
{
    const uint8_t high = event_fifo_read();
    const uint8_t low = event_fifo_read();
    return static_cast<uint16_t>((high << 8) | low);
}

class EventFifo : public ::testing::Test {
protected:
    void SetUp() override { event_fifo_init(); }
};

TEST_F(EventFifo, EntriesReadHighByteThenLowByte)
{
    // Reading while empty must not count as half an entry: the next code still starts with 0x9C.
    EXPECT_EQ(event_fifo_read(), 0) << "empty";
    EXPECT_EQ(event_fifo_status(), event_fifo_empty_bit);
    EXPECT_EQ(event_fifo_push(0x9C45), 0);
    EXPECT_EQ(event_fifo_push(0xF101), 0);
    EXPECT_EQ(event_fifo_status(), 0u);
    EXPECT_EQ(event_fifo_read(), 0x9C);
    EXPECT_EQ(event_fifo_read(), 0x45);
    EXPECT_EQ(event_fifo_read(), 0xF1);
    EXPECT_EQ(event_fifo_read(), 0x01);
    EXPECT_EQ(event_fifo_read(), 0);
    EXPECT_EQ(event_fifo_status(), event_fifo_empty_bit);
}

TEST_F(EventFifo, OverflowReplacesTheNewestEntryWherePointersStand)
{
    // The same overflow rule holds wherever the ring indices stand, including
    // where the newest entry sits in the last slot.
    for (uint32_t offset : {0u, 1u, 30u, 63u, 64u}) {
        SCOPED_TRACE(offset);
        event_fifo_reset();
        for (uint32_t i = 0; i < offset; ++i) {
            event_fifo_push(0x1234);
            read_event();
        }
        for (uint16_t i = 0; i < 64; ++i)
            ASSERT_EQ(event_fifo_push(static_cast<uint16_t>(0x8000 + i)), 0) << i;
        EXPECT_EQ(event_fifo_status(), event_fifo_full_bit);
        EXPECT_EQ(event_fifo_push(0xF000), event_fifo_overflow);
        // Replaces 0xF000, which had itself replaced 0x803F, so 0x803E survives as entry 62.
        EXPECT_EQ(event_fifo_push(0xF001), event_fifo_overflow);

        std::vector<uint16_t> got;
        while (!(event_fifo_status() & event_fifo_empty_bit))
            got.push_back(read_event());
        ASSERT_EQ(got.size(), 64u);
        for (uint16_t i = 0; i < 63; ++i)
            EXPECT_EQ(got[i], 0x8000 + i);
        EXPECT_EQ(got[63], 0xF001) << "the last push replaced the 64th code";
    }
}

TEST_F(EventFifo, ResetEmptiesAndRestartsAtTheHighByte)
{
    // Leaves this entry half read, so a reset that kept the byte phase would return the next
    // code's low byte first.
    event_fifo_push(0xABCD);
    EXPECT_EQ(event_fifo_read(), 0xAB);
    event_fifo_reset();
    EXPECT_EQ(event_fifo_status(), event_fifo_empty_bit);
    EXPECT_EQ(event_fifo_read(), 0);
    event_fifo_push(0x1357);
    EXPECT_EQ(read_event(), 0x1357);
}

TEST_F(EventFifo, KeepsOrderAcrossManyWraps)
{
    uint16_t next_in = 0;
    uint16_t next_out = 0;
    // Pushes outnumber reads 197 to 150, but the backlog peaks at 55, under the 64-entry limit, so
    // no push overflows.
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 1 + round % 7; ++i)
            ASSERT_EQ(event_fifo_push(next_in++), 0);
        for (int i = 0; i < 1 + round % 5 && next_out != next_in; ++i)
            ASSERT_EQ(read_event(), next_out++);
    }
    while (next_out != next_in)
        ASSERT_EQ(read_event(), next_out++);
}

}  // namespace

// The voice register file: selection registers, the records they select, user
// events, the sequencer stop, masks and reads.
#include "chip_fixture.h"

using namespace chip_test;

namespace {

using voice_regs = running_chip;

// Writes voice registers and checks what reads back, which status bits change and which events are
// queued. Many registers are windows onto records chosen by a selection register, so a test must
// select first and access afterwards. Some writes also queue events, which read_event takes out in
// turn until it returns 0. In this case type, the expected value is the written byte without the
// bits the register drops: 0x7F written to register 121 reads 0x63.
struct mask_case {
    uint8_t reg;
    uint8_t written;
    int reads;
};

class voice_reg_masks : public running_chip, public ::testing::WithParamInterface<mask_case> {};

TEST_P(voice_reg_masks, store_the_masked_byte)
{
    const mask_case& c = GetParam();
    write_voice(c.reg, c.written);
    EXPECT_EQ(read_voice(c.reg), c.reads);
}

// Registers 11 and 114 get 0x3F instead of 0x7F because bit 6 is a reset command there. The case
// names are built from the register number, and gtest needs them unique, so a second case for one
// register would need another naming scheme.
INSTANTIATE_TEST_SUITE_P(
    core_and_records, voice_reg_masks,
    ::testing::Values(mask_case{0, 0x7F, 0x7F}, mask_case{11, 0x3F, 0x3F}, mask_case{93, 0x7F, 0x03},
                      mask_case{114, 0x3F, 0x0F},
                      mask_case{6, 0x7F, 0x7D},     // FM set 0, volume register
                      mask_case{1, 0x7F, 0x03},     // FM set 0, tone address bits 16-15
                      mask_case{12, 0x7F, 0x7D},    // mix voice 0 volume
                      mask_case{20, 0x7F, 0x7F},    // mix voice 0 routing
                      mask_case{121, 0x7F, 0x63},   // mix group 0 routing
                      mask_case{24, 0x7F, 0x0F},    // user event channel nibble
                      mask_case{25, 0x7F, 0x7F},    // user event data
                      mask_case{41, 0x7F, 0x7F},    // user waveform address
                      mask_case{95, 0x7F, 0x7D},    // stream channel 0 pan
                      mask_case{122, 0x7F, 0x7F}, mask_case{123, 0x7F, 0x07}, mask_case{125, 0x7F, 0x03}),
    [](const auto& info) { return "reg_" + std::to_string(info.param.reg); });

TEST_F(voice_regs, unused_and_out_of_range_registers_read_fixed_values)
{
    // A nonzero pattern, so a register that did store the byte would not read as 0.
    write_voice(39, 0x55);
    write_voice(40, 0x55);
    EXPECT_EQ(read_voice(39), 0);
    EXPECT_EQ(read_voice(40), 0);
    // Register addresses above 127 are reached with two address bytes.
    write_ports(10, {0x48, 0x81, 0x00});   // 0x48 + (1 << 7) = 200
    EXPECT_EQ(Hw_ReadReg(3), 0xFF);
}

TEST_F(voice_regs, set_select_chooses_fm_or_wave_records)
{
    // Bit 6 of register 0 picks the wave records and the low bits the set, so 0x03 and 0x43 share
    // a set number. Different bytes in register 9 show that the two records do not overlap.
    write_voice(0, 0x03);          // FM set 3
    write_voice(9, 0x21);
    write_voice(0, 0x43);          // wave set 3
    write_voice(9, 0x12);
    EXPECT_EQ(read_voice(9), 0x12);
    write_voice(0, 0x03);
    EXPECT_EQ(read_voice(9), 0x21);
    write_voice(0, 0x04);
    EXPECT_EQ(read_voice(9), 0x00) << "another set has its own record";
}

TEST_F(voice_regs, stream_channel_select_chooses_its_record)
{
    write_voice(93, 2);
    write_voice(96, 0x3C);
    write_voice(93, 1);
    EXPECT_EQ(read_voice(96), 0x00);
    write_voice(93, 2);
    EXPECT_EQ(read_voice(96), 0x3C);
}

TEST_F(voice_regs, mix_voice_select_with_bit6_resets_that_voice)
{
    write_voice(11, 0x05);
    write_voice(20, 0x65);   // group 5, direct, port 2
    write_voice(12, 0x10);
    EXPECT_EQ(read_voice(20), 0x65);
    // 0x45 is the reset bit 0x40 plus voice 5, the voice already selected, so the reads below look
    // at the record just reset.
    write_voice(11, 0x45);
    EXPECT_EQ(read_voice(11), 0x05) << "bit 6 is not kept";
    // Indexed by register minus 12. Entry 0 shows the volume going from 0x10 to 0x60, entry 8 the
    // routing from 0x65 to 0.
    const int reset_record[12] = {0x60, 0x40, 0, 0, 0x08, 0, 0, 0, 0, 0, 0, 0x7C};
    for (uint8_t r = 12; r <= 23; ++r)
        EXPECT_EQ(read_voice(r), reset_record[r - 12]) << "register " << int{r};
}

TEST_F(voice_regs, mix_group_select_with_bit6_resets_that_group)
{
    write_voice(114, 0x03);
    // Both bits of 0x41 survive this register's mask 0x63, so the value is really stored before
    // the reset has to clear it.
    write_voice(121, 0x41);
    EXPECT_EQ(read_voice(121), 0x41);
    write_voice(114, 0x43);
    const int reset_record[7] = {0x60, 0x40, 0x08, 0, 0x08, 0, 0};
    for (uint8_t r = 115; r <= 121; ++r)
        EXPECT_EQ(read_voice(r), reset_record[r - 115]) << "register " << int{r};
}

// The event is 0x8000, plus 0x1000 for each register pair after 24, plus the channel nibble times
// 0x100, plus the data. Register 30 is the third pair after 24, so 0x1C and 0x45 give 0xB000 +
// 0xC00 + 0x45 = 0xBC45.
struct user_event_case {
    uint8_t channel_reg;
    uint8_t channel;
    uint8_t data;
    int event;
};

class user_events : public running_chip, public ::testing::WithParamInterface<user_event_case> {};

TEST_P(user_events, odd_register_queues_a_channel_message)
{
    const user_event_case& c = GetParam();
    write_voice(c.channel_reg, c.channel);
    EXPECT_EQ(Hw_ReadReg(4), 0) << "the channel nibble alone queues nothing";
    write_voice(static_cast<uint8_t>(c.channel_reg + 1), c.data);
    EXPECT_EQ(read_event(), c.event);
    // A second read of 0 shows that the pair of writes queued exactly one event.
    EXPECT_EQ(read_event(), 0);
}

INSTANTIATE_TEST_SUITE_P(pairs, user_events,
                         ::testing::Values(user_event_case{24, 0x02, 0x3C, 0x823C}, user_event_case{26, 0x0F, 0x7F, 0x9F7F},
                                           user_event_case{30, 0x1C, 0x45, 0xBC45},   // only the nibble counts
                                           user_event_case{36, 0x00, 0x00, 0xE000}),
                         [](const auto& info) { return "reg_" + std::to_string(info.param.channel_reg); });

TEST_F(voice_regs, sequencer_stop_reports_and_stops_only_running_channels)
{
    // The event is queued although this test has started no channel yet; its low byte is the value
    // written.
    write_voice(38, 0x02);
    EXPECT_EQ(read_event(), 0xF102);

    write_control(11, 0x01);   // start channel 0
    EXPECT_EQ(read_control(11), 0x01);
    // The event repeats both written bits, 0xF103, although only channel 0 was started.
    write_voice(38, 0x03);
    EXPECT_EQ(read_control(11), 0x00) << "channel 0 stopped";
    EXPECT_EQ(read_event(), 0xF103);

    write_voice(38, 0x04);
    EXPECT_EQ(read_event(), 0) << "without bits 0 and 1 nothing is queued";
}

TEST_F(voice_regs, event_overflow_sets_status_bit6_until_cleared)
{
    // Each write to register 25 queues an event, and nothing is read in between, so 65 of them
    // overfill the queue.
    for (int i = 0; i < 65; ++i)
        write_voice(25, static_cast<uint8_t>(i));
    EXPECT_EQ(Hw_ReadReg(0) & 0x40, 0x40);
    // Writing a one to bit 6 clears it, without the queue being emptied first.
    Hw_WriteReg(0, 0x40);
    EXPECT_EQ(Hw_ReadReg(0) & 0x40, 0);
}

} // namespace

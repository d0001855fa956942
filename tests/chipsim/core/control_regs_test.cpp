// The control register file: reset values, masks, the core's own registers and
// that the sequencer, timer, indicator and effect registers reach their owners.
#include "chip_fixture.h"

#include "chipsim/core/sequencer.h"
#include "chipsim/core/timers.h"
#include "chipsim/voice/register_images.h"

using namespace chip_test;

namespace {

using control_regs = running_chip;

// Advances the chip by generating samples into buffers that are then dropped; at the fixture's
// 48000 Hz, 48000 samples are one second of chip time.
void render(uint32_t samples)
{
    std::vector<int16_t> l(samples), r(samples);
    Hw_Generate(l.data(), r.data(), samples);
}

// One read-back expectation. The output_config suite reuses reg for the byte it writes to register
// 102, not for a register number.
struct value_case {
    uint8_t reg;
    int value;
};

// GoogleTest needs parameter names to be unique within a suite, so a register may appear once in
// each list that uses this function.
std::string register_name(const ::testing::TestParamInfo<value_case>& info)
{
    return "reg_" + std::to_string(info.param.reg);
}

class control_reset_values : public running_chip, public ::testing::WithParamInterface<value_case> {};

TEST_P(control_reset_values, after_initialize)
{
    EXPECT_EQ(read_control(GetParam().reg), GetParam().value);
}

// Register 128 reads 0x00 while 102 is 0xFF, which agrees with the output_config case 0x31: with
// bit 0 of register 102 set, 128 is zero.
INSTANTIATE_TEST_SUITE_P(
    chip_reset, control_reset_values,
    ::testing::Values(value_case{3, 0x07}, value_case{102, 0xFF}, value_case{128, 0x00}, value_case{83, 0x40},
                      value_case{90, 0x10}, value_case{91, 0x10}, value_case{92, 0x01}, value_case{93, 0x01},
                      value_case{95, 0x40}, value_case{96, 0x00}, value_case{99, 0x7C}, value_case{100, 0x0F},
                      value_case{101, 0x03}, value_case{103, 0xC6}, value_case{104, 0x0A}, value_case{105, 0x48},
                      value_case{130, 0x08}, value_case{64, 0x10}, value_case{161, 0x7C}, value_case{163, 0x7C},
                      value_case{165, 0x7C}, value_case{167, 0x7C}, value_case{10, 0x00}, value_case{252, 0x00}),
    register_name);

// What a write of 0xFF reads back as.
class control_masks : public running_chip, public ::testing::WithParamInterface<value_case> {};

TEST_P(control_masks, store_the_masked_byte)
{
    // For register 0 this write also raises the reset bits 7 and 5, and the expected 0xE0 shows
    // that the register keeps its own value through the reset it starts.
    write_control(GetParam().reg, 0xFF);
    EXPECT_EQ(read_control(GetParam().reg), GetParam().value);
}

// Each value is the register's mask of stored bits: register 35 keeps 0xFF & 0x07 = 0x07, and an
// expected 0x00 means that nothing written is readable.
INSTANTIATE_TEST_SUITE_P(
    writes_of_ff, control_masks,
    ::testing::Values(value_case{0, 0xE0}, value_case{1, 0xF0}, value_case{2, 0x80}, value_case{4, 0xFF},
                      value_case{8, 0x87}, value_case{9, 0xFF}, value_case{11, 0x03}, value_case{12, 0xFF},
                      value_case{20, 0x03}, value_case{21, 0x00}, value_case{24, 0x7F}, value_case{25, 0x7F},
                      value_case{26, 0x7F}, value_case{28, 0xFF}, value_case{30, 0x00}, value_case{32, 0x7F},
                      value_case{34, 0x7F}, value_case{35, 0x07}, value_case{36, 0x01}, value_case{40, 0x07},
                      value_case{41, 0x07}, value_case{42, 0x00}, value_case{48, 0xC1}, value_case{57, 0x00},
                      value_case{74, 0x01}, value_case{77, 0x7C}, value_case{85, 0x4F}, value_case{90, 0x7F},
                      value_case{92, 0x87}, value_case{110, 0xFF}, value_case{129, 0xFF}, value_case{134, 0x07},
                      value_case{135, 0x77}, value_case{138, 0xFF}, value_case{140, 0x01}, value_case{141, 0x77},
                      value_case{142, 0x0F}, value_case{145, 0x7F}, value_case{159, 0x00}, value_case{160, 0x03},
                      value_case{164, 0x00}, value_case{166, 0x7C}, value_case{170, 0x7F}, value_case{200, 0x00},
                      value_case{255, 0x00}),
    register_name);

// Register 102 derives the read-only register 128.
class output_config : public running_chip, public ::testing::WithParamInterface<value_case> {};

TEST_P(output_config, register_128_follows_102)
{
    write_control(102, static_cast<uint8_t>(GetParam().reg));
    EXPECT_EQ(read_control(128), GetParam().value);
    // 0x5A equals none of the expected values, so a write that got through would show.
    write_control(128, 0x5A);
    EXPECT_EQ(read_control(128), GetParam().value) << "128 ignores writes";
}

// 0xCE has bits 0, 4 and 5 clear and so gives the same 0x0B as 0x00, which shows that the other
// bits do not matter. 0x31 gives 0x00 although bits 4 and 5 are set, because bit 0 overrides them.
INSTANTIATE_TEST_SUITE_P(bits_0_4_5, output_config,
                         ::testing::Values(value_case{0x00, 0x0B}, value_case{0x10, 0x0D}, value_case{0x20, 0x13},
                                           value_case{0x30, 0x15}, value_case{0x31, 0x00}, value_case{0xCE, 0x0B}),
                         [](const auto& info) { return "value_" + std::to_string(info.param.reg); });

TEST_F(control_regs, register0_bit7_resets_on_its_rising_edge_only)
{
    // Register 4 serves as the marker: it stores all eight bits and resets to 0x00, so a surviving
    // 0x55 means that no reset took place.
    write_control(4, 0x55);
    write_control(0, 0x80);
    EXPECT_EQ(read_control(4), 0x00) << "first rising edge resets";
    write_control(4, 0x55);
    write_control(0, 0x80);
    EXPECT_EQ(read_control(4), 0x55) << "bit 7 still set: no second reset";
    // The stored bit 7 has to drop first, otherwise the next 0x80 is no edge.
    write_control(0, 0x00);
    write_control(0, 0x80);
    EXPECT_EQ(read_control(4), 0x00) << "a new rising edge resets again";
}

TEST_F(control_regs, register0_bit5_resets_only_voice_registers)
{
    // Register 11 goes first so that the write to 12 lands on mix voice 0; 0x10 differs from the
    // reset volume 0x60 expected below.
    write_voice(11, 0x00);
    write_voice(12, 0x10);
    write_control(4, 0x55);
    write_control(0, 0x20);
    EXPECT_EQ(read_voice(12), 0x60) << "mix voice 0 back to its reset volume";
    EXPECT_EQ(read_control(4), 0x55) << "control registers untouched";
}

TEST_F(control_regs, chip_reset_keeps_interrupt_master_enable_and_clears_enables)
{
    // Ports 13 and 14 get nonzero enables before the reset, so the zeros read afterwards come from
    // the reset and not from an initial state.
    Hw_WriteReg(0, 0x80);
    Hw_WriteReg(13, 0x30);
    Hw_WriteReg(14, 0x40);
    write_control(0, 0x80);
    EXPECT_EQ(Hw_ReadReg(0) & 0x80, 0x80);
    EXPECT_EQ(Hw_ReadReg(13), 0);
    EXPECT_EQ(Hw_ReadReg(14), 0);
}

TEST_F(control_regs, chip_reset_rewrites_effect_registers_through_their_decoder)
{
    write_control(44, 0x12);
    // Register 64 tells a rewrite from a plain clear: its reset value is 0x10, whereas raising the
    // effect hold leaves it at 0x00.
    write_control(64, 0x55);
    write_control(74, 0x01);
    write_control(0, 0x80);
    EXPECT_EQ(read_control(44), 0x00);
    EXPECT_EQ(read_control(64), 0x10) << "written as 0x10 by the reset";
    EXPECT_EQ(read_control(74), 0x00);
}

TEST_F(control_regs, raising_effect_hold_clears_the_effect_images_first)
{
    write_control(44, 0x12);
    write_control(64, 0x34);
    write_control(48, 0x80);
    EXPECT_EQ(read_control(44), 0x00);
    EXPECT_EQ(read_control(64), 0x00);
    EXPECT_EQ(read_control(48), 0x80);
    write_control(44, 0x12);
    // Bit 0 changes here while bit 7 stays high, so the clear depends on the edge of bit 7 and not
    // on a changed register value.
    write_control(48, 0x81);   // hold already set: nothing is cleared
    EXPECT_EQ(read_control(44), 0x12);
}

TEST_F(control_regs, tempo_reaches_sequencer_and_timers)
{
    write_control(9, 0x00);
    write_control(10, 0x00);
    EXPECT_EQ(seq_channel_state(0)->tempo, 0x10000u) << "tempo 0 means 0x10000";
    EXPECT_EQ(timer_state(0)->tempo, 0x10000u);
    EXPECT_EQ(timer_state(1)->tempo, 0x10000u);

    write_control(8, 0x80);   // channel 1: the timers keep their tempo
    // Register 9 is the high byte and 10 the low byte, so 0x12 and 0x34 make 0x1234 for the
    // channel that bit 7 of register 8 selects.
    write_control(9, 0x12);
    write_control(10, 0x34);
    EXPECT_EQ(seq_channel_state(1)->tempo, 0x1234u);
    EXPECT_EQ(timer_state(0)->tempo, 0x10000u);

    write_control(8, 0x00);
    // Writing the low byte alone gives channel 0 the tempo 0x1235: the high byte 0x12 is still the
    // one written while channel 1 was selected, because both channels share the register pair.
    write_control(10, 0x35);
    EXPECT_EQ(seq_channel_state(0)->tempo, 0x1235u);
    EXPECT_EQ(timer_state(1)->tempo, 0x1235u);
}

TEST_F(control_regs, threshold_and_end_position_reach_the_selected_channel)
{
    // Bit 7 selects the channel and the low bits a threshold code whose meaning depends on the
    // channel: code 3 is 48 on channel 1 but 384 on channel 0.
    write_control(8, 0x83);
    EXPECT_EQ(seq_channel_state(1)->threshold, 48u);
    write_control(8, 0x03);
    EXPECT_EQ(seq_channel_state(0)->threshold, 384u);

    // Writes 1, 2, 3, 4 to registers 12 to 15, high byte first. Channel 0 is still selected from
    // the write of 0x03, so channel 1 keeps its zero.
    for (uint8_t r = 12; r <= 15; ++r)
        write_control(r, static_cast<uint8_t>(r - 11));
    EXPECT_EQ(seq_channel_state(0)->end_position, 0x01020304u);
    EXPECT_EQ(seq_channel_state(1)->end_position, 0u);
}

TEST_F(control_regs, position_read_latches_all_four_bytes)
{
    write_control(9, 0x00);
    write_control(10, 0x01);   // tempo 1: 921659 ticks per second
    // A delta of 2^21 - 1 ticks and the first byte of its command keep the FIFO
    // from running dry, so the position advances.
    write_ports(4, {0x7F, 0x7F, 0x7F, 0x80});
    write_control(11, 0x01);
    render(48000);
    // Taken directly from the sequencer with no rendering before the read of register 16, so both
    // see the same position.
    const uint32_t position = seq_read_position(0);
    ASSERT_GT(position, 900000u);

    EXPECT_EQ(read_control(16), static_cast<int>(position >> 24));
    // A further tenth of a second adds about 92000 ticks. From a position near 921659 (0x0E103B)
    // that leads to about 0x0F7841, so bytes read live instead of from the latch would differ.
    render(4800);
    EXPECT_EQ(read_control(17), static_cast<int>((position >> 16) & 0xFF));
    EXPECT_EQ(read_control(18), static_cast<int>((position >> 8) & 0xFF));
    EXPECT_EQ(read_control(19), static_cast<int>(position & 0xFF)) << "the bytes stay as latched";
    write_control(17, 0x00);
    EXPECT_EQ(read_control(17), static_cast<int>((position >> 16) & 0xFF)) << "17 to 19 ignore writes";
}

TEST_F(control_regs, timer_registers_reach_both_timers)
{
    write_control(32, 0x05);
    EXPECT_EQ(timer_state(0)->prescale, 5u);
    EXPECT_EQ(timer_state(1)->prescale, 5u);
    // Registers 34 and 39 hold the counts of timers 0 and 1. A written 0 stands for 128, which
    // does not fit the seven-bit read-out and therefore shows as 0.
    write_control(34, 0x05);
    write_control(39, 0x00);
    EXPECT_EQ(timer_state(0)->count, 5u);
    EXPECT_EQ(timer_state(1)->count, 128u);
    EXPECT_EQ(read_control(33), 5) << "read-out of a stopped timer is its count";
    EXPECT_EQ(read_control(38), 0) << "a count of 128 reads 0";
}

TEST_F(control_regs, tempo_mode_timers_run_only_with_sequencer_channel0)
{
    write_control(40, 0x05);   // timer 1: run, tempo mode
    EXPECT_EQ(timer_state(1)->running, 0u);
    write_control(11, 0x01);
    EXPECT_EQ(timer_state(1)->running, 1u) << "starts together with channel 0";
    // Covers the opposite order from timer 1: channel 0 is already running, so timer 0 starts on
    // this write.
    write_control(35, 0x05);
    EXPECT_EQ(timer_state(0)->running, 1u);
    write_control(11, 0x00);
    EXPECT_EQ(timer_state(0)->running, 0u);
    EXPECT_EQ(timer_state(1)->running, 0u);

    write_control(40, 0x01);   // prescaled clock: runs on its own
    EXPECT_EQ(timer_state(1)->running, 1u);
}

TEST_F(control_regs, fifo_flags_show_full_sequencer_and_event_fifos)
{
    for (int i = 0; i < 128; ++i)
        Hw_WriteReg(5, 0x00);
    // Compared with the reset value 0x07, bit 0x04 is gone because channel 1 holds data, and 0x40
    // marks it full.
    EXPECT_EQ(read_control(3), 0x01 | 0x02 | 0x40) << "channel 1 full, channel 0 empty";
    Hw_WriteReg(4, 0x00);
    // Each write queues one event code, and 64 of them fill the event FIFO, which adds 0x80 to the
    // flags.
    for (int i = 0; i < 64; ++i)
        write_voice(25, 0x01);
    EXPECT_EQ(read_control(3), 0x01 | 0x40 | 0x80);
    write_control(1, 0x70);   // empty both sequencer FIFOs and the event FIFO
    EXPECT_EQ(read_control(3), 0x07);
}

TEST_F(control_regs, peak_meter_reads_once_then_zero)
{
    // Sets the meters from inside the chip, bypassing the host ports, since a host write to them
    // is ignored.
    control_reg_write(252, 0x42);
    control_reg_write(253, 0x17);
    EXPECT_EQ(read_control(252), 0x42);
    EXPECT_EQ(read_control(252), 0x00);
    EXPECT_EQ(read_control(253), 0x17);
    EXPECT_EQ(read_control(253), 0x00);
    // The meter has just been read down to zero, so an accepted 0x33 would be visible.
    write_control(252, 0x33);
    EXPECT_EQ(read_control(252), 0x00) << "the meters ignore host writes";
}

TEST_F(control_regs, blink_rate_change_restarts_the_half_period)
{
    write_control(134, 7);
    write_control(135, 0x05);   // line A static value, blinking
    const uint32_t before_toggle = 27 * 48;   // 1296 < 1333 samples: one block short
    render(before_toggle);
    EXPECT_EQ(Hw_GetInfo(4, 0) & 7, 7);
    write_control(135, 0x05);   // same rate bits: the phase carries on
    // Brings the count to 1296 + 48 = 1344, past the 1333 of the half period; a restart on the
    // rewrite above would leave it at 48 and the line still at 7.
    render(48);
    EXPECT_EQ(Hw_GetInfo(4, 0) & 7, 0) << "toggled after 1333 samples";

    render(before_toggle);
    // The count is again one block short of a toggle. Going to another rate and back restarts it
    // with the original half period in force, so the next 48 samples cannot reach 1333.
    write_control(135, 0x15);   // a new rate restarts the half period
    write_control(135, 0x05);
    render(48);
    EXPECT_EQ(Hw_GetInfo(4, 0) & 7, 0) << "no toggle: the count started again";
    // Since the restart 48 + 1296 = 1344 samples have passed, so the line toggles back to 7.
    render(before_toggle);
    EXPECT_EQ(Hw_GetInfo(4, 0) & 7, 7);
}

} // namespace

// Initialise and terminate, the information and buffer calls, and what an
// uninitialised chip answers.
#include "chip_fixture.h"

using namespace chip_test;

namespace {

// One call of Hw_Initialize and its expected answer: 0 for a start, -2 for a refused argument.
struct init_case {
    uint32_t rate;
    uint8_t mode;
    bool with_callback;
    int result;
};

class initialize_arguments : public ::testing::TestWithParam<init_case> {
protected:
    // Runs after refused starts too, where there is no chip to stop.
    void TearDown() override { Hw_Terminate(); }
};

TEST_P(initialize_arguments, are_checked_first)
{
    const init_case& c = GetParam();
    EXPECT_EQ(Hw_Initialize(c.rate, c.mode, c.with_callback ? quiet_callback : nullptr), c.result);
    // Port 5 tells the two outcomes apart: 0x71 from a running chip, 0xFF when none was started.
    EXPECT_EQ(Hw_ReadReg(5), c.result == 0 ? 0x71 : 0xFF);
}

// Just the five exact rates start the chip; 44099 shows that a near value is not rounded. The
// callback suffix in the name keeps the two 48000 cases with mode 0 apart, since test names must
// be unique.
INSTANTIATE_TEST_SUITE_P(
    table, initialize_arguments,
    ::testing::Values(init_case{22050, 0, true, 0}, init_case{24000, 0, true, 0}, init_case{32000, 0, true, 0},
                      init_case{44100, 0, true, 0}, init_case{48000, 0, true, 0}, init_case{48000, 1, true, -2},
                      init_case{48000, 0, false, -2}, init_case{8000, 0, true, -2}, init_case{0, 0, true, -2},
                      init_case{96000, 0, true, -2}, init_case{44099, 0, true, -2}),
    [](const auto& info) {
        const init_case& c = info.param;
        return std::to_string(c.rate) + "_mode" + std::to_string(c.mode) + (c.with_callback ? "" : "_no_callback");
    });

// The value in control register 4 shows that the refused call did not reset the running chip. The
// last call is wrong in both ways, so its -2 instead of -1 shows which check comes first.
TEST(lifecycle, second_initialize_is_refused_and_changes_nothing)
{
    ASSERT_EQ(Hw_Initialize(48000, 0, quiet_callback), 0);
    write_control(4, 0x21);
    EXPECT_EQ(Hw_Initialize(44100, 0, quiet_callback), -1);
    EXPECT_EQ(read_control(4), 0x21);
    EXPECT_EQ(Hw_Initialize(44100, 1, quiet_callback), -2) << "arguments are checked before the running state";
    Hw_Terminate();
}

TEST(lifecycle, uninitialised_chip_answers_without_effect)
{
    Hw_Terminate();   // also harmless when nothing runs
    for (int port = 0; port < 256; ++port)
        EXPECT_EQ(Hw_ReadReg(static_cast<uint8_t>(port)), 0xFF);
    for (uint32_t type = 0; type < 7; ++type)
        EXPECT_EQ(Hw_GetInfo(type, 0), -1);
    EXPECT_EQ(Hw_SetInfo(0, 0, nullptr), -1);
    // Selects a register and writes to it through the ports, which must do no harm without a chip.
    Hw_WriteReg(1, 4);
    Hw_WriteReg(2, 0x33);
    int16_t l[4] = {7, 7, 7, 7}, r[4] = {7, 7, 7, 7};
    Hw_Generate(l, r, 4);
    EXPECT_EQ(l[0], 7) << "nothing rendered";
}

// Leaves marks in a control register, in sound memory and in a voice register, then restarts at
// another rate and looks for each of them.
TEST(lifecycle, initialize_after_terminate_starts_afresh)
{
    ASSERT_EQ(Hw_Initialize(48000, 0, quiet_callback), 0);
    write_control(4, 0x55);
    write_memory(0x12345, {0xAB});
    write_voice(0, 0x22);
    Hw_Terminate();
    EXPECT_EQ(Hw_GetInfo(2, 0), -1);
    ASSERT_EQ(Hw_Initialize(32000, 0, quiet_callback), 0);
    EXPECT_EQ(read_control(4), 0x00);
    EXPECT_EQ(read_memory(0x12345), 0x00) << "RAM cleared";
    EXPECT_EQ(read_voice(0), 0x00);
    // Not everything starts at 0: control register 3 comes up as 7.
    EXPECT_EQ(read_control(3), 0x07);
    Hw_Terminate();
}

using info = running_chip;

// Types 1, 2, 3 and 5 answer 0 on an idle running chip. Types from 6 up are unknown and answer -1,
// checked at 6 and at the largest value.
TEST_F(info, get_info_types)
{
    EXPECT_EQ(Hw_GetInfo(1, 0), 0);
    EXPECT_EQ(Hw_GetInfo(2, 0), 0);
    EXPECT_EQ(Hw_GetInfo(3, 0), 0);
    EXPECT_EQ(Hw_GetInfo(5, 3), 0);
    EXPECT_EQ(Hw_GetInfo(6, 0), -1);
    EXPECT_EQ(Hw_GetInfo(0xFFFFFFFF, 0), -1);
#ifdef CHIPSIM_TESTS_CALL_THE_DLL
    // The Windows build of these tests calls chipsim.dll, which carries its
    // version resource.
    EXPECT_EQ(Hw_GetInfo(0, 0), 51);
#else
    // This test program is not a file named libchipsim.so.
    EXPECT_EQ(Hw_GetInfo(0, 0), -1);
#endif
}

// Type 4 gives both indicator lines in one value: 5 from line A and 1 from line B in bit 4 make
// 0x15.
TEST_F(info, indicator_outputs_reach_get_info)
{
    EXPECT_EQ(Hw_GetInfo(4, 0), 0) << "both lines off after reset";
    write_control(134, 5);
    write_control(135, 4);
    write_control(140, 1);
    write_control(141, 4);
    EXPECT_EQ(Hw_GetInfo(4, 0), 0x15);
}

TEST_F(info, set_info_takes_type0_and_channels_0_and_1)
{
    int16_t left[4] = {}, right[4] = {};
    const stream_buffer_info buffers{left, right, 4};
    EXPECT_EQ(Hw_SetInfo(1, 0, &buffers), -1);
    EXPECT_EQ(Hw_SetInfo(0, 2, &buffers), -1);
    EXPECT_EQ(Hw_SetInfo(0, 0, &buffers), 0);
    // A null description is accepted while the chip runs; without a chip the same kind of call
    // answers -1.
    EXPECT_EQ(Hw_SetInfo(0, 1, nullptr), 0);
}

} // namespace

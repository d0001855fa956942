// The effect registers: control registers 44 to 76 and voice registers 122 to
// 127 as the decoder stores them and turns them into effect-unit operations.
#include <gtest/gtest.h>

#include "chipsim/effects/effect_unit.h"
#include "chipsim/voice/register_images.h"
#include "tone_measure.h"
#include "unit_buses.h"

namespace {

class EffectRegs : public ::testing::Test {
protected:
    void SetUp() override
    {
        control_regs_init();
        unit = make_unit(48000);
    }

    void control(uint32_t reg, uint8_t v) { effect_unit_route_reg(*unit, reg, v); }

    // As the voice register dispatch does: store the masked byte, then decode.
    void voice(uint32_t reg, uint8_t v)
    {
        const uint8_t mask = reg == 123 ? 0x07 : reg == 125 ? 0x03 : 0x7F;
        voice_reg_write(reg, static_cast<uint8_t>(v & mask));
        effect_unit_route_reg(*unit, reg, v);
    }

    void control_address(uint32_t a)
    {
        control(49, static_cast<uint8_t>(a >> 8));
        control(50, static_cast<uint8_t>(a));
    }

    void program_word(uint16_t high, uint32_t low)
    {
        control(51, static_cast<uint8_t>(high >> 8));
        control(52, static_cast<uint8_t>(high));
        control(53, static_cast<uint8_t>(low >> 24));
        control(54, static_cast<uint8_t>(low >> 16));
        control(55, static_cast<uint8_t>(low >> 8));
        control(56, static_cast<uint8_t>(low));
    }

    void coefficient(uint16_t value)
    {
        control(55, static_cast<uint8_t>(value >> 8));
        control(56, static_cast<uint8_t>(value));
    }

    effect_core& core() { return unit->core; }

    std::unique_ptr<effect_unit> unit;
};

TEST_F(EffectRegs, ControlImagesKeepTheMaskedValue)
{
    struct stored {
        uint32_t reg;
        uint8_t image;
    };
    const stored cases[] = {{44, 0xFF}, {47, 0xFF}, {48, 0xC1}, {49, 0x03}, {50, 0xFF}, {56, 0xFF},
                            {57, 0x00}, {58, 0x3F}, {59, 0x01}, {60, 0x83}, {61, 0xFF}, {62, 0x07},
                            {63, 0x00}, {64, 0xFF}, {73, 0xFF}, {74, 0x01}, {75, 0x03}, {76, 0xFF}};
    for (const stored& c : cases) {
        control(c.reg, 0xFF);
        EXPECT_EQ(control_reg_read(c.reg), c.image) << "register " << c.reg;
    }
    // Voice registers are stored by the voice dispatch, never here.
    control_reg_write(122, 0);
    effect_unit_route_reg(*unit, 122, 0x55);
    EXPECT_EQ(control_reg_read(122), 0);
}

TEST_F(EffectRegs, HoldBlocksTheStartAndItsReleaseResetsWithoutStarting)
{
    control(48, 0xC0); // hold and run while stopped
    EXPECT_EQ(unit->hold, 1);
    EXPECT_EQ(core().run, 0);
    control(48, 0x41); // release with run and program memory: only the reset happens
    EXPECT_EQ(unit->hold, 0);
    EXPECT_EQ(core().run, 0);
    EXPECT_EQ(core().memory_select, 0);
    control(48, 0x41); // now it starts
    EXPECT_EQ(core().run, 1);
    EXPECT_EQ(core().memory_select, 1);
    control(48, 0xC1); // hold does not stop a running core
    EXPECT_EQ(unit->hold, 1);
    EXPECT_EQ(core().run, 1);
    control(48, 0x41); // releasing it resets and so stops, whatever the run bit
    EXPECT_EQ(unit->hold, 0);
    EXPECT_EQ(core().run, 0);
    control(48, 0x40);
    control(48, 0x00); // run clear stops
    EXPECT_EQ(core().run, 0);
}

TEST_F(EffectRegs, ProgramWordsFillProgramMemoryAndTheAddressWraps)
{
    control(48, 0x01);
    control_address(766);
    program_word(0xABCD, 0x12345678);
    program_word(0x0001, 0xFFFFFFFF);
    EXPECT_EQ(core().program[766].high, 0xABCD);
    EXPECT_EQ(core().program[766].low, 0x12345678u);
    EXPECT_EQ(core().program[767].high, 0x0001);
    EXPECT_EQ(core().program[767].low, 0xFFFFFFFFu);
    EXPECT_EQ(core().program_address, 0);
    // Address bits 9-8 come from register 49; 768 and above are ignored.
    control_address(0x301);
    EXPECT_EQ(core().program_address, 0);
    control_address(0x2FF);
    EXPECT_EQ(core().program_address, 767);
    // Each memory keeps its own address.
    control(48, 0x00);
    EXPECT_EQ(core().coef_address, 0);
}

TEST_F(EffectRegs, CoefficientsThroughControlAndVoiceRegisters)
{
    control_address(10);
    coefficient(0x8001);
    EXPECT_EQ(core().coef[10], -32767);
    EXPECT_EQ(core().coef_address, 11);

    // Voice path: address through 123/124, the word in 7-bit groups 125/126/127;
    // after each word the address is one past the one held in 123/124.
    voice(123, 0x05);
    voice(124, 0xFF); // masked to 0x7F: address 5 << 7 | 127 = 767
    EXPECT_EQ(core().coef_address, 767);
    voice(125, 0x03);
    voice(126, 0x03);
    voice(127, 0xA5); // (3 << 14) | (3 << 7) | 0x25 = 0xC1A5
    EXPECT_EQ(static_cast<uint16_t>(core().coef[767]), 0xC1A5);
    EXPECT_EQ(core().coef_address, 0); // 768 is ignored; the write wrapped to 0

    voice(123, 0);
    voice(124, 20);
    voice(125, 0);
    voice(126, 0x7F);
    voice(127, 0x7F);
    EXPECT_EQ(core().coef[20], 0x3FFF);
    EXPECT_EQ(core().coef_address, 21);

    // With program memory selected, the voice path writes program words.
    control(48, 0x01);
    voice(124, 30);
    voice(127, 0x01);
    EXPECT_EQ(core().program[30].low, 0x3F81u);
    EXPECT_EQ(core().program[30].high, 0);
}

TEST_F(EffectRegs, MemorySplitTakesEffectWithRegister59)
{
    control(58, 3 << 2 | 2);
    EXPECT_EQ(core().delay_a_size, 8192); // nothing until 59
    control(59, 1);
    EXPECT_EQ(core().delay_a_size, 8192 - 3 * 1024);
    EXPECT_EQ(core().delay_b_size, 3 * 1024);
    EXPECT_EQ(core().split_mode, 3);
    EXPECT_EQ(core().split_flag, 1);
    control(58, 9 << 2 | 0); // k above 8 keeps the sizes
    control(59, 0);
    EXPECT_EQ(core().delay_a_size, 8192 - 3 * 1024);
    EXPECT_EQ(core().split_mode, 1);
    EXPECT_EQ(core().split_flag, 0);
}

TEST_F(EffectRegs, UpdateRangeOpensWithABoundAndClosesWithZeroZero)
{
    control(75, 0);
    control(76, 30); // start 0 from 60/61
    EXPECT_EQ(core().update_end, 30);
    EXPECT_EQ(core().update_pending, 1);
    control(61, 20);
    EXPECT_EQ(core().update_start, 20);
    control(61, 40); // start above the end: nothing
    EXPECT_EQ(core().update_start, 20);
    control(60, 0x81); // start 0x128, stored with bit 7
    EXPECT_EQ(core().update_start, 20);
    control(60, 0);
    control(61, 0);
    EXPECT_EQ(core().update_pending, 1);
    control(76, 0); // (0, 0) closes
    EXPECT_EQ(core().update_pending, 0);
    control(76, 0); // and cannot open
    EXPECT_EQ(core().update_pending, 0);
}

TEST_F(EffectRegs, FilterSetsAndSwap)
{
    const uint8_t bytes[10] = {0x80, 0x00, 0x7F, 0xFF, 0x00, 0x01, 0xFF, 0xFF, 0x12, 0x34};
    control(62, 0xFD); // set 1 (bits 1-0), stored as 0x05
    for (int i = 0; i < 10; ++i)
        control(64 + static_cast<uint32_t>(i), bytes[i]);
    const int32_t expect[5] = {-32768, 32767, 1, -1, 0x1234};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(unit->output.filter_coefs[1][c], expect[c]) << c;
    EXPECT_EQ(unit->output.filter_coefs[0][0], 4096);
    control(62, 3); // set 3 is ignored
    control(73, 0x00);
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(unit->output.filter_coefs[s][4], s == 1 ? 0x1234 : 0) << s;

    control(74, 0xFF);
    EXPECT_EQ(unit->output.swap, 1);
    control(74, 0xFE);
    EXPECT_EQ(unit->output.swap, 0);
}

TEST_F(EffectRegs, FilterSetsHaveNoAudibleEffect)
{
    auto render = [&] {
        effect_unit_set_master_gains(*unit, 32768, 32768);
        return render_blocks(*unit, 480, 0, [](unit_buses& buses, uint32_t first, uint32_t n) {
            buses.set(bus_main_left, tone::sine(440.0, 48000, 12000, first, n));
        })[bus_main_left];
    };
    const std::vector<int32_t> before = render();
    control(62, 0);
    for (uint32_t r = 64; r <= 73; ++r)
        control(r, 0x40);
    EXPECT_EQ(render(), before);
}

TEST_F(EffectRegs, AClearFiresAtTheRequestAfterTheArmingOne)
{
    control(48, 0x01);
    program_word(0x1111, 0x22222222);
    effect_unit_arm_clear(*unit, 0); // not armed: nothing
    EXPECT_EQ(core().program[0].low, 0x22222222u);
    effect_unit_arm_clear(*unit, 1);
    effect_unit_arm_clear(*unit, 2); // ignored, stays armed
    EXPECT_EQ(unit->clear_armed, 1);
    EXPECT_EQ(core().program[0].low, 0x22222222u);
    effect_unit_arm_clear(*unit, 0);
    EXPECT_EQ(core().program[0].low, 0u);
    EXPECT_EQ(core().program[0].high, 0);
    EXPECT_EQ(unit->clear_armed, 0);
}

TEST_F(EffectRegs, HoldReleaseKeepsTheProgramAndClearsTheRest)
{
    control(48, 0x01);
    control_address(5);
    program_word(0x4000, 0xCAFEF00D);
    control(48, 0x00);
    control_address(7);
    coefficient(0x1234);
    control(58, 2 << 2);
    control(59, 1);
    control(48, 0x80);
    control(48, 0x00);
    EXPECT_EQ(core().program[5].low, 0xCAFEF00Du);
    EXPECT_EQ(core().program[5].high, 0x4000);
    EXPECT_EQ(core().coef[7], 0);
    EXPECT_EQ(core().coef_address, 0);
    EXPECT_EQ(core().program_address, 0);
    EXPECT_EQ(core().delay_a_size, 8192);
    EXPECT_EQ(core().split_mode, 1);
    EXPECT_EQ(core().split_flag, 0);
}

TEST(EffectRegsConverter, HoldReleaseEmptiesTheConverterButHoldAloneDoesNot)
{
    // A tone fills the filters; then silence goes in. The filters ring on into
    // the silence unless a hold release has reset the converter.
    auto tail_after = [](bool hold, bool release) {
        control_regs_init();
        auto unit = make_unit(44100);
        effect_unit_set_master_gains(*unit, 32768, 32768);
        render_blocks(*unit, 450, 0, [](unit_buses& buses, uint32_t first, uint32_t n) {
            buses.set(bus_main_left, tone::sine(5000.0, 44100, 20000, first, n));
        });
        if (hold)
            effect_unit_route_reg(*unit, 48, 0x80);
        if (release)
            effect_unit_route_reg(*unit, 48, 0x00);
        const auto out = render_blocks(*unit, 45, 0, [](unit_buses&, uint32_t, uint32_t) {});
        int32_t peak = 0;
        for (int32_t v : out[bus_main_left])
            peak = std::max(peak, std::abs(v));
        return peak;
    };
    EXPECT_GT(tail_after(false, false), 1000);
    EXPECT_GT(tail_after(true, false), 1000);
    EXPECT_EQ(tail_after(true, true), 0);
}

} // namespace

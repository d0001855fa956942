/*
 * Checks how the two indicator lines are formed from registers: line A in bits 0 to 2 of the
 * result and line B in bit 4. Registers 135 and 141 choose each line's mode, which takes a static
 * value, a scan of the voices' key registers or, on line A, a stepped pattern, and may gate it
 * with a blink clock. The tests write registers and blink fields of the shared device directly,
 * move time with blink_advance and read indicator_outputs, which may itself step the pattern. A
 * last test goes through the exported ports and Hw_Generate instead.
 */
#include "chipsim/core/indicators.h"

#include <gtest/gtest.h>

#include <vector>

#include "chipsim/core/chipsim.h"
#include "chipsim/core/device_state.h"
#include "chipsim/voice/register_images.h"

namespace {

// Works on the register images and the global device without starting the chip, so SetUp has to
// bring every key register and clock field the tests rely on to a known state.
class Indicators : public ::testing::Test {
protected:
    void SetUp() override
    {
        control_regs_init();
        for (uint32_t s = 0; s < 64; ++s) {
            fm_voice_regs(s)[9] = 0;
            wave_voice_regs(s)[9] = 0;
        }
        for (uint32_t k = 0; k < 4; ++k)
            fifo_stream_regs(k)[6] = 0;
        // The blink clocks as the chip reset leaves them.
        device.blink_a_length = 1333;
        device.blink_b_length = 10666;
        // Both clocks start in their lit half, so the blinking modes show their value until the
        // first half period has passed.
        device.blink_a_state = 1;
        device.blink_b_state = 1;
        device.blink_a_acc = 0;
        device.blink_b_acc = 0;
        device.blink_step = 0;
    }
};

// Mode 4 shows the static value: 5 on line A and 1 on line B, shifted to bit 4, give 0x05 | 0x10 =
// 0x15. Modes 0 and 1 are off.
TEST_F(Indicators, StaticValuesOnBothLines)
{
    control_reg_write(134, 5);
    control_reg_write(135, 4);
    control_reg_write(140, 1);
    control_reg_write(141, 4);
    EXPECT_EQ(indicator_outputs(), 0x15);
    for (uint8_t off_mode : {0, 1}) {
        control_reg_write(135, off_mode);
        control_reg_write(141, off_mode);
        EXPECT_EQ(indicator_outputs(), 0);
    }
    control_reg_write(141, 6);
    EXPECT_EQ(indicator_outputs(), 0) << "line B has no pattern mode";
}

// Each source is set alone, so one left out of the scan fails under its own name. In 0x42 just bit
// 1 reaches the outputs; bit 6 does not show.
TEST_F(Indicators, ScanOrsTheKeyRegistersOfEverySource)
{
    struct Source {
        const char* name;
        void (*set)(uint8_t);
    };
    const Source sources[] = {
        {"fm set 3", [](uint8_t v) { fm_voice_regs(3)[9] = v; }},
        {"fm set 63", [](uint8_t v) { fm_voice_regs(63)[9] = v; }},
        {"wave set 0", [](uint8_t v) { wave_voice_regs(0)[9] = v; }},
        {"wave set 63", [](uint8_t v) { wave_voice_regs(63)[9] = v; }},
        {"synth", [](uint8_t v) { voice_reg_write(85, v); }},
        {"stream 0", [](uint8_t v) { fifo_stream_regs(0)[6] = v; }},
        {"stream 3", [](uint8_t v) { fifo_stream_regs(3)[6] = v; }},
        {"tone generator", [](uint8_t v) { control_reg_write(85, v); }},
    };
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        // Starts each source from cleared registers, so that the value left by the source before
        // it cannot pass for this one's.
        SetUp();
        control_reg_write(135, 2);
        control_reg_write(141, 2);
        EXPECT_EQ(indicator_outputs(), 0);
        s.set(0x42);
        EXPECT_EQ(indicator_outputs(), 0x02);
        s.set(0x0D);  // bits 2 and 0 for line A, bit 3 for line B
        EXPECT_EQ(indicator_outputs(), 0x15);
    }
}

// The sources give 2 and 1, which are ORed to 3. The scan moves the select registers 0 and 93 as
// it goes and does not restore them, so the 5 and 0 written here are replaced by the last set,
// 127, and the last channel, 3.
TEST_F(Indicators, ScanCombinesSourcesAndLeavesTheLastSelection)
{
    fm_voice_regs(3)[9] = 0x42;
    fifo_stream_regs(1)[6] = 0x41;
    voice_reg_write(0, 5);
    voice_reg_write(93, 0);
    EXPECT_EQ(read_indicators(0), 3u);
    EXPECT_EQ(voice_reg_read(0), 127);
    EXPECT_EQ(voice_reg_read(93), 3);
    EXPECT_EQ(read_indicators(2), 0u);
}

TEST_F(Indicators, PatternStepsOnBlinkToggles)
{
    // Bit n of register 137 lights output 1 in step n, and bit n of 138 lights output 2. So 0x05
    // and 0x02 give 1, 2, 1 for steps 0 to 2, and bit 2 of register 136 marks step 2 as the last.
    control_reg_write(135, 6);
    control_reg_write(136, 0x84);  // pattern on, steps 0 to 2
    control_reg_write(137, 0x05);
    control_reg_write(138, 0x02);
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        seen.push_back(indicator_outputs());
        // One whole half period of blink A makes one toggle, which moves the pattern on by one
        // step.
        blink_advance(1333);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 1, 1, 2}));

    // In the scan mode every read steps the pattern as well.
    control_reg_write(135, 2);
    // The five toggles above left the pattern at step 2; it has to start from step 0 again for the
    // expected sequence.
    device.blink_step = 0;
    seen.clear();
    for (int i = 0; i < 4; ++i)
        seen.push_back(indicator_outputs());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 1, 1}));

    // Without end marks the pattern runs through all eight steps.
    control_reg_write(136, 0x80);
    control_reg_write(137, 0x81);
    control_reg_write(138, 0x00);
    device.blink_step = 0;
    seen.clear();
    // Bits 0 and 7 of register 137 light steps 0 and 7; the ninth read shows the wrap back to step
    // 0.
    for (int i = 0; i < 9; ++i)
        seen.push_back(indicator_outputs());
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 1, 1}));
}

TEST_F(Indicators, BlinkModesGateWithTheirClock)
{
    control_reg_write(134, 6);
    control_reg_write(140, 1);
    control_reg_write(135, 5);
    control_reg_write(141, 5);
    // Plays no part in mode 5, which shows the static values; the scan in mode 3 further down
    // needs it.
    fm_voice_regs(0)[9] = 0x0F;
    std::vector<int> a_on, b_on;
    // 48 kHz blocks of 48 samples for 0.5 s.
    for (int block = 0; block < 500; ++block) {
        blink_advance(48);
        const int v = indicator_outputs();
        a_on.push_back((v & 7) != 0);
        b_on.push_back((v & 0x10) != 0);
    }
    // Gives the index of the first entry after from that differs from it, or the size if none
    // does. Entry i is taken after i + 1 blocks, so index 27 stands for 28 x 48 = 1344 samples.
    auto first_change = [](const std::vector<int>& v, size_t from) {
        for (size_t i = from + 1; i < v.size(); ++i)
            if (v[i] != v[from])
                return i;
        return v.size();
    };
    // Blink A half period 1333 samples: off after block 27 (1344 samples), on
    // again after block 55 (2688).
    EXPECT_EQ(first_change(a_on, 0), 27u);
    EXPECT_EQ(first_change(a_on, 27), 55u);
    // Blink B half period 10666 samples: off after block 222.
    EXPECT_EQ(first_change(b_on, 0), 222u);

    // Modes 3 and 7 gate the scan and the pattern in the same way.
    control_reg_write(135, 3);
    control_reg_write(141, 3);
    // The clock states are set by hand here, so the gating is checked without advancing time.
    device.blink_a_state = 0;
    device.blink_b_state = 0;
    EXPECT_EQ(indicator_outputs(), 0);
    device.blink_a_state = 1;
    device.blink_b_state = 1;
    EXPECT_EQ(indicator_outputs(), 0x17);
    control_reg_write(135, 7);
    // Line A falls back to its static 6, and line B still scans bit 3 of the key register, which
    // adds 0x10.
    EXPECT_EQ(indicator_outputs(), 0x16) << "static value of 134 without a pattern";
}

// For k from 0 to 4, blink A lasts rate / 36, 32, 24, 16 or 8 samples and blink B eight times as
// long. B is worked out from the rate and not from the rounded A: 48000 x 8 / 36 gives 10666,
// where 8 x 1333 would give 10664.
TEST_F(Indicators, BlinkPeriodsForEveryRate)
{
    struct Case {
        uint32_t rate;
        uint32_t k;
        uint32_t a;
        uint32_t b;
    };
    const Case cases[] = {
        {48000, 0, 1333, 10666}, {44100, 0, 1225, 9800}, {22050, 4, 2756, 22050},
        {32000, 1, 1000, 8000},  {24000, 2, 1000, 8000}, {48000, 3, 3000, 24000},
        {48000, 5, 1333, 10666}, {48000, 7, 1333, 10666},  // 5 to 7 count as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " k " << c.k);
        EXPECT_EQ(blink_a_period(c.rate, c.k), c.a);
        EXPECT_EQ(blink_b_period(c.rate, c.k), c.b);
    }
}

// A length of 0 must neither toggle the clock nor step the pattern, even for the largest sample
// count.
TEST_F(Indicators, ClockWithoutAHalfPeriodStandsStill)
{
    device.blink_a_length = 0;
    device.blink_b_length = 0;
    control_reg_write(136, 0x80);
    blink_advance(48);
    blink_advance(0xFFFFFFFF);
    EXPECT_EQ(device.blink_a_state, 1u);
    EXPECT_EQ(device.blink_b_state, 1u);
    EXPECT_EQ(device.blink_step, 0);
}

// Through the exported interface: blink A restarts with the output rate's half
// period once register 135's rate bits change.
TEST(IndicatorsHw, BlinkFollowsTheOutputRateAfterARateChange)
{
    ASSERT_EQ(Hw_Initialize(44100, 0, [] {}), 0);
    auto write_control = [](uint8_t reg, uint8_t v) {
        Hw_WriteReg(1, reg);
        Hw_WriteReg(2, v);
    };
    write_control(134, 7);
    // Changing the rate bits and then changing them back forces a restart of blink A, so the count
    // of samples below begins at a full half period.
    write_control(135, 0x15);  // mode 5, rate 1
    write_control(135, 0x05);  // back to rate 0: 44100 / 36 = 1225 samples
    int16_t l[1], r[1];
    std::vector<uint32_t> toggles;
    int last = Hw_GetInfo(4, 0);
    EXPECT_EQ(last, 7);
    // Generates one sample per call, so i is the exact number of samples rendered when a toggle
    // shows.
    for (uint32_t i = 1; i <= 5000; ++i) {
        Hw_Generate(l, r, 1);
        const int v = Hw_GetInfo(4, 0);
        if (v != last)
            toggles.push_back(i);
        last = v;
    }
    Hw_Terminate();
    EXPECT_EQ(toggles, (std::vector<uint32_t>{1225, 2450, 3675, 4900}));
}

}  // namespace

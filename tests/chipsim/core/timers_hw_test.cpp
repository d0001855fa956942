// The interval timers driven through the host ports and the render driver.
#include <vector>

#include "chip_fixture.h"

using namespace chip_test;

namespace {

struct RateCase {
    uint32_t rate;
    uint32_t block;
    std::vector<uint32_t> expiry_samples;  // 37.109 ms periods, whole blocks
};

class TimersHw : public ::testing::TestWithParam<RateCase> {
protected:
    void TearDown() override { Hw_Terminate(); }

    // Renders whole blocks until samples; answers the sample counts at the end
    // of every block in which interrupt status bit `bit` was raised.
    std::vector<uint32_t> expiry_times(uint32_t block, uint32_t samples, uint8_t bit)
    {
        std::vector<int16_t> l(block), r(block);
        std::vector<uint32_t> at;
        for (uint32_t done = block; done <= samples; done += block) {
            Hw_Generate(l.data(), r.data(), block);
            if (Hw_ReadReg(11) & bit) {
                at.push_back(done);
                Hw_WriteReg(11, bit);
            }
        }
        return at;
    }
};

TEST_P(TimersHw, PrescaledPeriodExpiresInTheBlockThatReachesIt)
{
    const RateCase& c = GetParam();
    ASSERT_EQ(Hw_Initialize(c.rate, 0, [] {}), 0);
    Hw_WriteReg(13, 0x20);  // enable timer 0's interrupt
    write_control(32, 100);  // prescale 100: 3.7109 ms
    write_control(34, 10);   // count 10: 37.109 ms
    write_control(35, 0x01);
    EXPECT_EQ(expiry_times(c.block, c.expiry_samples.back(), 0x20), c.expiry_samples);
}

INSTANTIATE_TEST_SUITE_P(
    EveryRate, TimersHw,
    ::testing::Values(
        // Expiries at 37.109, 74.218 and 111.327 ms, seen by the first block whose
        // end reaches 38, 75 and 112 whole milliseconds.
        RateCase{48000, 48, {1824, 3600, 5376}}, RateCase{44100, 45, {1710, 3330, 4950}},
        RateCase{32000, 32, {1216, 2400, 3584}}, RateCase{24000, 24, {912, 1800, 2688}},
        RateCase{22050, 23, {851, 1656, 2484}}),
    [](const auto& info) { return std::to_string(info.param.rate); });

TEST(TimersHwControl, OneShotReadOutAndTempoGating)
{
    ASSERT_EQ(Hw_Initialize(48000, 0, [] {}), 0);
    int16_t l[48], r[48];
    Hw_WriteReg(13, 0x60);

    write_control(39, 5);
    EXPECT_EQ(read_control(38), 5) << "stopped timer reads its count";
    EXPECT_EQ(read_control(33), 0) << "count 128 reads 0";

    // One-shot, 10 x 3.7109 ms: one expiry, in block 38, then stopped.
    write_control(32, 100);
    write_control(34, 10);
    write_control(35, 0x03);
    std::vector<int> expired_in;
    for (int block = 1; block <= 200; ++block) {
        Hw_Generate(l, r, 48);
        if (Hw_ReadReg(11) & 0x20) {
            expired_in.push_back(block);
            Hw_WriteReg(11, 0x20);
        }
    }
    EXPECT_EQ(expired_in, std::vector<int>{38});
    write_control(35, 0);

    // Tempo mode: timer 1 runs only while sequencer channel 0 runs too.
    write_control(8, 0x00);
    write_control(9, 0x03);
    write_control(10, 0xE8);  // tempo 1000: 1.085 ms
    write_control(39, 2);     // 2.17 ms
    write_control(40, 0x05);  // run, tempo mode
    for (int block = 0; block < 10; ++block)
        Hw_Generate(l, r, 48);
    EXPECT_EQ(Hw_ReadReg(11) & 0x40, 0) << "waits for sequencer channel 0";
    write_control(11, 0x01);
    int expiries = 0;
    for (int block = 0; block < 100; ++block) {
        Hw_Generate(l, r, 48);
        if (Hw_ReadReg(11) & 0x40) {
            ++expiries;
            Hw_WriteReg(11, 0x40);
        }
    }
    EXPECT_EQ(expiries, 46);  // 100 ms / 2.17 ms
    Hw_Terminate();
}

// Counts timer 1's expiries over the given number of 1 ms blocks at 48000 Hz.
int timer1_expiries(int blocks)
{
    int16_t l[48], r[48];
    int expiries = 0;
    for (int block = 0; block < blocks; ++block) {
        Hw_Generate(l, r, 48);
        if (Hw_ReadReg(11) & 0x40) {
            ++expiries;
            Hw_WriteReg(11, 0x40);
        }
    }
    return expiries;
}

// A timer in tempo mode follows register 11 bit 0 also when the sequencer clears
// it: by the stop register (voice register 38) or at the end of the sequence.
TEST(TimersHwControl, TempoTimerStopsWithTheSequencer)
{
    for (bool at_end : {false, true}) {
        ASSERT_EQ(Hw_Initialize(48000, 0, [] {}), 0);
        Hw_WriteReg(13, 0x40);
        write_control(8, 0x00);
        write_control(9, 0x03);
        write_control(10, 0xE8);  // tempo 1000: 1.085 ms
        write_control(39, 2);     // 2.17 ms
        write_control(40, 0x05);  // run, tempo mode
        if (at_end) {
            write_control(12, 0);
            write_control(13, 0);
            write_control(14, 0);
            write_control(15, 40);   // end after 40 ticks, about 43 ms
            // An event far in the future keeps the FIFO from running dry.
            write_ports(4, {0x7F, 0x7F, 0x7F, 0x80});
        }
        write_control(11, 0x01);
        EXPECT_GT(timer1_expiries(20), 5) << "runs with sequencer channel 0";
        if (!at_end)
            write_voice(38, 0x01);
        timer1_expiries(40);
        EXPECT_EQ(read_control(11) & 1, 0);
        EXPECT_EQ(timer1_expiries(50), 0) << (at_end ? "after the end of the sequence" : "after the stop register");
        write_control(11, 0x11);   // run again from position 0
        EXPECT_GT(timer1_expiries(20), 5) << "starts again with the sequencer";
        Hw_Terminate();
    }
}

}  // namespace

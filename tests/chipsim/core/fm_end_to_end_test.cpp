// FM voices through the exported interface: a tone written into sound memory
// with a burst block, voice registers written through burst runs, the engine
// level through control register 26, and the pitch measured on Hw_Generate's
// output.
#include <cmath>
#include <vector>

#include "chip_fixture.h"
#include "signal_measure.h"

using namespace chip_test;

namespace {

// Algorithm 1: operator 1 a full-scale sine with instant attack and the given
// release rate, operator 2 silent; filter block zero.
std::vector<uint8_t> sine_tone(uint8_t release_high)
{
    std::vector<uint8_t> t = {0x81, 0x01};
    const std::vector<uint8_t> op1 = {0x00, static_cast<uint8_t>(release_high << 4), 0xF0, 0x00, 0x00,
                                      0x09, 0x00, 0x00, 0x00, 0x10};
    const std::vector<uint8_t> op2 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10};
    t.insert(t.end(), op1.begin(), op1.end());
    t.insert(t.end(), op2.begin(), op2.end());
    t.insert(t.end(), 16, 0x00);
    return t;
}

void key_sine(uint32_t address, uint8_t block, uint16_t fnum)
{
    write_control(24, 0x7C);
    write_control(25, 0x7C);
    write_voice(11, 0x40); // mix voice 0, reset
    write_voice(12, 0x7C); // its volume 31
    write_voice(114, 0x40);
    write_voice(115, 0x7C); // group 0 volume 31
    write_voice(0, 0x00);   // FM register set 0
    write_voice(1, static_cast<uint8_t>((address >> 15) & 3));
    write_voice(2, static_cast<uint8_t>((address >> 8) & 0x7F));
    write_voice(3, static_cast<uint8_t>((address >> 1) & 0x7F));
    write_voice(6, 0x7C);
    write_voice(7, static_cast<uint8_t>((block << 3) | (fnum >> 7)));
    write_voice(8, static_cast<uint8_t>(fnum & 0x7F));
    write_voice(10, 0x40);
}

std::vector<int16_t> generate(uint32_t n)
{
    std::vector<int16_t> left(n), right(n);
    Hw_Generate(left.data(), right.data(), n);
    return left;
}

} // namespace

TEST(FmEndToEnd, KeyedSineSoundsAtItsPitchAtEveryRate)
{
    for (uint32_t rate : {48000u, 44100u, 32000u, 24000u, 22050u}) {
        SCOPED_TRACE(rate);
        ASSERT_EQ(Hw_Initialize(rate, 0, quiet_callback), 0);
        write_memory(0x10000, sine_tone(0));
        write_control(26, 0x7C); // FM level 31
        key_sine(0x10000, 5, 512);
        const auto out = generate(rate);
        const double expect = std::floor(196608000.0 / rate) * 512 * 32 * rate / 4294967296.0;
        EXPECT_NEAR(zero_crossing_hz(out, 1000, 0, rate), expect, expect * 2e-5);
        EXPECT_GT(peak(out, 1000), 10000);
        Hw_Terminate();
    }
}

TEST(FmEndToEnd, EngineLevelZeroAfterResetSilencesTheVoice)
{
    ASSERT_EQ(Hw_Initialize(48000, 0, quiet_callback), 0);
    write_memory(0x10000, sine_tone(0));
    key_sine(0x10000, 5, 512); // control register 26 still 0 from the chip reset
    EXPECT_EQ(peak(generate(4800), 0), 0);
    write_control(26, 0x7C);
    EXPECT_GT(peak(generate(4800), 100), 10000);
    Hw_Terminate();
}

TEST(FmEndToEnd, KeyOffReleasesToSilence)
{
    ASSERT_EQ(Hw_Initialize(48000, 0, quiet_callback), 0);
    write_memory(0x10000, sine_tone(12)); // release rate 24: a few tens of ms
    write_control(26, 0x7C);
    key_sine(0x10000, 5, 512);
    EXPECT_GT(peak(generate(4800), 100), 10000);
    write_voice(10, 0x00);
    const auto tail = generate(48000);
    EXPECT_GT(peak(tail, 0), 1000);
    EXPECT_EQ(peak(tail, 24000), 0);
    Hw_Terminate();
}

// The tone generator through the exported interface: its buses join the output
// after the master levels, so it sounds while the main pair is turned down.
#include "chip_fixture.h"
#include "chipsim/effects/tone_measure.h"

using namespace chip_test;

namespace {

using tone_generator_hw = running_chip;

TEST_F(tone_generator_hw, sounds_on_its_own_buses_past_the_master_levels)
{
    key_fm_sine();               // an FM voice on the main pair
    write_control(24, 0x00);     // master levels 0: the main pair is silent
    write_control(25, 0x00);
    write_control(77, 0x7C);     // oscillator 0 at level 31
    write_control(78, 4 << 3);
    write_control(79, 0xC7);     // F-number 0xC7 (bit 7 from the value): about 146 Hz
    write_control(83, 0x00);     // pan 0: left only
    write_control(84, 0x7C);
    write_control(85, 0x40);
    std::vector<int16_t> l(16384), r(16384);
    Hw_Generate(l.data(), r.data(), 16384);
    const std::vector<int32_t> left(l.begin(), l.end()), right(r.begin(), r.end());
    const double f = (0x80 | 0x47) * 16 * 48000.0 / 1048576;
    EXPECT_NEAR(tone::amplitude_at(left, f, 48000), 32766, 60);
    EXPECT_LT(tone::amplitude_at(left, 440, 48000), 5) << "the FM voice stays behind the master level";
    EXPECT_LT(tone::amplitude_at(right, f, 48000), 5);
}

} // namespace

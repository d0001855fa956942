// The decoder step of the 4-bit code: reconstruction, step growth and limits.
#include <gtest/gtest.h>

#include "chipsim/sample/adpcm_decoder.h"

namespace {

TEST(adpcm_decoder, byte_0x07_from_the_initial_state)
{
    adpcm_state s;
    EXPECT_EQ(adpcm_decode_nibble(0x7, s), 236);
    EXPECT_EQ(s.step, 304);
    EXPECT_EQ(adpcm_decode_nibble(0x0, s), 274);
    EXPECT_EQ(s.step, 273);
}

TEST(adpcm_decoder, sign_bit_moves_down_and_the_predictor_clamps)
{
    adpcm_state s;
    EXPECT_EQ(adpcm_decode_nibble(0xF, s), -236);
    s = adpcm_state{24576, 32000};
    EXPECT_EQ(adpcm_decode_nibble(0x7, s), 32767);
    s = adpcm_state{24576, -32000};
    EXPECT_EQ(adpcm_decode_nibble(0xF, s), -32768);
}

// The step stays within 127 to 24576, also from a preset of up to 32767.
TEST(adpcm_decoder, step_stays_within_its_limits)
{
    adpcm_state s;
    for (int i = 0; i < 40; ++i)
        adpcm_decode_nibble(0x7, s);
    EXPECT_EQ(s.step, adpcm_step_max);
    for (int i = 0; i < 80; ++i)
        adpcm_decode_nibble(0x0, s);
    EXPECT_EQ(s.step, adpcm_step_min);
    s = adpcm_state{32767, 0};
    EXPECT_EQ(adpcm_decode_nibble(0x7, s), 32767) << "the sum clamps";
    EXPECT_EQ(s.step, adpcm_step_max);
    s = adpcm_state{0, 5};
    EXPECT_EQ(adpcm_decode_nibble(0x7, s), 5) << "a zero step adds nothing";
    EXPECT_EQ(s.step, adpcm_step_min);
}

} // namespace

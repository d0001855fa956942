/*
 * Writes registers of mix voices and mix groups, then checks what the accessors return for a
 * source number. A write keeps a masked byte in the register image and decodes it into a record,
 * which the accessors read. Sources 0-63 are voices and reach their group through register 20;
 * fixed sources 128-140 read groups 0-12 directly. Writers and accessors are free functions over
 * shared records, so the fixture builds a new mix_param_table before each test to restore the
 * defaults.
 */
#include "chipsim/voice/mix_param_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "chipsim/voice/register_images.h"

namespace {

using accessor = int32_t (*)(uint32_t);

struct Neutral {
    const char* name;
    accessor get;
    int32_t voice_default;  // a freshly reset mix voice
    int32_t fixed_value;    // a fixed source whose group is freshly reset
};

// Gains have 0x8000 as unity and ratios 0x10000 as 1.0. Offsets are stored biased, so cutoff 64
// and resonance 32 mean no offset. A fixed source differs from a reset voice only in volume,
// vibrato and tremolo.
const Neutral accessors[] = {
    {"volume", mix_volume, 25, 31},
    {"pan", mix_pan, 16, 16},
    {"group_volume", mix_group_volume, 25, 25},
    {"group_pan", mix_group_pan, 16, 16},
    {"routing", mix_routing, 0x00, 0x00},
    {"dry_gain", mix_dry_gain, 0x8000, 0x8000},
    {"send_a_gain", mix_send_a_gain, 0, 0},
    {"send_b_gain", mix_send_b_gain, 0, 0},
    {"pitch_ratio", mix_pitch_ratio, 0x10000, 0x10000},
    {"group_ratio_a", mix_group_ratio_a, 0x10000, 0x10000},
    {"group_ratio_b", mix_group_ratio_b, 0x10000, 0x10000},
    {"cutoff", mix_cutoff_offset, 64, 64},
    {"resonance", mix_resonance_offset, 32, 32},
    {"hold", mix_hold, 0, 0},
    {"vibrato", mix_vibrato_depth, 0, 1},
    {"tremolo", mix_tremolo_depth, 0, 1},
};

class MixParams : public ::testing::Test {
protected:
    void SetUp() override { table = std::make_unique<mix_param_table>(48000); }
    std::unique_ptr<mix_param_table> table;
};

TEST_F(MixParams, FreshTableAnswersDefaultsAndRejectsOtherSources)
{
    for (const Neutral& a : accessors) {
        SCOPED_TRACE(a.name);
        for (uint32_t s : {0u, 37u, 63u})
            EXPECT_EQ(a.get(s), a.voice_default) << s;
        for (uint32_t s : {128u, 134u, 140u})
            EXPECT_EQ(a.get(s), a.fixed_value) << s;
        for (uint32_t s : {64u, 127u, 141u, 255u, 0xFFFFFFFFu})
            EXPECT_EQ(a.get(s), mix_bad_source) << s;
    }
}

TEST_F(MixParams, VoiceRegistersDecodeIntoTheRecord)
{
    struct Case {
        uint32_t reg;
        uint8_t value;
        accessor get;
        int32_t expected;
    };
    // Volume and pan sit in bits 6-2, with the smoothing flag in bit 0 moving to bit 31 of the
    // result. Registers 18 and 19 hold signed 7-bit offsets: resonance is halved and biased by 32,
    // so 0x3E = 62 gives 31 + 32 = 63; cutoff is biased by 64, so 0x40 = -64 gives 0. Send and dry
    // levels become an index and then a gain: 0x20 in register 23 is level 8, index 864, gain
    // 13818.
    const Case cases[] = {
        {12, 0x05, mix_volume, static_cast<int32_t>(0x80000001u)},  // level 1, smoothing
        {12, 0x7C, mix_volume, 31},
        {13, 0x40, mix_pan, 16},
        {13, 0x01, mix_pan, static_cast<int32_t>(0x80000000u)},
        {14, 0x51, mix_hold, 1},
        {14, 0x51, mix_tremolo_depth, 3},
        {14, 0x70, mix_tremolo_depth, 4},
        {14, 0x10, mix_tremolo_depth, 1},
        {15, 0x00, mix_vibrato_depth, 0},
        {15, 0x03, mix_vibrato_depth, 2},
        {15, 0x05, mix_vibrato_depth, 4},
        {15, 0x07, mix_vibrato_depth, 8},
        {15, 0x1F, mix_vibrato_depth, 8},
        {15, 0x47, mix_vibrato_depth, 0x87},
        {18, 0x40, mix_resonance_offset, 0},   // offset -32
        {18, 0x00, mix_resonance_offset, 32},  // no offset
        {18, 0x3E, mix_resonance_offset, 63},
        {19, 0x00, mix_cutoff_offset, 64},
        {19, 0x40, mix_cutoff_offset, 0},
        {19, 0x3F, mix_cutoff_offset, 127},
        {21, 0x7C, mix_send_a_gain, 0x8000},
        {22, 0x04, mix_send_b_gain, 1064},  // level 1: index 389, -29.8 dB
        {23, 0x7C, mix_dry_gain, 0x8000},
        {23, 0x00, mix_dry_gain, 0},
        {23, 0x20, mix_dry_gain, 13818},  // level 8
        {23, 0x24, mix_dry_gain, 9522},   // level 9: quieter than level 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "reg " << c.reg << " = " << int{c.value});
        reset_mix_voice(9);
        write_mix_voice_reg(9, c.reg, c.value);
        EXPECT_EQ(c.get(9), c.expected);
        EXPECT_EQ(c.get(10), c.get(11)) << "a neighbour changed";
    }
}

TEST_F(MixParams, ImageBytesKeepOnlyTheRegisterBits)
{
    // Bit 7 is dropped in every register. 0x7D, for example, keeps the five level bits and the
    // smoothing flag but loses bit 1.
    const uint8_t voice_masks[12] = {0x7D, 0x7D, 0x71, 0x5F, 0x7F, 0x7F, 0x7E, 0x7F, 0x7F, 0x7C, 0x7C, 0x7C};
    for (uint32_t reg = 12; reg <= 23; ++reg)
        write_mix_voice_reg(2, reg, 0xFF);
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(mix_voice_regs(2)[i], voice_masks[i]) << "reg " << 12 + i;

    const uint8_t group_masks[7] = {0x7D, 0x7D, 0x1F, 0x7F, 0x1F, 0x7F, 0x63};
    for (uint32_t reg = 115; reg <= 121; ++reg)
        write_mix_group_reg(4, reg, 0xFF);
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(mix_group_regs(4)[i], group_masks[i]) << "reg " << 115 + i;
}

TEST_F(MixParams, PitchRatiosTakeEffectWithTheirLowRegister)
{
    // The ratio is (high * 128 + low) / 1024, taken over when the low register is written, so the
    // high one must go first. 0x10 and 0 give 2048 / 1024 = 2.0.
    write_mix_voice_reg(1, 16, 0x10);
    EXPECT_EQ(mix_pitch_ratio(1), 0x10000) << "high part alone changes nothing";
    write_mix_voice_reg(1, 17, 0x00);
    EXPECT_EQ(mix_pitch_ratio(1), 0x20000);
    write_mix_voice_reg(1, 16, 0x04);
    write_mix_voice_reg(1, 17, 0x40);
    EXPECT_EQ(mix_pitch_ratio(1), 0x9000);  // (4 * 128 + 64) / 1024 = 0.5625

    write_mix_voice_reg(1, 20, 6);  // voice 1 in group 6
    write_mix_group_reg(6, 117, 0x10);
    EXPECT_EQ(mix_group_ratio_a(1), 0x10000);
    write_mix_group_reg(6, 118, 0x00);
    EXPECT_EQ(mix_group_ratio_a(1), 0x20000);
    write_mix_group_reg(6, 119, 0x04);
    write_mix_group_reg(6, 120, 0x00);
    EXPECT_EQ(mix_group_ratio_b(1), 0x8000);
    EXPECT_EQ(mix_group_ratio_b(134), 0x8000) << "fixed source 134 reads group 6";
}

TEST_F(MixParams, RoutingFollowsTheDirectFlagOrTheGroup)
{
    write_mix_group_reg(5, 121, 0x60);  // group 5: no dry output
    // Bit 6 is the direct flag, bits 5-4 the port and bits 3-0 the group, so the result is 0x80
    // for direct plus port 2.
    write_mix_voice_reg(7, 20, 0x65);   // voice 7: group 5, direct, port 2
    EXPECT_EQ(mix_routing(7), 0x82);

    write_mix_group_reg(3, 121, 0x41);  // group 3: direct output, port 1
    write_mix_voice_reg(8, 20, 0x03);   // voice 8: group 3, not direct
    EXPECT_EQ(mix_routing(8), 0x81);
    EXPECT_EQ(mix_routing(131), 0x81);
    write_mix_group_reg(3, 115, 0x10);
    EXPECT_EQ(mix_group_volume(8), 4);
    EXPECT_EQ(mix_group_volume(131), 4);

    reset_mix_voice(7);
    EXPECT_EQ(mix_routing(7), 0x00) << "the reset clears direct and port";
}

TEST_F(MixParams, GroupsAbove12AreNotWritable)
{
    // Group 13 has a register image and a voice can select it, yet writes to it are dropped. If
    // 0x55 were accepted, the group volume would read 21 with the smoothing flag set.
    mix_group_regs_reset(13);
    for (uint32_t reg = 115; reg <= 121; ++reg)
        write_mix_group_reg(13, reg, 0x55);
    EXPECT_EQ(mix_group_regs(13)[0], 0x60);
    EXPECT_EQ(mix_group_regs(13)[6], 0x00);
    write_mix_voice_reg(0, 20, 13);  // voice 0 in group 13
    EXPECT_EQ(mix_group_volume(0), 25);
    EXPECT_EQ(mix_group_pan(0), 16);
    EXPECT_EQ(mix_group_ratio_a(0), 0x10000);
    EXPECT_EQ(mix_routing(0), 0x00);
}

TEST_F(MixParams, DecodersIgnoreRegistersAndIndicesOutsideTheirRange)
{
    // Each write misses its range by one. If voice 64 wrapped to voice 0, the volume there would
    // change from 25 to 31.
    write_mix_voice_reg(64, 12, 0x7C);
    write_mix_voice_reg(0, 11, 0x7C);
    write_mix_voice_reg(0, 24, 0x7C);
    write_mix_group_reg(16, 115, 0x7C);
    write_mix_group_reg(0, 114, 0x7C);
    write_mix_group_reg(0, 122, 0x7C);
    for (const Neutral& a : accessors)
        EXPECT_EQ(a.get(0), a.voice_default) << a.name;
}

TEST_F(MixParams, ConstructionResetsEveryRecord)
{
    write_mix_voice_reg(63, 12, 0x7C);
    write_mix_group_reg(12, 116, 0x7C);
    // The new table is built before the assignment destroys the old one, so the old table's
    // destruction must leave the fresh records alone.
    table = std::make_unique<mix_param_table>(22050);
    EXPECT_EQ(mix_volume(63), 25);
    EXPECT_EQ(mix_group_pan(140), 16);
}

TEST(MixTables, LevelTablesMatchTheirCurves)
{
    EXPECT_EQ(level_table[0], 0);
    EXPECT_EQ(level_table[1], 99);
    EXPECT_EQ(level_table[16], 9119);
    EXPECT_EQ(level_table[30], 30736);
    EXPECT_EQ(level_table[31], 32768);
    EXPECT_EQ(send_gain_table[0], 0);
    EXPECT_EQ(send_gain_table[1], 131);
    EXPECT_EQ(send_gain_table[1024], 32768);
    // 64 steps are 3 dB wherever the gain is large enough to resolve it.
    for (uint32_t i = 300; i + 64 <= 1024; i += 37) {
        // At index 300 the gain is already about 658, so rounding by half a unit moves the result
        // by less than 0.01 dB.
        const double db = 20.0 * std::log10(double(send_gain_table[i + 64]) / send_gain_table[i]);
        EXPECT_NEAR(db, 3.0, 0.02) << i;
    }
    for (uint32_t i = 1; i < 1024; ++i)
        ASSERT_LE(send_gain_table[i], send_gain_table[i + 1]) << i;
    EXPECT_EQ(send_level_table[0], 0);
    // Level 9 has a lower index than level 8, so code must not assume that this table rises with
    // the level.
    EXPECT_EQ(send_level_table[8], 864);
    EXPECT_EQ(send_level_table[9], 795);
    EXPECT_EQ(send_level_table[31], 1024);
}

}  // namespace

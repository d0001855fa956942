// The synth's register decoders: staging and commit of the partial set, the
// image masks, the key register with its lockout and filter restart, own mode,
// the user waveforms shared with the FM engine, and the own-mode send levels.
#include <algorithm>

#include "synth_fixture.h"

using namespace synth_test;

namespace {

using synth_registers = synth_engine;

TEST_F(synth_registers, staged_partials_change_nothing_until_83_commits_them)
{
    // This helper writes 50 to 83 in ascending order, so its last write is the commit.
    write_partials({{.wave = 6, .level = 0, .block = 4, .fnum = 583}}, {.block = 4, .fnum = 583});
    const uint8_t committed_level = voice_reg_read(58);
    ASSERT_EQ(committed_level, 0);
    // A second set, staged but not committed: neither the images nor the voice move.
    for (uint32_t r = 50; r <= 82; ++r)
        reg(r, 0x7F);
    for (uint32_t r = 50; r <= 82; ++r)
        EXPECT_EQ(voice_reg_read(r), partial_registers({{.wave = 6, .level = 0, .block = 4, .fnum = 583}},
                                                       {.block = 4, .fnum = 583})[r - 50])
            << "register " << r;
    EXPECT_EQ(voice().partial_wave[0], 6);
    EXPECT_EQ(voice().partial_fnum[0], 583);
    // The staged 0x7F for register 82 has the steady bit 0x40 set, so a leak would show here.
    EXPECT_EQ(voice().steady, 0);
    key(true);
    const rendered before = render(480);
    // A fresh synth gives the reference sound: same partials, same key, no stray staged writes.
    // Starting again also resets the running state, so the two renders can be compared sample by
    // sample.
    start(48000);
    write_partials({{.wave = 6, .level = 0, .block = 4, .fnum = 583}}, {.block = 4, .fnum = 583});
    key(true);
    EXPECT_EQ(render(480)[bus_main_left], before[bus_main_left]) << "the uncommitted writes did not sound";
}

// Register 83 comes last in the loop and commits the whole set. Wave bytes keep 6 bits, wave
// number and invert flag; the pitch bytes 59 + 3k keep 6 bits, block and the top three of the
// F-number. With the 7 bits of the next register the F-number is (7 << 7) | 127 = 0x3FF.
TEST_F(synth_registers, commit_stores_the_masked_images_and_decodes_every_field)
{
    for (uint32_t r = 50; r <= 83; ++r)
        reg(r, 0x7F);
    for (uint32_t r = 50; r <= 57; ++r)
        EXPECT_EQ(voice_reg_read(r), 0x3F) << r;
    for (uint32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(voice_reg_read(58 + 3 * k), 0x7F) << k;
        EXPECT_EQ(voice_reg_read(59 + 3 * k), 0x3F) << k;
        EXPECT_EQ(voice_reg_read(60 + 3 * k), 0x7F) << k;
        EXPECT_EQ(voice().partial_wave[k], 31);
        EXPECT_EQ(voice().partial_invert[k], 1);
        EXPECT_EQ(voice().partial_level[k], 127);
        EXPECT_EQ(voice().partial_block[k], 7);
        EXPECT_EQ(voice().partial_fnum[k], 0x3FF);
    }
    EXPECT_EQ(voice_reg_read(82), 0x7F);
    EXPECT_EQ(voice_reg_read(83), 0x7F);
    EXPECT_EQ(voice().steady, 1);
    EXPECT_EQ(voice().voice_block, 7);
    EXPECT_EQ(voice().voice_fnum, 0x3FF);
}

// The test writes 0xFF, so the image read back is the register's mask itself. Key register 85 is
// not in this table; the key and own mode tests below cover it.
struct mask_case {
    uint8_t reg;
    uint8_t image;
};

class synth_register_masks : public synth_engine, public ::testing::WithParamInterface<mask_case> {};

TEST_P(synth_register_masks, store_the_masked_byte)
{
    reg(GetParam().reg, 0xFF);
    EXPECT_EQ(voice_reg_read(GetParam().reg), GetParam().image);
}

INSTANTIATE_TEST_SUITE_P(voice_registers_84_to_92, synth_register_masks,
                         ::testing::Values(mask_case{84, 0x7F}, mask_case{86, 0x5F}, mask_case{87, 0x3F},
                                           mask_case{88, 0x7F}, mask_case{89, 0x5F}, mask_case{90, 0x7F},
                                           mask_case{91, 0x7D}, mask_case{92, 0x7D}),
                         [](const auto& info) { return "reg_" + std::to_string(info.param.reg); });

TEST_F(synth_registers, filter_registers_reach_the_filter_parameters)
{
    reg(86, 0x4A); // on, resonance 10
    reg(87, 0x21); // sustain cutoff bits 12-7
    reg(88, 0x05);
    reg(89, 0x13); // sustain rate 19, no restart
    reg(90, 0x5B); // depth 5, random, rate 3
    const voice_filter_params& p = voice().filter_params;
    EXPECT_EQ(voice().filter_on, 1);
    EXPECT_EQ(p.resonance, 10);
    // Two registers form the sustain cutoff: 0x21 x 128 + 5 = 4229.
    EXPECT_EQ(p.cutoff_level[3], (0x21 << 7) | 0x05);
    EXPECT_EQ(p.env_rate[2], 19);
    EXPECT_EQ(p.lfo_restart, 0);
    // Register 90 packs three fields: 0x5B is depth 5 in bits 4 to 6, the random flag in bit 3 and
    // rate 3 in bits 0 to 2.
    EXPECT_EQ(p.lfo_depth, 5);
    EXPECT_EQ(p.lfo_random, 1);
    EXPECT_EQ(p.lfo_rate, 3);
    // The other levels and rates keep their open start.
    EXPECT_EQ(p.cutoff_level[0], 8184);
    EXPECT_EQ(p.env_rate[0], 31);
    EXPECT_EQ(voice_filter_state(voice().filter.get()), filter_env_key_on) << "switching on keys the filter";
    // Only the on bit 0x40 drops; the resonance bits stay at 10.
    reg(86, 0x0A);
    EXPECT_EQ(voice().filter_on, 0);
    EXPECT_EQ(voice_filter_state(voice().filter.get()), filter_env_off) << "switching off resets it";
}

TEST_F(synth_registers, key_lockout_still_arms_the_filter_restart_on_a_rising_key)
{
    // Level 0 is the loudest, so the silence checked below comes from the blocked key and not from
    // the partials.
    write_partials({{.wave = 6, .level = 0}}, {.block = 4, .fnum = 583});
    reg(89, 0x07);
    control_reg_write(2, 0x80);
    // With bit 7 of control register 2 set, the key reaches the image but not the voice. The
    // filter restart is armed all the same: 0x07 in register 89 becomes 0x47.
    reg(85, 0x40);
    EXPECT_EQ(voice().key, 0) << "the key bit does not reach the synth";
    EXPECT_TRUE(all_zero(render(960)[bus_main_left]));
    EXPECT_EQ(voice_reg_read(85), 0x40);
    EXPECT_EQ(voice_reg_read(89), 0x47);
    EXPECT_EQ(voice().filter_params.lfo_restart, 1);
    EXPECT_EQ(voice().filter_params.env_rate[2], 7);

    // Only a rising key arms it: a repeated key leaves a cleared restart bit alone.
    reg(89, 0x07);
    // The image of 85 already holds the key bit, so this write is no rise.
    reg(85, 0x40);
    EXPECT_EQ(voice_reg_read(89), 0x07);
    control_reg_write(2, 0x00);
    // The key bit must fall in the image first; otherwise the next write would be a repeat and not
    // a rising key.
    reg(85, 0x00);
    reg(85, 0x40);
    EXPECT_EQ(voice().key, 1);
    EXPECT_FALSE(all_zero(render(960)[bus_main_left]));
}

TEST_F(synth_registers, own_mode_reads_source_136_and_returns_to_the_mix_voice_of_84)
{
    reg(84, 0x45); // mix voice 5, ratio A on
    EXPECT_EQ(voice().mix_index, 5);
    EXPECT_EQ(voice().ratio_a_on, 1);
    // Bit 0x20 selects own mode, which replaces the mix voice by the fixed source. The number from
    // register 84 is kept aside and comes back when the bit drops.
    reg(85, 0x20);
    EXPECT_EQ(voice().own, 1);
    EXPECT_EQ(voice().mix_index, synth_own_source);
    reg(84, 0x07); // a new mix voice while in own mode is remembered
    EXPECT_EQ(voice().mix_index, synth_own_source);
    reg(85, 0x00);
    EXPECT_EQ(voice().own, 0);
    EXPECT_EQ(voice().mix_index, 7);
}

TEST_F(synth_registers, own_send_levels_of_control_registers_165_to_167)
{
    set_synth_sends(165, 0x7C);
    EXPECT_EQ(voice().own_send_a, 32767);
    EXPECT_EQ(control_reg_read(165), 0x7C);
    set_synth_sends(165, 0x00);
    EXPECT_EQ(voice().own_send_a, 0);
    // The level sits in bits 2 to 6, so 0xFF is stored as 0x7C, level 31, and the 0x03 written to
    // 167 below stores as 0.
    set_synth_sends(166, 0xFF);
    EXPECT_EQ(voice().own_send_b, 32767);
    EXPECT_EQ(control_reg_read(166), 0x7C);
    set_synth_sends(167, 0x03);
    EXPECT_EQ(voice().own_dry, 0);
    EXPECT_EQ(control_reg_read(167), 0x00);
}

TEST_F(synth_registers, engine_level_applies_its_shift)
{
    set_synth_level(2, 9119);
    // The first argument is a left shift: 2 multiplies the gain 9119 by 4, to 36476.
    EXPECT_EQ(engine().level_gain, 9119 * 4);
}

// User waveform loads: address registers through their images, the load on the
// group's last register.
class synth_user_waves : public synth_engine {
protected:
    static void point(uint32_t group, uint32_t address)
    {
        const uint32_t first = 41 + 3 * group;
        // The three registers hold address bits 21 to 15, 14 to 8 and 7 to 1. Bit 0 is dropped, so
        // only even addresses can be given: 0x10800 becomes 2, 8, 0.
        const uint8_t bytes[3] = {static_cast<uint8_t>((address >> 15) & 0x7F),
                                  static_cast<uint8_t>((address >> 8) & 0x7F),
                                  static_cast<uint8_t>((address >> 1) & 0x7F)};
        for (uint32_t i = 0; i < 3; ++i) {
            // The image goes first, because the load puts the address together from the register
            // images.
            voice_reg_write(first + i, bytes[i]);
            load_synth_user_wave(first + i, bytes[i]);
        }
    }
    static void fill(uint32_t address, uint8_t high, uint8_t low)
    {
        for (uint32_t i = 0; i < user_wave_bytes; i += 2) {
            sound_memory_write(address + i, high);
            sound_memory_write(address + i + 1, low);
        }
    }
    static bool slot_is(uint32_t slot, int16_t value)
    {
        const int16_t* w = engine().user_waves[slot];
        // Comparing every sample also catches a load that stops early or swaps the bytes of a
        // sample.
        return std::all_of(w, w + user_wave_samples, [value](int16_t s) { return s == value; });
    }
};

TEST_F(synth_user_waves, start_silent)
{
    for (uint32_t slot = 0; slot < 3; ++slot)
        EXPECT_TRUE(slot_is(slot, 0)) << slot;
}

TEST_F(synth_user_waves, load_big_endian_signed_samples_into_their_slot)
{
    // The byte values tell the orders apart: read low byte first, 0x80 0x00 would be 128 and 0x7F
    // 0xFF would be -129.
    fill(0x10000, 0x80, 0x00);
    fill(0x10800, 0x7F, 0xFF);
    point(0, 0x10000);
    point(2, 0x10800);
    EXPECT_TRUE(slot_is(0, -32768));
    EXPECT_TRUE(slot_is(1, 0));
    EXPECT_TRUE(slot_is(2, 32767));
}

TEST_F(synth_user_waves, only_addresses_wholly_in_ram_load)
{
    fill(0x137FE, 0x12, 0x34);   // the last 2048 bytes but two of RAM and on
    point(1, 0x137FE);
    EXPECT_TRUE(slot_is(1, 0x1234)) << "the highest address loads";
    // This overwrites memory the slot was loaded from. The slot keeps 0x1234, so a load copies the
    // samples and a refused load leaves the old copy in place.
    fill(0x13800, 0x55, 0x55);
    point(1, 0x13800);
    EXPECT_TRUE(slot_is(1, 0x1234)) << "past it nothing loads";
    point(1, 0x0F000);
    EXPECT_TRUE(slot_is(1, 0x1234)) << "nor from the built-in area";
}

TEST_F(synth_user_waves, only_the_last_register_of_a_group_loads)
{
    fill(0x10000, 0x01, 0x00);
    // All three images are set before the first load call, so the address 2 << 15 = 0x10000 is
    // complete from the start and only the register number decides whether a load happens.
    voice_reg_write(41, 0x02);
    voice_reg_write(42, 0x00);
    voice_reg_write(43, 0x00);
    load_synth_user_wave(41, 0x02);
    load_synth_user_wave(42, 0x00);
    EXPECT_TRUE(slot_is(0, 0));
    load_synth_user_wave(43, 0x00);
    EXPECT_TRUE(slot_is(0, 0x100));
}

TEST(synth_create, needs_a_mix_table_and_clears_the_staging)
{
    EXPECT_EQ(create_synth(48000, nullptr), -1);
    EXPECT_EQ(synth_instance(), nullptr);
    mix_param_table table(48000);
    ASSERT_EQ(create_synth(48000, &table), 0);
    route_synth_regs(58, 0x11);
    ASSERT_EQ(create_synth(48000, &table), 0) << "a second create replaces the first";
    // Index 8 is register 58 counted from 50; the 0x11 staged in the first synth must not reach a
    // commit in the second.
    EXPECT_EQ(synth_instance()->staging[8], 0);
    free_synth();
    EXPECT_EQ(synth_instance(), nullptr);
    route_synth_regs(83, 0x11); // without a synth the decoders change nothing and do not crash
    // Freeing when no synth exists is allowed; the fixture's start() relies on it as well.
    free_synth();
}

} // namespace

// Wave tone headers decoded from sound memory, and the wave register decoding:
// field layout, address and span checks near the end of memory, register images
// and the rules of the key register.
#include <gtest/gtest.h>

#include <vector>

#include "chipsim/sample/wave_engine.h"
#include "chipsim/voice/mix_param_table.h"
#include "chipsim/voice/register_images.h"
#include "chipsim/voice/sound_memory.h"

namespace {

void store(uint32_t address, const std::vector<uint8_t>& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        sound_memory_write(address + static_cast<uint32_t>(i), bytes[i]);
    }
}

// A 16-bit tone header with the given start, loop and end.
std::vector<uint8_t> header(uint32_t start, uint32_t loop, uint32_t end, uint8_t format = 1)
{
    std::vector<uint8_t> h(39, 0);
    h[1] = format;
    h[8] = static_cast<uint8_t>(start >> 9);
    h[9] = static_cast<uint8_t>((start >> 1) & 0xFF);
    h[10] = static_cast<uint8_t>(loop >> 8);
    h[11] = static_cast<uint8_t>(loop);
    h[12] = static_cast<uint8_t>(end >> 8);
    h[13] = static_cast<uint8_t>(end);
    return h;
}

class wave_tone_decode : public ::testing::Test {
protected:
    void SetUp() override
    {
        sound_memory_init();
        control_regs_init();
    }
};

TEST_F(wave_tone_decode, unpacks_every_field)
{
    std::vector<uint8_t> h = header(0x10200, 0x1234, 0x97FF); // end bit 15 ignored
    h[0] = 0xAD;  // pan 21, octave 5
    h[1] = 0xFD;  // LFO 3, group only, pan mode, filter, noise, 16-bit
    h[2] = 0xAF;  // sustain rate high 10, ignore off, pitch env, release at SR, KSR
    h[3] = 0x5C;  // release high 5, decay high 12
    h[4] = 0x97;  // attack high 9, sustain level 7
    h[5] = 0xF6;  // total level 61, KSL 2
    h[6] = 0x57;  // tremolo add 2, tremolo on, vibrato scale 3, vibrato on
    h[7] = 0x0A;  // rate low bits: attack 1, decay 0, sustain 1, release 0
    h[10] |= 0x80; // bit 15 of loop ignored
    h[14] = 0xF3;
    h[15] = 0xBD;
    h[16] = 0xFF;
    h[17] = 0xF8;
    h[26] = 0x9F;
    h[27] = 0x1F;
    h[28] = 0x00;
    h[29] = 0x81;
    h[30] = 0x85;
    h[31] = 0x86;
    h[32] = 0x07;
    h[33] = 0x1F;
    h[34] = 0x7F;
    h[38] = 0x80;
    store(0x10000, h);
    wave_tone_params t;
    ASSERT_EQ(decode_wave_tone(3, 0x10000, &t), 1);
    EXPECT_EQ(t.pan, 21);
    EXPECT_EQ(t.ks_octave, 5);
    EXPECT_EQ(t.lfo_rate, 3);
    EXPECT_EQ(t.group_pan_only, 1);
    EXPECT_EQ(t.pan_mode, 1);
    EXPECT_EQ(t.filter_on, 1);
    EXPECT_EQ(t.noise, 1);
    EXPECT_EQ(t.format, 1);
    EXPECT_EQ(t.sr, 21);
    EXPECT_EQ(t.ignore_key_off, 1);
    EXPECT_EQ(t.peg_on, 1);
    EXPECT_EQ(t.release_at_sr, 1);
    EXPECT_EQ(t.ksr, 1);
    EXPECT_EQ(t.rr, 10);
    EXPECT_EQ(t.dr, 24);
    EXPECT_EQ(t.ar, 19);
    EXPECT_EQ(t.sl, 7);
    EXPECT_EQ(t.tl, 61);
    EXPECT_EQ(t.ksl, 2);
    EXPECT_EQ(t.trem_add, 2);
    EXPECT_EQ(t.trem_on, 1);
    EXPECT_EQ(t.vib_scale, 3);
    EXPECT_EQ(t.vib_on, 1);
    EXPECT_EQ(t.sample_address, 0x10200u);
    EXPECT_EQ(t.loop, 0x1234u);
    EXPECT_EQ(t.end, 0x17FFu);
    EXPECT_EQ(t.filter_params.resonance, 0x13);
    EXPECT_EQ(t.filter_params.lfo_depth, 5);
    EXPECT_EQ(t.filter_params.lfo_random, 1);
    EXPECT_EQ(t.filter_params.lfo_restart, 1);
    EXPECT_EQ(t.filter_params.lfo_rate, 5);
    EXPECT_EQ(t.filter_params.cutoff_level[0], 0x1FF8);
    // Bytes 26 to 29 of 0x9F, 0x1F, 0x00, 0x81.
    EXPECT_EQ(t.filter_params.no_release, 1);
    EXPECT_EQ(t.filter_params.hold_enabled, 0);
    EXPECT_EQ(t.filter_params.key_follow_1, 0);
    EXPECT_EQ(t.filter_params.key_follow_2, 1);
    EXPECT_EQ(t.filter_params.env_rate[0], 31);
    EXPECT_EQ(t.filter_params.env_rate[1], 31);
    EXPECT_EQ(t.filter_params.env_rate[2], 0);
    EXPECT_EQ(t.filter_params.env_rate[3], 1);
    EXPECT_EQ(t.peg_ignore_key_off, 1);
    EXPECT_EQ(t.peg_hold, 1);
    EXPECT_EQ(t.peg_rate[0], 5);
    EXPECT_EQ(t.peg_rate[1], 6);
    EXPECT_EQ(t.peg_rate[2], 7);
    EXPECT_EQ(t.peg_rate[3], 31);
    EXPECT_EQ(t.peg_level[0], 0x7F);
    EXPECT_EQ(t.peg_level[4], 0x80);
}

// The address and span checks: a header or its samples may not reach past
// 0x13FFF; a register set of 64 or more is refused.
TEST_F(wave_tone_decode, refuses_what_would_reach_past_the_end)
{
    struct Case {
        uint32_t start, loop, end;
        uint8_t format;
        int accepted;
    };
    const Case cases[] = {
        {0x13FFE, 0, 0, 1, 1},  // span 0
        {0x13FFE, 0, 1, 1, 0},  // 0x13FFE + 2 is past the end
        {0x13FFE, 1, 0, 1, 0},  // the loop counts too
        {0x13FFE, 0, 3, 0, 0},  // 3 ADPCM samples need 2 bytes
        {0x13FFE, 0, 2, 0, 1},  // 2 need one
        {0x13F00, 0, 0xFF, 3, 1},
        {0x13F00, 0, 0x100, 2, 0},
        {0x14000, 0, 0, 1, 0},  // start beyond the memory
    };
    for (const Case& c : cases) {
        store(0x10000, header(c.start, c.loop, c.end, c.format));
        wave_tone_params t;
        EXPECT_EQ(decode_wave_tone(0, 0x10000, &t), c.accepted) << std::hex << c.start << " " << c.end;
    }
    store(0x10000, header(0x10100, 0, 4));
    wave_tone_params t;
    EXPECT_EQ(decode_wave_tone(64, 0x10000, &t), 0);
    EXPECT_EQ(decode_wave_tone(0, 0x14000, &t), 0);
}

// A header within the last 38 bytes reads 0xFF beyond the memory (through the
// bounds-checked reader) instead of running off it.
TEST_F(wave_tone_decode, header_at_the_end_of_memory_reads_ff_beyond_it)
{
    std::vector<uint8_t> h = header(0x10100, 0, 4);
    h.resize(32);
    store(0x13FE0, h);
    wave_tone_params t;
    ASSERT_EQ(decode_wave_tone(0, 0x13FE0, &t), 1);
    EXPECT_EQ(t.peg_rate[2], 0x1F);
    EXPECT_EQ(t.peg_level[4], 0xFF);
    // At 0x13FFE even the start address reads 0xFF: refused.
    EXPECT_EQ(decode_wave_tone(0, 0x13FFE, &t), 0);
}

// With control register 2 bit 7 set, sets 32 and above read the filter bit as 0.
TEST_F(wave_tone_decode, filter_bit_of_upper_sets_reads_zero_in_extended_mode)
{
    std::vector<uint8_t> h = header(0x10100, 0, 4);
    h[1] |= 0x08;
    store(0x10000, h);
    control_reg_write(2, 0x80);
    wave_tone_params t;
    ASSERT_EQ(decode_wave_tone(40, 0x10000, &t), 1);
    EXPECT_EQ(t.filter_on, 0);
    ASSERT_EQ(decode_wave_tone(31, 0x10000, &t), 1);
    EXPECT_EQ(t.filter_on, 1);
}

class wave_registers : public ::testing::Test {
protected:
    void SetUp() override
    {
        sound_memory_init();
        control_regs_init();
        table = std::make_unique<mix_param_table>(48000);
        ASSERT_EQ(create_wave_engine(48000, table.get()), 0);
        store(0xA38A, {});
    }
    void TearDown() override { free_wave_engine(); }
    std::unique_ptr<mix_param_table> table;
};

TEST_F(wave_registers, tone_address_and_images)
{
    store(0x1238A, header(0x10100, 0, 4));
    write_wave_voice_reg(2, 1, 0x7E, 0);
    write_wave_voice_reg(2, 2, 0x23, 0);
    write_wave_voice_reg(2, 3, 0x45, 1); // during the chip reset: image only
    const wave_voice& v = wave_engine_instance()->voices[2];
    EXPECT_EQ(v.active, 0);
    EXPECT_EQ(wave_voice_regs(2)[0], 0x02);
    write_wave_voice_reg(2, 3, 0x45, 0); // (2 << 15) | (0x23 << 8) | (0x45 << 1) = 0x1238A
    EXPECT_EQ(v.active, 1);
    EXPECT_EQ(v.flags & wave_pending_tone, wave_pending_tone);
    EXPECT_EQ(v.wave_address, 0x10100u);
    write_wave_voice_reg(2, 6, 0x7F, 0);
    EXPECT_EQ(wave_voice_regs(2)[5], 0x7D);
    EXPECT_EQ(v.no_key_edge, 1u);
    write_wave_voice_reg(2, 7, 0x3F, 0);
    write_wave_voice_reg(2, 8, 0x7F, 0);
    EXPECT_EQ(v.block, 7u);
    EXPECT_EQ(v.fnum, 1023u);
    EXPECT_EQ(v.freq_word, 2047u << 8);
}

// Key bit, mute at once, reset request; two key-ons give one.
TEST_F(wave_registers, key_register)
{
    store(0x10000, header(0x10100, 0, 4));
    write_wave_voice_reg(0, 3, 0x00, 0);
    wave_voice& v = wave_engine_instance()->voices[0];
    v.flags = 0;
    write_wave_voice_reg(0, 10, 0x50, 0);
    EXPECT_EQ(v.flags, wave_pending_key_on | wave_pending_key_off);
    EXPECT_EQ(v.eg_reset_pending, 1);
    v.flags = 0;
    write_wave_voice_reg(0, 10, 0x60, 0);
    EXPECT_EQ(v.flags, 0u);
    EXPECT_EQ(v.mute, 1);
    write_wave_voice_reg(0, 10, 0x00, 0);
    EXPECT_EQ(v.flags, wave_pending_key_off);
    EXPECT_EQ(v.mute, 0);
}

// Sets 32 to 63 keep their images; their key writes reach the engine only in
// extended mode, and the engine ignores them there.
TEST_F(wave_registers, upper_sets_keep_images_only)
{
    write_wave_voice_reg(40, 10, 0x40, 0);
    EXPECT_EQ(wave_voice_regs(40)[9], 0x40);
    control_reg_write(2, 0x80);
    write_wave_voice_reg(40, 10, 0x00, 0);
    EXPECT_EQ(wave_voice_regs(40)[9], 0x00);
    for (const wave_voice& v : wave_engine_instance()->voices) {
        EXPECT_EQ(v.flags, 0u);
    }
}

TEST_F(wave_registers, engine_level_is_clamped)
{
    set_wave_level(3, 0x8000);
    EXPECT_EQ(wave_engine_instance()->out_shift, 3u);
    EXPECT_EQ(wave_engine_instance()->master, 0x7FFFu);
}

} // namespace

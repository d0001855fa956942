// Decoding of FM tone records, byte by byte.
#include <gtest/gtest.h>

#include <vector>

#include "chipsim/fm/fm_tone.h"
#include "chipsim/voice/sound_memory.h"

namespace {

// Decodes hand-made tone bytes and compares the resulting fields with values worked out from the
// bit layout. The operator and filter decoders take a pointer to bytes, so their tests need no
// sound memory. decode_fm_tone takes a set number and an address instead, so its tests call
// sound_memory_init first and then place a record with this helper. The two sample blocks serve
// both levels, and the filter block is also read as operator data to show where a record's parts
// begin.
void store(uint32_t address, const std::vector<uint8_t>& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        sound_memory_write(address + static_cast<uint32_t>(i), bytes[i]);
    }
}

// The low bits of the four rates sit together in byte 5, away from their high parts. The sustain
// rate takes 10 from the top of 0xA5 and a 1 from bit 1 of 0x0A, giving 2 x 10 + 1 = 21.
const uint8_t op_block[10] = {0xA5, 0x3C, 0x7E, 0xB6, 0x5B, 0x0A, 0x9B, 0x1D, 0x42, 0xC7};
const uint8_t filter_block[16] = {0xE9, 0xB5, 0xF2, 0x34, 0x1F, 0xFF, 0x00, 0x08,
                                  0x15, 0x55, 0x0A, 0xAA, 0x9F, 0x61, 0x83, 0xE4};

} // namespace

TEST(FmTone, OperatorBlockFields)
{
    fm_operator_params p;
    ASSERT_EQ(decode_fm_operator(&p, op_block), 1);
    EXPECT_EQ(p.sustain_rate, 21);
    EXPECT_EQ(p.ignore_key_off, 0);
    EXPECT_EQ(p.fixed_pitch, 1);
    EXPECT_EQ(p.hold_enabled, 0);
    EXPECT_EQ(p.key_scale_rate, 1);
    EXPECT_EQ(p.release_rate, 6);
    EXPECT_EQ(p.decay_rate, 24);
    EXPECT_EQ(p.attack_rate, 15);
    EXPECT_EQ(p.sustain_level, 14);
    EXPECT_EQ(p.total_level, 45);
    EXPECT_EQ(p.ksl, 2);
    EXPECT_EQ(p.am_depth, 2);
    EXPECT_EQ(p.am_enabled, 1);
    EXPECT_EQ(p.vibrato_depth, 1);
    EXPECT_EQ(p.vibrato_enabled, 1);
    EXPECT_EQ(p.waveform, 19);
    EXPECT_EQ(p.feedback, 3);
    EXPECT_EQ(p.fixed_block, 7);
    EXPECT_EQ(p.fixed_fnum, 0x142u);
    EXPECT_EQ(p.multiple, 12);
    EXPECT_EQ(p.detune, 7);
    EXPECT_EQ(decode_fm_operator(&p, nullptr), 0);
}

// A rate is twice its 4-bit high part plus a low bit, but a high part of 0 forces the rate to 0,
// so a rate of 1 cannot occur. In the second case the decay is 2 x 2 + 1 = 5 and the release 2 x 1
// + 1 = 3, while attack and sustain stay 0.
TEST(FmTone, RatesIgnoreTheLowBitWhenTheHighPartIsZero)
{
    struct rate_case {
        uint8_t b0, b1, b2, b5;
        int attack, decay, sustain, release, sustain_level;
    } const cases[] = {
        {0x00, 0x00, 0x0F, 0x08, 0, 0, 0, 0, 15}, // attack low bit alone: rate 0
        {0x00, 0x12, 0x00, 0x05, 0, 5, 0, 3, 0},
        {0xF0, 0xFF, 0xF0, 0x0F, 31, 31, 31, 31, 0},
        {0x10, 0x11, 0x10, 0x00, 2, 2, 2, 2, 0},
        {0x00, 0x00, 0x00, 0x0F, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        uint8_t b[10] = {c.b0, c.b1, c.b2, 0, 0, c.b5, 0, 0, 0, 0};
        fm_operator_params p;
        decode_fm_operator(&p, b);
        SCOPED_TRACE(testing::Message() << std::hex << int(c.b0) << " " << int(c.b1) << " "
                                        << int(c.b2) << " " << int(c.b5));
        EXPECT_EQ(p.attack_rate, c.attack);
        EXPECT_EQ(p.decay_rate, c.decay);
        EXPECT_EQ(p.sustain_rate, c.sustain);
        EXPECT_EQ(p.release_rate, c.release);
        EXPECT_EQ(p.sustain_level, c.sustain_level);
    }
}

TEST(FmTone, FilterBlockFields)
{
    voice_filter_params f;
    ASSERT_EQ(decode_fm_tone_tail(&f, filter_block), 1);
    EXPECT_EQ(f.resonance, 9);
    EXPECT_EQ(f.lfo_depth, 5);
    EXPECT_EQ(f.lfo_random, 1);
    EXPECT_EQ(f.lfo_restart, 0);
    EXPECT_EQ(f.lfo_rate, 5);
    // Cutoff levels are 13 bits wide, high byte first: the bytes 0xF2 0x34 lose their top three
    // bits and give 0x1234.
    const int32_t levels[5] = {0x1234, 0x1FFF, 0x0008, 0x1555, 0x0AAA};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.cutoff_level[i], levels[i]) << i;
    }
    EXPECT_EQ(f.no_release, 1);
    EXPECT_EQ(f.hold_enabled, 0);
    EXPECT_EQ(f.key_follow_1, 1);
    EXPECT_EQ(f.key_follow_2, 1);
    // Each rate is the low five bits of one of the last four bytes, so 0x61 gives 1.
    const uint8_t rates[4] = {31, 1, 3, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.env_rate[i], rates[i]) << i;
    }
    EXPECT_EQ(decode_fm_tone_tail(&f, nullptr), 0);
}

TEST(FmTone, RecordLengthAndFilterOffsetFollowTheAlgorithm)
{
    sound_memory_init();
    // Header, operator 1, operator 2, then a block that is the filter block for
    // algorithm 1 and operator 3 for algorithm 2.
    std::vector<uint8_t> rec = {0xAB, 0x79};
    rec.insert(rec.end(), op_block, op_block + 10);
    rec.insert(rec.end(), op_block, op_block + 10);
    rec.insert(rec.end(), filter_block, filter_block + 16);
    // These four bytes complete operator 4, whose first six come from the end of the filter block
    // above. The second filter block then starts at offset 42, after the header and four
    // operators, whereas algorithm 1 finds its own at offset 22.
    rec.insert(rec.end(), {0x07, 0x00, 0x00, 0x00}); // operator 4's feedback byte for algorithm 2
    rec.insert(rec.end(), filter_block, filter_block + 16);
    store(0x10100, rec);

    fm_tone_params t;
    ASSERT_EQ(decode_fm_tone(0, 0x10100, &t), 1);
    EXPECT_EQ(t.tone_pan, 21);
    EXPECT_EQ(t.octave_code, 3);
    EXPECT_EQ(t.lfo_rate, 1);
    EXPECT_EQ(t.group_pan_only, 1);
    EXPECT_EQ(t.pan_mode, 1);
    EXPECT_EQ(t.filter, 1);
    EXPECT_EQ(t.algorithm, 1);
    EXPECT_EQ(t.filter_params.cutoff_level[0], 0x1234);
    EXPECT_EQ(t.ops[0].feedback, 3);
    EXPECT_EQ(t.ops[1].feedback, 0); // only operators 1 and 3 feed back
    EXPECT_EQ(t.ops[2].total_level, 0);
    EXPECT_EQ(t.ops[3].waveform, 0);

    // Only the algorithm bits of the second header byte change, so the same stored bytes are now
    // split differently.
    sound_memory_write(0x10101, 0x7A); // algorithm 2
    ASSERT_EQ(decode_fm_tone(0, 0x10100, &t), 1);
    EXPECT_EQ(t.algorithm, 2);
    // Operator 3 is now the first ten bytes of the filter block: 0xE9 supplies 14 and 0xFF the low
    // bit, so 2 x 14 + 1 = 29.
    EXPECT_EQ(t.ops[2].sustain_rate, 29);
    EXPECT_EQ(t.ops[2].ignore_key_off, 1);
    EXPECT_EQ(t.ops[2].multiple, 5);
    EXPECT_EQ(t.ops[3].attack_rate, 18);
    EXPECT_EQ(t.ops[3].total_level, 24);
    EXPECT_EQ(t.ops[3].feedback, 0); // written as 7, forced off
    EXPECT_EQ(t.filter_params.cutoff_level[0], 0x1234);
    EXPECT_EQ(t.filter_params.resonance, 9);
}

TEST(FmTone, AddressesAboveSoundMemoryAndSetsAbove63AreRefused)
{
    sound_memory_init();
    fm_tone_params t;
    t.algorithm = 6;
    EXPECT_EQ(decode_fm_tone(0, 0x14000, &t), 0);
    EXPECT_EQ(decode_fm_tone(64, 0x10000, &t), 0);
    // This check has to come before the successful decodes below, which overwrite t.
    EXPECT_EQ(t.algorithm, 6); // untouched
    // Only the start address has to lie in sound memory: 0x13FFE leaves room for just the two
    // header bytes, and 63 is the highest set accepted.
    EXPECT_EQ(decode_fm_tone(63, 0x13FFE, &t), 1);
    EXPECT_EQ(decode_fm_tone(0, 0x00000, &t), 1); // the read-only area holds tones too
}

TEST(FmTone, ARecordRunningPastTheEndReadsOnesBeyondIt)
{
    sound_memory_init();
    // Header and operator 1 in the last 12 bytes of RAM; algorithm 2 asks for 58.
    store(0x13FF4, {0x80, 0x02, 0x10, 0x00, 0x20, 0x00, 0, 0, 0, 0, 0, 0x10});
    fm_tone_params t;
    ASSERT_EQ(decode_fm_tone(0, 0x13FF4, &t), 1);
    EXPECT_EQ(t.algorithm, 2);
    EXPECT_EQ(t.ops[0].attack_rate, 4);
    EXPECT_EQ(t.ops[0].sustain_rate, 2);
    EXPECT_EQ(t.ops[0].multiple, 1);
    // Everything beyond 0x13FFF is 0xFF.
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(t.ops[i].total_level, 63) << i;
        EXPECT_EQ(t.ops[i].attack_rate, 31) << i;
        EXPECT_EQ(t.ops[i].waveform, 31) << i;
    }
    EXPECT_EQ(t.ops[2].feedback, 7);
    // The byte read for operator 2 holds feedback 7 as well, but only operators 1 and 3 keep
    // theirs.
    EXPECT_EQ(t.ops[1].feedback, 0);
    EXPECT_EQ(t.filter_params.cutoff_level[4], 0x1FFF);
    EXPECT_EQ(t.filter_params.env_rate[3], 31);
}

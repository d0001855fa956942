/*
 * Checks the byte images behind the voice and control registers and the small per-voice, per-group
 * and per-stream records beside them. One table describes the record kinds, and two tests walk it
 * for range checks and separate storage. The other tests use the image read and write calls and
 * the reset calls directly. All of this storage is global and outlives a test, so a test that
 * checks bytes first writes or clears them.
 */
#include "chipsim/voice/register_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using record_accessor = uint8_t* (*)(uint32_t);

struct RecordKind {
    const char* name;
    record_accessor accessor;
    uint32_t count;
    uint32_t size;
};

const RecordKind record_kinds[] = {
    {"fm", fm_voice_regs, 64, 10},
    {"wave", wave_voice_regs, 64, 10},
    {"fifo_stream", fifo_stream_regs, 4, 20},
    {"mix_voice", mix_voice_regs, 64, 12},
    {"mix_group", mix_group_regs, 16, 7},
    {"stream_readback", stream_readback_regs, 4, 5},
};

TEST(RegisterImages, RecordAccessorsAnswerNullOutOfRange)
{
    for (const RecordKind& k : record_kinds) {
        SCOPED_TRACE(k.name);
        EXPECT_NE(k.accessor(0), nullptr);
        EXPECT_NE(k.accessor(k.count - 1), nullptr);
        // The last valid index is count - 1; 0xFFFFFFFF is -1 as a signed number, so a signed
        // comparison would let it through.
        EXPECT_EQ(k.accessor(k.count), nullptr);
        EXPECT_EQ(k.accessor(0xFFFFFFFF), nullptr);
    }
}

TEST(RegisterImages, EveryRecordByteIsItsOwn)
{
    // Fill every byte of every record with a distinct tag, then read all back:
    // catches records that overlap or are shorter than their register range.
    uint32_t tag = 0;
    // Because 7 is odd, tag * 7 runs through all 256 byte values before it repeats, so bytes fewer
    // than 256 tags apart differ.
    for (const RecordKind& k : record_kinds)
        for (uint32_t i = 0; i < k.count; ++i)
            for (uint32_t b = 0; b < k.size; ++b)
                k.accessor(i)[b] = static_cast<uint8_t>(tag++ * 7);
    tag = 0;
    for (const RecordKind& k : record_kinds)
        for (uint32_t i = 0; i < k.count; ++i)
            for (uint32_t b = 0; b < k.size; ++b)
                ASSERT_EQ(k.accessor(i)[b], static_cast<uint8_t>(tag++ * 7)) << k.name << " " << i << " " << b;
}

TEST(RegisterImages, ImagesIgnoreRegistersBeyondTheirSize)
{
    control_regs_init();
    voice_reg_write(127, 0x11);
    voice_reg_write(128, 0x22);
    voice_reg_write(200, 0x33);
    EXPECT_EQ(voice_reg_read(127), 0x11);
    EXPECT_EQ(voice_reg_read(128), 0xFF);
    EXPECT_EQ(voice_reg_read(200), 0xFF);
    // If 128 were masked to seven bits, the write of 0x22 would have landed here.
    EXPECT_EQ(voice_reg_read(0), 0);

    control_reg_write(255, 0x44);
    control_reg_write(256, 0x55);
    EXPECT_EQ(control_reg_read(255), 0x44);
    EXPECT_EQ(control_reg_read(256), 0xFF);
    EXPECT_EQ(control_reg_read(0), 0);
}

TEST(RegisterImages, MixRecordResetsGiveTheirRegisterDefaults)
{
    // 0xEE is in neither default list, so each expected byte, zeros included, must have been
    // written by the reset.
    std::fill_n(mix_voice_regs(5), 12, 0xEE);
    std::fill_n(mix_group_regs(15), 7, 0xEE);
    mix_voice_regs_reset(5);
    mix_group_regs_reset(15);
    EXPECT_EQ(std::vector<uint8_t>(mix_voice_regs(5), mix_voice_regs(5) + 12),
              (std::vector<uint8_t>{0x60, 0x40, 0, 0, 0x08, 0, 0, 0, 0, 0, 0, 0x7C}));
    EXPECT_EQ(std::vector<uint8_t>(mix_group_regs(15), mix_group_regs(15) + 7),
              (std::vector<uint8_t>{0x60, 0x40, 0x08, 0, 0x08, 0, 0}));

    std::fill_n(mix_voice_regs(63), 12, 0xEE);
    mix_voice_regs_reset(64);  // out of range: nothing, not even voice 63
    mix_group_regs_reset(16);
    EXPECT_EQ(mix_voice_regs(63)[0], 0xEE);
}

TEST(RegisterImages, ClearRangeTouchesOnlyTheEffectRegisters)
{
    for (uint32_t r = 0; r < 256; ++r)
        control_reg_write(r, 0xA5);
    control_regs_clear_range();
    // Both ends count: 44 to 76 is 33 registers, with 43 and 77 left alone.
    for (uint32_t r = 0; r < 256; ++r)
        EXPECT_EQ(control_reg_read(r), (r >= 44 && r <= 76) ? 0 : 0xA5) << r;
}

TEST(RegisterImages, InitClearsBothImagesButNotTheRecords)
{
    for (uint32_t r = 0; r < 256; ++r)
        control_reg_write(r, 0x5A);
    for (uint32_t r = 0; r < 128; ++r)
        voice_reg_write(r, 0x5A);
    fm_voice_regs(7)[3] = 0x21;
    control_regs_init();
    for (uint32_t r = 0; r < 256; ++r)
        ASSERT_EQ(control_reg_read(r), 0) << r;
    for (uint32_t r = 0; r < 128; ++r)
        ASSERT_EQ(voice_reg_read(r), 0) << r;
    EXPECT_EQ(fm_voice_regs(7)[3], 0x21);
}

}  // namespace

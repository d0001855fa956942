/*
 * Checks an address space in which a read-only image lies below writable RAM, with nothing beyond
 * sound_memory_end. Reads, writes, pointers, spans, copies and 16-bit reads are tried at the
 * borders, because each must answer for itself when an address or length runs past the end. The
 * memory is global, so the fixture initialises it before each test and no test sees bytes left by
 * another. The last test looks at the image's content instead of the borders.
 */
#include "chipsim/voice/sound_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "chipsim/tables/sound_rom_image.h"

namespace {

class SoundMemory : public ::testing::Test {
protected:
    void SetUp() override { sound_memory_init(); }
};

TEST_F(SoundMemory, ReadOnlyAreaKeepsBuiltInBytesRamStoresWrites)
{
    const uint8_t built_in = sound_memory_read(0x0FFFF);
    // The XOR gives a value unlike the stored one, so a write that got through would show.
    sound_memory_write(0x0FFFF, static_cast<uint8_t>(built_in ^ 0x55));
    EXPECT_EQ(sound_memory_read(0x0FFFF), built_in);
    EXPECT_EQ(sound_memory_read(0x0FFFF), sound_rom_image[0xFFFF]);

    sound_memory_write(0x10000, 0x55);
    sound_memory_write(0x13FFF, 0xAA);
    EXPECT_EQ(sound_memory_read(0x10000), 0x55);
    EXPECT_EQ(sound_memory_read(0x13FFF), 0xAA);
}

TEST_F(SoundMemory, BeyondTheRamReadsFFAndWritesVanish)
{
    struct Case {
        uint32_t address;
        bool inside;
    };
    const Case cases[] = {{0x00000, true},  {0x13FFF, true},  {0x14000, false},
                          {0x1FFFF, false}, {0x20000, false}, {0xFFFFFFFF, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        sound_memory_write(c.address, 0x12);
        if (c.inside) {
            EXPECT_NE(sound_memory_ptr(c.address), nullptr);
            EXPECT_EQ(sound_memory_bytes_left(c.address), sound_memory_end - c.address);
        } else {
            EXPECT_EQ(sound_memory_read(c.address), 0xFF);
            EXPECT_EQ(sound_memory_ptr(c.address), nullptr);
            EXPECT_EQ(sound_memory_bytes_left(c.address), 0u);
        }
    }
    // Only the write to 0x13FFF landed; those beyond the end went nowhere.
    for (uint32_t a = sound_ram_base; a < sound_memory_end; ++a)
        ASSERT_EQ(sound_memory_read(a), a == 0x13FFF ? 0x12 : 0) << a;
}

TEST_F(SoundMemory, InitClearsRamAndRestoresImage)
{
    for (uint32_t a = sound_ram_base; a < sound_memory_end; a += 97)
        sound_memory_write(a, 0x5A);
    sound_memory_init();
    for (uint32_t a = sound_ram_base; a < sound_memory_end; ++a)
        ASSERT_EQ(sound_memory_read(a), 0) << a;
    for (uint32_t a = 0; a < sound_rom_size; ++a)
        ASSERT_EQ(sound_memory_read(a), sound_rom_image[a]) << a;
}

TEST_F(SoundMemory, RunsNearTheEndNeverLeaveTheArray)
{
    for (uint32_t i = 0; i < 4; ++i)
        sound_memory_write(0x13FFC + i, static_cast<uint8_t>(0xA0 + i));

    struct Case {
        uint32_t address;
        uint32_t length;
        bool fits;
    };
    // A span may cross from ROM into RAM at 0x10000, but one of length 0 at the end address is
    // still refused.
    const Case spans[] = {{0x13FFC, 4, true}, {0x13FFC, 5, false}, {0x13FFF, 1, true},
                          {0x14000, 0, false}, {0x0FFFE, 4, true},  {0x00000, 0xFFFFFFFF, false}};
    for (const Case& c : spans) {
        SCOPED_TRACE(c.address);
        const uint8_t* p = sound_memory_span(c.address, c.length);
        EXPECT_EQ(p != nullptr, c.fits);
        if (p != nullptr && c.length != 0) {
            EXPECT_EQ(p[0], sound_memory_read(c.address));
        }
    }

    // The zero fill shows that the copy writes 0xFF past the end and does not just stop after four
    // bytes.
    std::vector<uint8_t> copy(8, 0);
    sound_memory_copy(0x13FFC, copy.data(), 8);
    EXPECT_EQ(copy, (std::vector<uint8_t>{0xA0, 0xA1, 0xA2, 0xA3, 0xFF, 0xFF, 0xFF, 0xFF}));

    EXPECT_EQ(sound_memory_read_be16(0x13FFC), 0xA0A1);
    EXPECT_EQ(sound_memory_read_be16(0x13FFF), 0xA3FF);
    // Here address + 1 wraps to 0 in 32 bits, yet the low byte must still read as 0xFF and not
    // come from the image.
    EXPECT_EQ(sound_memory_read_be16(0xFFFFFFFF), 0xFFFF);
}

TEST_F(SoundMemory, BuiltInImageHoldsSixteenBitSamples)
{
    // The image begins with 16-bit big-endian samples: read pairwise, the data
    // must use the 16-bit range (not all high or all low bytes) and not be blank.
    int nonzero = 0;
    // Wider than a sample because the size of -32768 is 32768, which int16_t cannot hold.
    int32_t peak = 0;
    for (uint32_t a = 0; a < sound_rom_size; a += 2) {
        const auto s = static_cast<int16_t>(sound_memory_read_be16(a));
        nonzero += s != 0;
        peak = std::max<int32_t>(peak, s < 0 ? -s : s);
    }
    // There are sound_rom_size / 2 samples, so more than half must be nonzero.
    EXPECT_GT(nonzero, static_cast<int>(sound_rom_size / 4));
    EXPECT_GT(peak, 16384);
}

}  // namespace

/*
 * Writes small in-memory clips out as WAV images and compares the bytes, the returned length and
 * the refusals with fixed expectations. Clips come from MakeClip, get their samples by direct
 * writes into the channel buffers, and are handed back with FreeClip. Two tests also feed the
 * image to LoadWavImage, so the writer and the loader are held to the same layout.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tvk/clip/audio_loader.h"
#include "clip/clip_builders.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(WriteWavImage, StereoHeaderAndData)
{
    WaveClip clip = MakeClip(2, 16, 22050, 2);
    const int16_t left[] = {0x0102, -2};
    const int16_t right[] = {0x0304, 0x7FFF};
    std::memcpy(clip.channel0, left, 4);
    std::memcpy(clip.channel1, right, 4);
    // The 0xCC fill makes untouched bytes visible: if the writer left the 8 bytes after the
    // 52-byte image alone, they would fail the comparison with zero.
    Bytes out(60, 0xCC);
    // The result is the image length, not the buffer size: 44 header bytes plus 2 frames of 4
    // bytes.
    ASSERT_EQ(WriteWavImage(out.data(), uint32_t(out.size()), &clip), 52);
    const Bytes expected = {
        'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E',
        'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0,
        0x22, 0x56, 0, 0, 0x88, 0x58, 0x01, 0,  // 22050 Hz, 88200 bytes/s
        4, 0, 16, 0, 'd', 'a', 't', 'a', 8, 0, 0, 0,
        0x02, 0x01, 0x04, 0x03, 0xFE, 0xFF, 0xFF, 0x7F,
        0, 0, 0, 0, 0, 0, 0, 0,  // the rest of the destination is zeroed
    };
    EXPECT_EQ(out, expected);
    FreeClip(&clip);
}

// The clip's 8-bit samples are signed; WAV files store them unsigned.
TEST(WriteWavImage, EightBitSamplesAreStoredUnsigned)
{
    WaveClip clip = MakeClip(1, 8, 8000, 3);
    const int8_t samples[] = {0, 127, -128};
    std::memcpy(clip.channel0, samples, 3);
    Bytes out(47);
    ASSERT_EQ(WriteWavImage(out.data(), uint32_t(out.size()), &clip), 47);
    EXPECT_EQ(out[28], 0x40);  // byte rate 8000
    EXPECT_EQ(out[32], 1);     // block alignment
    EXPECT_EQ(out[34], 8);
    // Adding 128 maps signed to unsigned: 0 to 0x80, 127 to 0xFF and -128 to 0x00.
    EXPECT_EQ(Bytes(out.begin() + 44, out.end()), (Bytes{0x80, 0xFF, 0x00}));
    // Read back, the samples come out as 16-bit values of the same level.
    WaveClip back{};
    ASSERT_EQ(LoadWavImage(out.data(), uint32_t(out.size()), &back), 0);
    const int16_t* s = ClipSamples16(&back, 0);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[1], 127 * 256);
    EXPECT_EQ(s[2], -128 * 256);
    FreeClip(&back);
    FreeClip(&clip);
}

TEST(WriteWavImage, StereoRoundTrip)
{
    WaveClip clip = MakeClip(2, 16, 44100, 1000);
    for (int i = 0; i < 1000; ++i) {
        // Both ramps stay inside 16 bits: at i = 999 the left one reaches 32167 and the right one
        // -200.
        ClipSamples16(&clip, 0)[i] = int16_t(i * 65 - 32768);
        ClipSamples16(&clip, 1)[i] = int16_t(32767 - i * 33);
    }
    Bytes image(44 + 4000);
    ASSERT_EQ(WriteWavImage(image.data(), uint32_t(image.size()), &clip), 4044);
    WaveClip back{};
    ASSERT_EQ(LoadWavImage(image.data(), uint32_t(image.size()), &back), 0);
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.sampleRate, 44100u);
    ASSERT_EQ(back.bytesPerChannel, clip.bytesPerChannel);
    EXPECT_EQ(std::memcmp(back.channel0, clip.channel0, 2000), 0);
    EXPECT_EQ(std::memcmp(back.channel1, clip.channel1, 2000), 0);
    FreeClip(&back);
    FreeClip(&clip);
}

TEST(WriteWavImage, Refusals)
{
    WaveClip mono = MakeClip(1, 16, 8000, 4);
    Bytes out(100);
    EXPECT_EQ(WriteWavImage(nullptr, 100, &mono), -998);
    EXPECT_EQ(WriteWavImage(out.data(), 0, &mono), -998);
    EXPECT_EQ(WriteWavImage(out.data(), 100, nullptr), -998);
    EXPECT_EQ(WriteWavImage(out.data(), 51, &mono), -998);  // needs 52
    EXPECT_EQ(WriteWavImage(out.data(), 52, &mono), 52);
    // The copies made from mono share its channel buffer, so the one FreeClip at the end releases
    // it; freeing the copies too would release it twice.
    WaveClip noRight = mono;
    noRight.channels = 2;
    EXPECT_EQ(WriteWavImage(out.data(), 100, &noRight), -998);
    WaveClip odd = mono;
    odd.bitsPerSample = 12;
    EXPECT_EQ(WriteWavImage(out.data(), 100, &odd), -998);
    WaveClip empty{};
    EXPECT_EQ(WriteWavImage(out.data(), 100, &empty), -998);
    FreeClip(&mono);
}

}  // namespace

/*
 * Exercises the functions on WaveClip records: allocation, measuring, splitting interleaved input,
 * copying and release. The channel count and sample width are set before AllocClip, since the
 * buffer size depends on both. A refused allocation of zero frames and a failed copy must leave
 * the record as it was, and FreeClip also accepts a record that holds no samples.
 */
#include "tvk/clip/wave_clip.h"
#include "clip/clip_builders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

TEST(WaveClip, AllocZeroFramesFailsAndLeavesRecord)
{
    WaveClip clip{};
    clip.channels = 2;
    clip.bitsPerSample = 16;
    EXPECT_EQ(AllocClip(&clip, 0), 0);
    EXPECT_EQ(clip.channel0, nullptr);
    EXPECT_EQ(clip.bytesPerChannel, 0u);
    EXPECT_EQ(AllocClip(nullptr, 10), 0);
}

TEST(WaveClip, AllocRefusesSizesPastFourGigabytes)
{
    WaveClip clip{};
    clip.channels = 1;
    clip.bitsPerSample = 16;
    // 0x80000000 frames of 2 bytes make exactly 4294967296, which wraps to 0 in 32 bits, so the
    // size has to be checked before it is narrowed.
    EXPECT_EQ(AllocClip(&clip, 0x80000000u), 0);
    FreeClip(&clip);
}

struct MeasureCase {
    uint8_t channels;
    uint8_t bits;
    uint32_t rate;
    uint32_t frames;
    // Whole milliseconds, rounded down: 959 frames at 48000 Hz last 19.98 ms and give 19.
    int durationMs;
    // Two mono samples share a byte and an odd one is rounded up, so 5 frames take 3 bytes; a
    // stereo frame fills one byte, so 5 take 5.
    int adpcmBytes;
};

TEST(WaveClip, Measurements)
{
    const MeasureCase cases[] = {
        {1, 16, 48000, 5, 0, 3},    {2, 16, 48000, 5, 0, 5},
        {1, 16, 48000, 959, 19, 480}, {1, 16, 48000, 960, 20, 480},
        {2, 8, 8000, 8000, 1000, 8000},
    };
    for (const auto& c : cases) {
        WaveClip clip = MakeClip(c.channels, c.bits, c.rate, c.frames);
        EXPECT_EQ(ClipDurationMs(&clip), c.durationMs) << c.frames;
        EXPECT_EQ(ClipAdpcmBytes(&clip), c.adpcmBytes) << c.frames;
        EXPECT_EQ(ClipFrameCount(&clip), int(c.frames));
        FreeClip(&clip);
    }
    WaveClip empty{};
    EXPECT_EQ(ClipDurationMs(&empty), 0);
    EXPECT_EQ(ClipAdpcmBytes(&empty), -1);
    EXPECT_EQ(ClipFrameCount(&empty), -1);
    EXPECT_EQ(ClipFrameCount(nullptr), -1);
}

// Measures of records too long to state in an int: nothing overflows, the
// duration saturates and the counts report that they cannot be given.
TEST(WaveClip, MeasurementsOfHugeRecords)
{
    WaveClip huge{};
    huge.channels = 2;
    huge.bitsPerSample = 8;
    huge.sampleRate = 1;
    huge.bytesPerChannel = 0xFFFFFFFFu;   // only the fields are read
    // 4294967295 frames at 1 Hz last about 4.29e12 ms, far past the int limit.
    EXPECT_EQ(ClipDurationMs(&huge), std::numeric_limits<int>::max());
    EXPECT_EQ(ClipFrameCount(&huge), -1);
    EXPECT_EQ(ClipAdpcmBytes(&huge), -1);
}

TEST(WaveClip, DeinterleaveSplitsFrames)
{
    WaveClip clip = MakeClip(2, 16, 44100, 2);
    const int16_t data[] = {1, -1, 2, -2};
    DeinterleaveClip(data, sizeof data, &clip);
    EXPECT_EQ(clip.bytesPerChannel, 4u);
    EXPECT_EQ(ClipSamples16(&clip, 0)[0], 1);
    EXPECT_EQ(ClipSamples16(&clip, 0)[1], 2);
    EXPECT_EQ(ClipSamples16(&clip, 1)[0], -1);
    EXPECT_EQ(ClipSamples16(&clip, 1)[1], -2);
    FreeClip(&clip);
}

TEST(WaveClip, DeinterleaveOddSampleCountKeepsWholeFramesOnly)
{
    WaveClip clip = MakeClip(2, 8, 8000, 2);
    const uint8_t data[] = {10, 20, 30};
    DeinterleaveClip(data, sizeof data, &clip);
    // Three bytes hold one full stereo frame, so the length drops from the allocated 2 bytes per
    // channel to 1 and the 30 is discarded.
    EXPECT_EQ(clip.bytesPerChannel, 1u);
    EXPECT_EQ(clip.channel0[0], 10);
    EXPECT_EQ(clip.channel1[0], 20);
    EXPECT_EQ(clip.channel0[1], 0);  // zeroed, not read from past the input
    FreeClip(&clip);
}

TEST(WaveClip, CopyIsIndependent)
{
    for (uint8_t bits : {8, 16}) {
        WaveClip source = MakeClip(2, bits, 22050, 100);
        source.channel0[3] = 7;
        source.channel1[5] = 9;
        WaveClip copy{};
        ASSERT_EQ(CopyClip(&source, &copy), 0);
        EXPECT_EQ(copy.bytesPerChannel, source.bytesPerChannel);
        EXPECT_EQ(copy.sampleRate, 22050u);
        EXPECT_EQ(copy.channel1[5], 9);
        // Written after the copy: a shared buffer would carry this 1 back into the source.
        copy.channel0[3] = 1;
        EXPECT_EQ(source.channel0[3], 7);
        FreeClip(&copy);
        FreeClip(&source);
    }
}

TEST(WaveClip, FailedCopyKeepsDestination)
{
    WaveClip dest = MakeClip(1, 16, 8000, 10);
    dest.channel0[0] = 42;
    WaveClip bad{};
    bad.bitsPerSample = 12;
    // The source has to be rejected before the destination's buffer is released, or the 42 checked
    // below would be lost.
    EXPECT_EQ(CopyClip(&bad, &dest), -998);
    WaveClip empty{};
    empty.bitsPerSample = 16;
    EXPECT_EQ(CopyClip(&empty, &dest), -998);
    EXPECT_EQ(dest.channel0[0], 42);
    EXPECT_EQ(dest.bytesPerChannel, 20u);
    FreeClip(&dest);
}

TEST(WaveClip, CopyOntoItselfKeepsSamples)
{
    WaveClip clip = MakeClip(1, 16, 8000, 4);
    ClipSamples16(&clip, 0)[2] = -5;
    // Releasing the destination first would free the very samples about to be read.
    ASSERT_EQ(CopyClip(&clip, &clip), 0);
    EXPECT_EQ(ClipSamples16(&clip, 0)[2], -5);
    FreeClip(&clip);
}

TEST(WaveClip, FreeEmptyAndNull)
{
    WaveClip clip{};
    EXPECT_EQ(FreeClip(&clip), 0);
    EXPECT_EQ(clip.channels, 0);
    EXPECT_EQ(FreeClip(nullptr), -998);
}

TEST(WaveClip, PutU32LE)
{
    uint8_t b[4];
    PutU32LE(b, 0x11223344u);
    EXPECT_EQ(b[0], 0x44);
    EXPECT_EQ(b[3], 0x11);
}

}  // namespace

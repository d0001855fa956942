/*
 * Runs whole clips through ResampleClip and checks both outcomes: a destination replaced by the
 * converted clip, or one left as it was. The destination is an input too, since its sample rate
 * names the rate wanted and its channels and width must match the source. MakeClip fills sources
 * with repeatable noise, and Target keeps a snapshot of the destination to compare after a
 * refusal.
 */
#include <gtest/gtest.h>

#include <vector>

#include "clip/resample_streams.h"
#include "tvk/clip/resample_clip.h"

namespace {

// Channel c takes its own slice of the noise, so the two sides differ and a swap would be noticed.
// The noise covers two channels, the most this helper can fill. Only 16-bit clips get noise. The
// caller frees the clip.
WaveClip MakeClip(int channels, int bits, uint32_t rate, uint32_t frames, uint32_t seed = 1)
{
    WaveClip clip{};
    clip.channels = uint8_t(channels);
    clip.bitsPerSample = uint8_t(bits);
    clip.sampleRate = rate;
    EXPECT_EQ(AllocClip(&clip, frames), 1);
    const auto noise = Noise(size_t(frames) * 2, seed);
    if (bits == 16)
        for (int c = 0; c < channels; ++c)
            std::copy(noise.begin() + c * ptrdiff_t(frames), noise.begin() + (c + 1) * ptrdiff_t(frames),
                      ClipSamples16(&clip, c));
    return clip;
}

// A destination whose contents must survive a refused conversion.
struct Target {
    WaveClip clip;
    std::vector<uint8_t> before;
    // The seed differs from that of the sources, so destination samples cannot pass for converted
    // ones. The snapshot covers channel 0.
    Target(int channels, int bits, uint32_t rate) : clip(MakeClip(channels, bits, rate, 500, 9))
    {
        before.assign(clip.channel0, clip.channel0 + clip.bytesPerChannel);
    }
    ~Target() { FreeClip(&clip); }
    // The size is compared first, which keeps std::equal from reading past a clip that became
    // shorter.
    bool Unchanged() const
    {
        return clip.bytesPerChannel == before.size() &&
               std::equal(before.begin(), before.end(), clip.channel0);
    }
};

TEST(ResampleClip, ReplacesTheDestinationWithTheConvertedClip)
{
    struct Case { int channels; uint32_t from, to, frames, outFrames; };
    // The output length is frames * to / from, rounded up: 44101 * 22050 / 44100 = 22050.5 gives
    // 22051, and 1000 * 48000 / 11025 = 4353.7 gives 4354.
    const Case cases[] = {{1, 44100, 22050, 44101, 22051}, {2, 48000, 44100, 4800, 4410}, {2, 8000, 8000, 960, 960},
                          {1, 11025, 48000, 1000, 4354}};
    for (const auto& c : cases) {
        WaveClip source = MakeClip(c.channels, 16, c.from, c.frames);
        const std::vector<uint8_t> sourceBytes(source.channel0, source.channel0 + source.bytesPerChannel);
        Target dest(c.channels, 16, c.to);
        // Success returns a byte count taken from the source, not from the output: its 16-bit
        // samples plus 44. For 4800 stereo frames that is 2 * 4800 * 2 + 44 = 19244.
        EXPECT_EQ(ResampleClip(&source, &dest.clip), int(c.channels * c.frames * 2 + 44));
        EXPECT_EQ(ClipFrameCount(&dest.clip), int(c.outFrames)) << c.from << "->" << c.to;
        EXPECT_EQ(dest.clip.channels, c.channels);
        EXPECT_EQ(dest.clip.bitsPerSample, 16);
        EXPECT_EQ(dest.clip.sampleRate, c.to);
        EXPECT_EQ(dest.clip.channel1 != nullptr, c.channels == 2);
        EXPECT_TRUE(std::equal(sourceBytes.begin(), sourceBytes.end(), source.channel0));  // source untouched
        if (c.from == c.to) {
            // Same rate: the identity, channel by channel.
            for (int ch = 0; ch < c.channels; ++ch)
                for (uint32_t i = 0; i < c.frames; ++i) {
                    const int16_t s = ClipSamples16(&source, ch)[i];
                    // Output is clipped symmetrically, so -32768 comes back as -32767 even when no
                    // rate change is asked for.
                    ASSERT_EQ(ClipSamples16(&dest.clip, ch)[i], s == -32768 ? -32767 : s) << ch << " " << i;
                }
        }
        FreeClip(&source);
    }
}

TEST(ResampleClip, RefusedConversionsLeaveTheDestination)
{
    struct Case { int srcChannels, srcBits, dstChannels, dstBits; uint32_t rate; int result; };
    const Case cases[] = {
        {1, 16, 2, 16, 22050, -998},  // channel counts differ
        {2, 16, 1, 16, 22050, -998},
        {1, 16, 1, 8, 22050, -998},   // widths differ
        {1, 8, 1, 8, 22050, -998},    // only 16-bit clips are converted
        {1, 16, 1, 16, 0, -998},      // a rate the filter refuses
        {2, 16, 2, 16, 1000001, -998},
        {2, 16, 2, 16, 0x80000000u, -998},
    };
    for (const auto& c : cases) {
        WaveClip source = MakeClip(c.srcChannels, c.srcBits, 44100, 1000);
        Target dest(c.dstChannels, c.dstBits, c.rate);
        EXPECT_EQ(ResampleClip(&source, &dest.clip), c.result) << c.srcChannels << c.dstChannels << " " << c.rate;
        EXPECT_TRUE(dest.Unchanged());
        // The requested rate stays in the destination even when it is the very value that was
        // refused.
        EXPECT_EQ(dest.clip.sampleRate, c.rate);
        FreeClip(&source);
    }
    // Channels and width are filled in so that they agree with the destination; the missing
    // samples are then what stops the conversion, with a code of its own.
    WaveClip empty{};
    empty.channels = 1;
    empty.bitsPerSample = 16;
    Target dest(1, 16, 8000);
    EXPECT_EQ(ResampleClip(&empty, &dest.clip), -1000);  // nothing to write as an image
    EXPECT_TRUE(dest.Unchanged());
    EXPECT_EQ(ResampleClip(nullptr, &dest.clip), -998);
    EXPECT_EQ(ResampleClip(&dest.clip, nullptr), -998);
}

}  // namespace

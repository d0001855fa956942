// How much memory a whole-clip resample takes beyond its source: the result,
// plus buffers of the conversion that do not grow with the clip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "memory/alloc_hooks.h"
#include "tvk/clip/resample_clip.h"

namespace {

struct ResampleCase {
    int channels;
    uint32_t from, to;
    uint32_t seconds;
};

class ResamplePeakMemory : public testing::TestWithParam<ResampleCase> {};

TEST_P(ResamplePeakMemory, StaysNearTheResult)
{
    const ResampleCase& c = GetParam();
    WaveClip source{};
    source.channels = uint8_t(c.channels);
    source.bitsPerSample = 16;
    source.sampleRate = c.from;
    const uint32_t frames = c.from * c.seconds;
    ASSERT_EQ(AllocClip(&source, frames), 1);
    for (int ch = 0; ch < c.channels; ++ch)
        for (uint32_t i = 0; i < frames; ++i)
            ClipSamples16(&source, ch)[i] = int16_t(8000 * std::sin(0.01 * i * (ch + 1)));
    WaveClip result{};
    result.channels = source.channels;
    result.bitsPerSample = 16;
    result.sampleRate = c.to;

    allochooks::StartAccounting();
    const int rc = ResampleClip(&source, &result);
    const int64_t peak = allochooks::StopAccounting();
    ASSERT_GT(rc, 0);
    const int64_t sourceBytes = int64_t(source.bytesPerChannel) * c.channels;
    const int64_t resultBytes = int64_t(result.bytesPerChannel) * c.channels;
    std::printf("%d ch %u -> %u Hz, %u s: source %.1f MB, result %.1f MB, peak beyond the source %.1f MB\n",
                c.channels, c.from, c.to, c.seconds, sourceBytes / 1e6, resultBytes / 1e6, peak / 1e6);
    RecordProperty("peak_bytes", std::to_string(peak));
    // Nothing of the source's size is copied; what is not the result is the
    // filter and a block of frames, a few MB at most for any clip.
    EXPECT_LT(peak, resultBytes + (4 << 20));
    FreeClip(&result);
    FreeClip(&source);
}

INSTANTIATE_TEST_SUITE_P(Clips, ResamplePeakMemory,
                         testing::Values(ResampleCase{2, 44100, 22050, 60}, ResampleCase{1, 48000, 44100, 60},
                                         ResampleCase{2, 22050, 48000, 30}),
                         [](const testing::TestParamInfo<ResampleCase>& info) {
                             return std::to_string(info.param.channels) + "ch_" + std::to_string(info.param.from) +
                                    "_to_" + std::to_string(info.param.to);
                         });

}  // namespace

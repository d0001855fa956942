// Damaged images must be refused cleanly: never a crash, a read outside the
// image or an allocation the image cannot justify (the sanitizer build checks
// the first two; the images are exactly as long as their vectors).
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "clip/audio_image_builder.h"
#include "tvk/clip/audio_loader.h"

namespace {

using testimg::Bytes;

const std::set<int> kLoaderResults = {0, -989, -990, -991, -992, -993, -1000};

Bytes StereoWav()
{
    testimg::WavLayout s;
    s.channels = 2;
    s.fmtExtra = {0, 0, 1};
    for (int i = 0; i < 24; ++i)
        s.data.push_back(uint8_t(i * 37));
    s.trailer = {'L', 'I', 'S', 'T'};
    return testimg::MakeWav(s);
}

Bytes StereoAiff()
{
    testimg::AiffLayout s;
    s.channels = 2;
    s.frames = 6;
    s.offset = 2;
    s.leadingChunk = testimg::ByteWriter(true).Chunk("COMT", {1, 2, 3}).bytes();
    for (int i = 0; i < 24; ++i)
        s.data.push_back(uint8_t(i * 37));
    return testimg::MakeAiff(s);
}

int Load(int kind, const Bytes& image, WaveClip* clip)
{
    const int r = LoadAudioImage(kind, image.data(), uint32_t(image.size()), clip);
    EXPECT_TRUE(kLoaderResults.count(r)) << r;
    if (r == 0) {
        // What loads never holds more than the samples the image carries.
        EXPECT_LE(uint64_t(clip->bytesPerChannel) * clip->channels, 2 * image.size());
        EXPECT_EQ(clip->bitsPerSample, 16);
    }
    FreeClip(clip);
    return r;
}

TEST(MalformedImages, EveryTruncationIsRefused)
{
    const std::pair<int, Bytes> images[] = {{kAudioKindWav, StereoWav()}, {kAudioKindAiff, StereoAiff()}};
    for (const auto& [kind, full] : images) {
        WaveClip clip{};
        ASSERT_EQ(Load(kind, full, &clip), 0);
        for (size_t n = 1; n < full.size(); ++n) {
            const Bytes cut(full.begin(), full.begin() + long(n));
            const int r = Load(kind, cut, &clip);
            // A cut WAV no longer holds its RIFF chunk (the 4 bytes after it
            // may go); a cut AIFF no longer holds all its samples.
            if (kind == kAudioKindWav)
                EXPECT_EQ(r, n < full.size() - 4 ? -993 : 0) << n;
            else
                EXPECT_EQ(r, -993) << n;
        }
    }
}

// Every byte of the header set to each of a few telling values: whatever the
// outcome, it is one of the loader's results and nothing is touched outside
// the image.
TEST(MalformedImages, CorruptedHeaderBytes)
{
    const std::pair<int, Bytes> images[] = {{kAudioKindWav, StereoWav()}, {kAudioKindAiff, StereoAiff()}};
    for (const auto& [kind, full] : images) {
        for (size_t i = 0; i < full.size() - 24; ++i) {
            for (uint8_t v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
                Bytes bad = full;
                bad[i] = v;
                WaveClip clip{};
                Load(kind, bad, &clip);
            }
        }
    }
}

}  // namespace

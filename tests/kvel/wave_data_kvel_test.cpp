// The audio model's file build and size estimate: each target's limits and
// errors, the estimate against the built length, the capacity, and the wave
// data coded from a fresh stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "kvel/kvel_test_util.h"
#include "tvk/clip/wave_data.h"

namespace {

// A model whose clip the tests set directly.
class KvelModel : public CWaveData {
public:
    // Replaces the clip with noise; the same seed gives the same samples. The ASSERT only leaves
    // this function, so a caller runs on after a failed allocation.
    void SetClip(uint8_t channels, uint32_t rate, uint32_t frames, unsigned seed = 1, uint8_t bits = 16)
    {
        FreeClip(&m_clip);
        m_clip.channels = channels;
        m_clip.bitsPerSample = bits;
        m_clip.sampleRate = rate;
        ASSERT_EQ(AllocClip(&m_clip, frames), 1);
        // Noise from a linear congruential generator: cheap enough for long clips.
        uint32_t state = seed;
        // The state runs on from channel 0 into channel 1, so the two channels get different
        // noise.
        for (int c = 0; c < channels; ++c) {
            uint8_t* bytes = c == 0 ? m_clip.channel0 : m_clip.channel1;
            for (uint32_t i = 0; i < m_clip.bytesPerChannel; ++i) {
                state = state * 1664525u + 1013904223u;
                // The top byte is used because the low bits of such a generator modulo 2^32 repeat
                // after short periods.
                bytes[i] = uint8_t(state >> 24);
            }
        }
    }
    const WaveClip& Clip() const { return m_clip; }
    AdpcmStreamState& Stream() { return m_stream; }
};

// Positive, so it cannot be mistaken for one of the error codes in the table, which are negative.
constexpr int kBuilds = 1;   // the case builds a file

struct LimitCase {
    const char* name;
    int target;
    uint8_t channels;
    uint32_t rate;
    uint32_t frames;
    int result;
};

class KvelTargetLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(KvelTargetLimits, EstimateAndBuildAgree)
{
    const LimitCase& c = GetParam();
    KvelModel model;
    model.SetClip(c.channels, c.rate, c.frames);
    const int size = model.ComputeKvelFileSize(c.target);
    // A refused case still gets a real 16-byte destination, so its error cannot come from a null
    // pointer. The 0xCC fill shows whether the build wrote anything before refusing.
    std::vector<uint8_t> file(size > 0 ? size_t(size) : 16, 0xCC);
    const int built = model.BuildKvelFile(c.target, file.data(), uint32_t(file.size()));
    if (c.result != kBuilds) {
        EXPECT_EQ(size, c.result);
        EXPECT_EQ(built, c.result);
        EXPECT_TRUE(std::all_of(file.begin(), file.end(), [](uint8_t b) { return b == 0xCC; }));
        return;
    }
    ASSERT_GT(size, 0);
    EXPECT_EQ(built, size);
    EXPECT_EQ(kveltest::VerifyFile(file, c.target), "");
}

// The codes are -998 for the target, -990 for the channels, -992 for the rate and -988 for the
// length. Target 0 builds at 4000 and 8000 but refuses 6000 between them, so its rates are a list
// and not a range. For the other targets the upper rate depends on the channel count: target 2
// takes 24000 in mono but 12000 in stereo. Fractions of a millisecond count: 528321 frames at 8000
// Hz last 66040.125 ms and are too long, as are 8388605 at 4000 Hz with 2097151.25 ms.
INSTANTIATE_TEST_SUITE_P(
    Targets, KvelTargetLimits,
    testing::Values(
        LimitCase{"vr1_longest_8k", 0, 1, 8000, 528320, kBuilds},           // exactly 66040 ms
        LimitCase{"vr1_one_frame_more", 0, 1, 8000, 528321, -988},
        LimitCase{"vr1_4k", 0, 1, 4000, 400, kBuilds},
        LimitCase{"vr1_11025", 0, 1, 11025, 1000, -992},
        LimitCase{"vr1_7999", 0, 1, 7999, 1000, -992},
        LimitCase{"vr1_6000", 0, 1, 6000, 1000, -992},
        LimitCase{"vr1_stereo", 0, 2, 8000, 1000, -990},
        LimitCase{"vr1_stereo_bad_rate", 0, 2, 11025, 1000, -990},   // channels are checked first
        LimitCase{"vr2_16k", 1, 1, 16000, 1600, kBuilds},
        LimitCase{"vr2_16001", 1, 1, 16001, 1600, -992},
        LimitCase{"vr2_3999", 1, 1, 3999, 1600, -992},
        LimitCase{"vr2_stereo", 1, 2, 8000, 1600, -990},
        LimitCase{"vr2_longest", 1, 1, 4000, 8388604, kBuilds},        // exactly 2097151 ms
        LimitCase{"vr2_too_long", 1, 1, 4000, 8388605, -988},
        LimitCase{"vr3_stereo_12k", 2, 2, 12000, 1200, kBuilds},
        LimitCase{"vr3_stereo_12001", 2, 2, 12001, 1200, -992},
        LimitCase{"vr3_mono_24k", 2, 1, 24000, 2400, kBuilds},
        LimitCase{"vr3_mono_24001", 2, 1, 24001, 2400, -992},
        LimitCase{"vr3_too_long", 2, 1, 4000, 8388605, -988},
        LimitCase{"vr4_mono_48k", 3, 1, 48000, 4801, kBuilds},
        LimitCase{"vr4_mono_48001", 3, 1, 48001, 4800, -992},
        LimitCase{"vr4_stereo_24k", 3, 2, 24000, 2401, kBuilds},
        LimitCase{"vr4_stereo_32k", 3, 2, 32000, 3200, -992},
        LimitCase{"vr4_stereo_too_long", 3, 2, 4000, 8388605, -988},
        LimitCase{"vr4_stereo_3999", 3, 2, 3999, 400, -992},
        LimitCase{"target_4", 4, 1, 8000, 800, -998},
        LimitCase{"target_negative", -1, 1, 8000, 800, -998}),
    [](const testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

TEST(KvelModelBuild, RefusesWhatCannotBeBuilt)
{
    KvelModel model;
    uint8_t buffer[64];
    EXPECT_EQ(model.ComputeKvelFileSize(1), -990) << "an empty model has no channels";
    // The model still has no clip, yet the answer is -998: the target is checked before the
    // channels.
    EXPECT_EQ(model.BuildKvelFile(4, buffer, sizeof buffer), -998);
    model.SetClip(1, 8000, 800);
    EXPECT_EQ(model.BuildKvelFile(1, nullptr, 100000), -998) << "null destination, valid target";
    EXPECT_EQ(model.BuildKvelFile(9, nullptr, 100000), -998);
    model.SetClip(1, 8000, 800, 1, 8);
    EXPECT_EQ(model.ComputeKvelFileSize(1), -998) << "only 16-bit clips are coded";
    // The buffer is too small for 800 coded frames as well, but the sample size decides, not the
    // -999 of a short buffer.
    EXPECT_EQ(model.BuildKvelFile(1, buffer, sizeof buffer), -998);
}

// The capacity must be compared with the full length before the first write; a build that stopped
// at the limit would leave a truncated file behind.
TEST(KvelModelBuild, CapacityOneByteShortWritesNothing)
{
    KvelModel model;
    model.SetClip(2, 11025, 3001);
    const int size = model.ComputeKvelFileSize(2);
    ASSERT_GT(size, 0);
    // One byte more than the file needs; it must still hold 0xCC after the build that fits.
    std::vector<uint8_t> file(size_t(size) + 1, 0xCC);
    EXPECT_EQ(model.BuildKvelFile(2, file.data(), uint32_t(size - 1)), -999);
    EXPECT_TRUE(std::all_of(file.begin(), file.end(), [](uint8_t b) { return b == 0xCC; }));
    EXPECT_EQ(model.BuildKvelFile(2, file.data(), uint32_t(size)), size);
    EXPECT_EQ(file[size_t(size)], 0xCC) << "nothing written past the file";
}

TEST(KvelModelBuild, WaveDataAreTheClipCodedFromAFreshStream)
{
    for (const int target : {0, 1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "target " << target);
        KvelModel model;
        const uint8_t channels = target >= 2 ? 2 : 1;
        // 4001 samples of 4 bits make 2000.5 bytes, so a mono clip does not end on a byte
        // boundary.
        model.SetClip(channels, 8000, 4001, 7);
        // A used stream state must not leak into the file.
        model.Stream().continuing = 1;
        model.Stream().predictor0 = 12345;
        model.Stream().step0 = 3000;

        std::vector<uint8_t> expected(size_t(ClipAdpcmBytes(&model.Clip())));
        AdpcmStreamState fresh{};
        fresh.bitsPerSample = 4;
        fresh.output = expected.data();
        fresh.outputSize = uint32_t(expected.size());
        ASSERT_EQ(EncodeClipAdpcm(&model.Clip(), &fresh), int(expected.size()));

        std::vector<uint8_t> file(size_t(model.ComputeKvelFileSize(target)));
        ASSERT_EQ(model.BuildKvelFile(target, file.data(), uint32_t(file.size())), int(file.size()));
        // The wave data end the file, just before the CRC.
        ASSERT_GT(file.size(), expected.size() + 2);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.end() - 2 - long(expected.size())));
        const size_t wave = kveltest::Find(file, target == 0 ? "Awa\x01" : "Mwa\x01");
        ASSERT_NE(wave, std::string::npos);
        // The size field leaves out the chunk's own 8-byte head. In the track layout it counts 3
        // more bytes, which stand before the wave data.
        EXPECT_EQ(kveltest::ReadU32(file, wave + 4), expected.size() + (target == 0 ? 0 : 3));

        // The build leaves the model's stream where the coding of the clip ended. Equal predictor
        // and step also show that 12345 and 3000 played no part.
        const AdpcmStreamState& s = model.Stream();
        EXPECT_EQ(s.continuing, 1);
        EXPECT_EQ(s.channels, channels);
        EXPECT_EQ(s.bitsPerSample, 4);
        EXPECT_EQ(s.sampleRate, 8000u);
        EXPECT_EQ(s.predictor0, fresh.predictor0);
        EXPECT_EQ(s.step0, fresh.step0);
        EXPECT_EQ(s.output, nullptr) << "no pointer into the released buffer is kept";
    }
}

TEST(KvelModelBuild, EstimateLeavesTheStreamStateAlone)
{
    KvelModel model;
    model.SetClip(1, 8000, 1000);
    // Filling the whole struct, padding included, gives memcmp defined bytes to compare. The copy
    // is made with memcpy because an assignment need not carry padding over.
    std::memset(&model.Stream(), 0x5A, sizeof(AdpcmStreamState));
    AdpcmStreamState before;
    std::memcpy(&before, &model.Stream(), sizeof before);
    EXPECT_GT(model.ComputeKvelFileSize(1), 0);
    EXPECT_EQ(std::memcmp(&before, &model.Stream(), sizeof before), 0);
}

TEST(KvelModelBuild, EstimateEqualsBuiltLengthForRandomClipsAndTexts)
{
    // The fixed seed repeats the same 40 rounds on each run, so a reported round can be
    // reproduced.
    std::mt19937 rng(9);
    const uint8_t codeTypes[] = {0, 1, 2, 0x23};
    for (int round = 0; round < 40; ++round) {
        KvelModel model;
        const int target = int(rng() % 4);
        const uint8_t channels = target >= 2 ? uint8_t(1 + rng() % 2) : 1;
        // The top rate of 12000 is within the limits of targets 1 to 3, stereo included. The
        // longest clip, 60000 frames at 4000 Hz, lasts 15 s, far below the 66.04 s of target 0.
        const uint32_t rate = target == 0 ? (rng() % 2 ? 4000 : 8000) : 4000 + rng() % 8001;
        model.SetClip(channels, rate, 1 + rng() % 60000, unsigned(round));
        ContentsInfoRecord record{};
        record.codeType = codeTypes[rng() % 4];
        record.copyStatus = uint8_t(rng());
        for (int k = 0; k < kContentsTextCount; ++k) {
            // About half of the texts stay empty and the rest have 0 to 256 bytes; the zeroed
            // record supplies the terminator.
            const int length = rng() % 2 ? 0 : int(rng() % 257);
            // Bytes run from 1 to 127 or from 1 to 255, the latter bringing in malformed UTF-8.
            // Zero is left out, as it would end the text early. A backslash in about one byte of
            // five makes the escaped tag longer than its text, which the estimate has to foresee.
            const unsigned top = rng() % 2 ? 127 : 255;
            for (int i = 0; i < length; ++i)
                record.text[k][i] = char(rng() % 5 == 0 ? '\\' : 1 + rng() % top);
        }
        ASSERT_EQ(model.SetContentsInfo(&record), 0);
        const int size = model.ComputeKvelFileSize(target);
        ASSERT_GT(size, 0) << "round " << round;
        std::vector<uint8_t> file(static_cast<size_t>(size));
        EXPECT_EQ(model.BuildKvelFile(target, file.data(), uint32_t(size)), size) << "round " << round;
        EXPECT_EQ(kveltest::VerifyFile(file, target), "") << "round " << round;
        // The second build starts with the stream state the first one left behind and must not
        // depend on it.
        std::vector<uint8_t> again(static_cast<size_t>(size));
        model.BuildKvelFile(target, again.data(), uint32_t(size));
        EXPECT_EQ(again, file) << "two builds give the same file";
    }
}

}  // namespace

/*
 * Drives CWaveData through loading, querying, editing, converting, streaming and file building,
 * with audio made in memory. Ramp supplies samples, WavImage and AiffImage wrap them in byte
 * images, and Model passes WAV images to Load and opens the protected clip for inspection. Coded
 * encodes samples in one pass and serves as the reference for FillStream. Refused loads, trims and
 * conversions are checked to leave the earlier clip in place. Steps within a test often build on
 * one another, as edits and streaming offsets act on the state the previous call left.
 */
#include "tvk/clip/wave_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v, bool big)
{
    if (big) {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
    } else {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    }
}
void Put32(Bytes& b, uint32_t v, bool big)
{
    // The halves have to be ordered as well as the bytes inside them: 0x11223344 goes out as 11 22
    // 33 44 big-endian and 44 33 22 11 little-endian.
    Put16(b, big ? v >> 16 : v & 0xFFFF, big);
    Put16(b, big ? v & 0xFFFF : v >> 16, big);
}
void PutTag(Bytes& b, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(tag[i]));
}

// 16-bit PCM WAV image of interleaved samples.
Bytes WavImage(int channels, uint32_t rate, const std::vector<int16_t>& samples)
{
    Bytes b;
    PutTag(b, "RIFF");
    // The RIFF size leaves out its own 8-byte tag and length: the 44-byte header less 8, plus 2
    // bytes per sample.
    Put32(b, uint32_t(36 + 2 * samples.size()), false);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16, false);
    Put16(b, 1, false);
    Put16(b, uint32_t(channels), false);
    Put32(b, rate, false);
    Put32(b, rate * uint32_t(channels) * 2, false);
    Put16(b, uint32_t(channels) * 2, false);
    Put16(b, 16, false);
    PutTag(b, "data");
    Put32(b, uint32_t(2 * samples.size()), false);
    for (int16_t s : samples)
        Put16(b, uint16_t(s), false);
    return b;
}

// 16-bit AIFF image of interleaved samples (integer rates only).
Bytes AiffImage(int channels, uint32_t rate, const std::vector<int16_t>& samples)
{
    Bytes b;
    PutTag(b, "FORM");
    // FORM counts the type tag (4), the COMM chunk with its header (8 + 18) and the SSND headers
    // (8 + 8), then the samples.
    Put32(b, uint32_t(4 + 26 + 16 + 2 * samples.size()), true);
    PutTag(b, "AIFF");
    PutTag(b, "COMM");
    Put32(b, 18, true);
    Put16(b, uint32_t(channels), true);
    Put32(b, uint32_t(samples.size() / size_t(channels)), true);
    Put16(b, 16, true);
    // The rate is stored as an 80-bit float. The loop finds its highest set bit, 12 for 8000,
    // which gives a biased exponent of 16395.
    int exponent = 0;
    while ((rate >> (exponent + 1)) != 0)
        ++exponent;
    Put16(b, uint32_t(16383 + exponent), true);
    // Shifting that bit up to bit 63 sets the explicit leading 1 of the format: 8000 becomes
    // 0xFA00000000000000.
    const uint64_t mantissa = uint64_t(rate) << (63 - exponent);
    Put32(b, uint32_t(mantissa >> 32), true);
    Put32(b, uint32_t(mantissa), true);
    PutTag(b, "SSND");
    Put32(b, uint32_t(8 + 2 * samples.size()), true);
    Put32(b, 0, true);
    Put32(b, 0, true);
    for (int16_t s : samples)
        Put16(b, uint16_t(s), true);
    return b;
}

// A sawtooth from -10000 to 10000: with step 37, i = 540 gives 9980 and i = 541 wraps to -9984. A
// shorter ramp is a prefix of a longer one with the same step, and different steps tell the two
// channels apart.
std::vector<int16_t> Ramp(size_t n, int step = 37)
{
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = int16_t(int(i) * step % 20001 - 10000);
    return v;
}

// The model with its protected members in reach.
class Model : public CWaveData {
public:
    const WaveClip& Clip() const { return m_clip; }
    const ContentsInfoRecord& Contents() const { return m_contents; }
    std::vector<int16_t> Channel(int c) const
    {
        const int16_t* s = ClipSamples16(&m_clip, c);
        return s ? std::vector<int16_t>(s, s + GetFrameCount()) : std::vector<int16_t>{};
    }
    // Returns void because ASSERT_EQ leaves the function with a plain return; a failed load ends
    // this helper, not the calling test.
    void LoadMono(uint32_t rate, const std::vector<int16_t>& samples)
    {
        const Bytes image = WavImage(1, rate, samples);
        ASSERT_EQ(Load(0, image.data(), uint32_t(image.size())), 0);
    }
    void LoadStereo(uint32_t rate, const std::vector<int16_t>& left, const std::vector<int16_t>& right)
    {
        std::vector<int16_t> frames;
        for (size_t i = 0; i < left.size(); ++i) {
            frames.push_back(left[i]);
            frames.push_back(right[i]);
        }
        const Bytes image = WavImage(2, rate, frames);
        ASSERT_EQ(Load(0, image.data(), uint32_t(image.size())), 0);
    }
};

// ADPCM of a whole mono or stereo clip from the initial state.
Bytes Coded(int channels, const std::vector<int16_t>& left, const std::vector<int16_t>& right = {})
{
    WaveClip clip{};
    clip.channels = uint8_t(channels);
    clip.bitsPerSample = 16;
    clip.sampleRate = 8000;
    EXPECT_EQ(AllocClip(&clip, uint32_t(left.size())), 1);
    std::memcpy(clip.channel0, left.data(), 2 * left.size());
    if (channels == 2)
        std::memcpy(clip.channel1, right.data(), 2 * right.size());
    Bytes out(size_t(ClipAdpcmBytes(&clip)));
    AdpcmStreamState state{};
    state.channels = uint8_t(channels);
    state.bitsPerSample = 4;
    state.output = out.data();
    state.outputSize = uint32_t(out.size());
    EXPECT_EQ(EncodeClipAdpcm(&clip, &state), int(out.size()));
    FreeClip(&clip);
    return out;
}

struct LoadCase {
    std::string name;
    int kind;
    Bytes image;
    int result;
};

TEST(WaveData, LoadKindsReachTheirReaders)
{
    const auto samples = Ramp(800);
    // The limit is 20 ms: at 48000 Hz 959 frames are refused and 960 accepted. The three-channel
    // image holds 300 frames, or 37.5 ms, so its length is not what gets it refused.
    const LoadCase cases[] = {
        {"WAV as kind 0", 0, WavImage(1, 8000, samples), 0},
        {"AIFF as kind 1", 1, AiffImage(1, 8000, samples), 0},
        {"AIFF as kind 0", 0, AiffImage(1, 8000, samples), -993},
        {"WAV as kind 1", 1, WavImage(1, 8000, samples), -993},
        {"kind 2", 2, WavImage(1, 8000, samples), -1000},
        {"kind -1", -1, WavImage(1, 8000, samples), -1000},
        {"19 ms", 0, WavImage(1, 48000, Ramp(959)), -989},
        {"WAV without frames", 0, WavImage(2, 8000, {}), -989},
        {"AIFF without frames", 1, AiffImage(1, 8000, {}), -989},
        {"20 ms", 0, WavImage(1, 48000, Ramp(960)), 0},
        {"3999 Hz", 0, WavImage(1, 3999, samples), -992},
        {"three channels", 0, WavImage(3, 8000, Ramp(900)), -990},
        {"not audio", 0, Bytes(100, 0x55), -993},
    };
    for (const auto& c : cases) {
        Model model;
        model.LoadStereo(11025, Ramp(300, 5), Ramp(300, 7));  // what a failure must leave
        EXPECT_EQ(model.Load(c.kind, c.image.data(), uint32_t(c.image.size())), c.result) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(model.GetChannels(), 1) << c.name;
            EXPECT_EQ(model.GetBitsPerSample(), 16) << c.name;
            EXPECT_EQ(model.Channel(0), Ramp(size_t(model.GetFrameCount()))) << c.name;
            // The samples above are compared with a ramp as long as the clip claims to be, so a
            // truncated or empty clip would pass without this minimum.
            EXPECT_GE(model.GetFrameCount(), 800) << c.name;
        } else {
            EXPECT_EQ(model.GetChannels(), 2) << c.name;
            EXPECT_EQ(model.GetSampleRate(), 11025) << c.name;
            EXPECT_EQ(model.Channel(1), Ramp(300, 7)) << c.name;
        }
    }
    Model model;
    EXPECT_EQ(model.Load(0, nullptr, 100), -998);
}

TEST(WaveData, LoadedSamplesAndQueries)
{
    Model model;
    model.LoadStereo(22050, Ramp(1000, 3), Ramp(1000, 11));
    EXPECT_EQ(model.GetChannels(), 2);
    EXPECT_EQ(model.GetSampleRate(), 22050);
    EXPECT_EQ(model.GetByteCount(), 2000);
    EXPECT_EQ(model.GetFrameCount(), 1000);
    EXPECT_EQ(model.Channel(0), Ramp(1000, 3));
    EXPECT_EQ(model.Channel(1), Ramp(1000, 11));
    EXPECT_EQ(model.GetChannelData(1), model.Clip().channel0);
    // 0x101 answers like 1 and 0x302 like 2, so their higher bits have no say; 0 and 3 select no
    // channel.
    EXPECT_EQ(model.GetChannelData(0x101), model.Clip().channel0);
    EXPECT_EQ(model.GetChannelData(2), model.Clip().channel1);
    EXPECT_EQ(model.GetChannelData(0x302), model.Clip().channel1);
    EXPECT_EQ(model.GetChannelData(0), nullptr);
    EXPECT_EQ(model.GetChannelData(3), nullptr);

    model.LoadMono(8000, Ramp(400));
    EXPECT_NE(model.GetChannelData(1), nullptr);
    EXPECT_EQ(model.GetChannelData(2), nullptr);

    const auto samples = Ramp(800, 13);
    const Bytes aiff = AiffImage(1, 16000, samples);
    ASSERT_EQ(model.Load(1, aiff.data(), uint32_t(aiff.size())), 0);
    EXPECT_EQ(model.GetSampleRate(), 16000);
    EXPECT_EQ(model.Channel(0), samples);
}

TEST(WaveData, EmptyModelAnswersWithoutCrashing)
{
    Model model;
    EXPECT_EQ(model.GetChannels(), 0);
    EXPECT_EQ(model.GetBitsPerSample(), 0);
    EXPECT_EQ(model.GetSampleRate(), 0);
    EXPECT_EQ(model.GetByteCount(), 0);
    EXPECT_EQ(model.GetFrameCount(), 0);
    EXPECT_EQ(model.GetChannelData(1), nullptr);
    EXPECT_EQ(model.GetChannelData(2), nullptr);
    uint8_t buffer[1024];
    EXPECT_EQ(model.FillStream(buffer, sizeof buffer, 0), 0);
    EXPECT_EQ(model.Normalize(0, -1), -998);
    EXPECT_EQ(model.FadeIn(0, -1), -998);
    EXPECT_EQ(model.FadeOut(0, -1), -998);
    EXPECT_EQ(model.Trim(0, -1), -998);
    EXPECT_EQ(model.ConvertToMono(), -998);
    EXPECT_EQ(model.Resample(8000), -998);
    EXPECT_LT(model.ComputeKvelFileSize(3), 0);
    EXPECT_LT(model.BuildKvelFile(3, buffer, sizeof buffer), 0);
}

TEST(WaveData, ContentsRecordIsCopiedWhole)
{
    Model model;
    ContentsInfoRecord record{};
    record.codeType = 0x23;
    record.copyStatus = 5;
    std::strcpy(record.text[12], "2024-01-01");
    // A copy that stopped at the terminator would lose this byte, since the text before it is
    // empty.
    record.text[0][256] = 'x';  // the last byte of the record's first text
    EXPECT_EQ(model.SetContentsInfo(&record), 0);
    EXPECT_EQ(std::memcmp(&model.Contents(), &record, sizeof record), 0);
    EXPECT_EQ(model.SetContentsInfo(nullptr), -998);
    EXPECT_EQ(std::memcmp(&model.Contents(), &record, sizeof record), 0);
}

struct FillCase {
    std::string name;
    int channels;
    int frames;
    // First and last frame to play, both included; an end of -1 means the clip's end.
    int playStart, playEnd;
    std::vector<int> returns;  // one call per entry, 1024-byte buffers at offsets 0, 1024, ...
};

TEST(WaveData, FillStreamCountsTheBytesThatCarryClipData)
{
    // Mono packs two samples per byte: frames 100 to 200 are 101 samples and take 51 bytes. A
    // 3000-frame clip gives 1500 bytes, split into 1024 and 476, then 0 once the range is used up.
    // Stereo spends one byte per frame.
    const FillCase cases[] = {
        {"mono whole clip", 1, 3000, 0, -1, {1024, 476, 0}},
        {"mono range", 1, 3000, 100, 199, {50, 0}},
        {"mono odd range plays its last sample", 1, 3000, 100, 200, {51, 0}},
        {"mono end beyond the clip", 1, 3000, 2000, 99999, {500, 0}},
        {"negative start counts as 0", 1, 3000, -50, 9, {5, 0}},
        {"start beyond end", 1, 3000, 500, 499, {0}},
        {"stereo one frame", 2, 500, 7, 7, {1, 0}},
        {"stereo whole clip", 2, 1500, 0, -1, {1024, 476, 0}},
    };
    for (const auto& c : cases) {
        Model model;
        if (c.channels == 1)
            model.LoadMono(8000, Ramp(size_t(c.frames)));
        else
            model.LoadStereo(8000, Ramp(size_t(c.frames)), Ramp(size_t(c.frames), 3));
        model.SetPlayRange(c.playStart, c.playEnd);
        uint8_t buffer[1024];
        for (size_t call = 0; call < c.returns.size(); ++call)
            EXPECT_EQ(model.FillStream(buffer, sizeof buffer, uint32_t(1024 * call)), c.returns[call])
                << c.name << " call " << call;
    }
}

TEST(WaveData, FillStreamCodesTheRangeAsOneContinuingStream)
{
    // Mono: three blocks joined equal the range coded at once, padded with silence.
    Model model;
    const auto samples = Ramp(5000, 101);
    model.LoadMono(8000, samples);
    model.SetPlayRange(1000, 4999);
    std::vector<int16_t> expected(samples.begin() + 1000, samples.end());
    // The range has 4000 samples, or 2000 bytes, while three buffers take 6144 samples; the
    // missing 2144 are zeros. They go through the coder instead of being added as zero bytes,
    // since its state runs on through them.
    expected.resize(3 * 2048, 0);
    const Bytes whole = Coded(1, expected);
    Bytes joined;
    // The calls go in order from offset 0: a block continues from the coder state the previous one
    // left, so a reset in between would break the match with the single pass.
    for (uint32_t offset = 0; offset < 3 * 1024; offset += 1024) {
        uint8_t buffer[1024];
        model.FillStream(buffer, sizeof buffer, offset);
        joined.insert(joined.end(), buffer, buffer + sizeof buffer);
    }
    EXPECT_EQ(joined, whole);

    // Offset 0 restarts the coding state.
    uint8_t again[1024];
    model.FillStream(again, sizeof again, 0);
    EXPECT_TRUE(std::equal(again, again + 1024, whole.begin()));

    // Stereo: one byte per frame, left in the low nibble.
    Model stereo;
    const auto left = Ramp(700, 29), right = Ramp(700, 31);
    stereo.LoadStereo(8000, left, right);
    std::vector<int16_t> l(left.begin(), left.end()), r(right.begin(), right.end());
    l.resize(1024, 0);
    r.resize(1024, 0);
    uint8_t buffer[1024];
    // The count covers the 700 clip frames although the whole buffer is filled; the other 324
    // bytes hold coded silence.
    EXPECT_EQ(stereo.FillStream(buffer, sizeof buffer, 0), 700);
    const Bytes want = Coded(2, l, r);
    EXPECT_TRUE(std::equal(buffer, buffer + 1024, want.begin()));
    EXPECT_EQ(stereo.FillStream(nullptr, 1024, 0), 0);
    EXPECT_EQ(stereo.FillStream(buffer, 0, 0), 0);
}

TEST(WaveData, EditsReachTheClip)
{
    Model model;
    model.LoadMono(8000, std::vector<int16_t>(200, 1000));
    // The gain rises in quarters over the 4 frames, from 0 to 3/4, so 1000 becomes 0, 250, 500,
    // 750; the fade-out below starts at full gain and ends at 1/4.
    EXPECT_EQ(model.FadeIn(0, 3), 0);
    EXPECT_EQ(model.FadeOut(196, -1), 0);
    EXPECT_EQ(model.Normalize(4, 195), 0);
    auto s = model.Channel(0);
    EXPECT_EQ(std::vector<int16_t>(s.begin(), s.begin() + 5), (std::vector<int16_t>{0, 250, 500, 750, 32767}));
    EXPECT_EQ(std::vector<int16_t>(s.end() - 4, s.end()), (std::vector<int16_t>{1000, 750, 500, 250}));
    EXPECT_EQ(model.Trim(10, 5), -998);
    EXPECT_EQ(model.GetFrameCount(), 200);
    // Keeps frames 2 to 5. Four frames last half a millisecond, so the 20 ms minimum of Load does
    // not apply here.
    EXPECT_EQ(model.Trim(2, 5), 0);
    EXPECT_EQ(model.Channel(0), (std::vector<int16_t>{500, 750, 32767, 32767}));
}

TEST(WaveData, ConvertToMonoReplacesOnlyAStereoClip)
{
    Model model;
    model.LoadStereo(8000, std::vector<int16_t>(300, 3), std::vector<int16_t>(300, -7));
    EXPECT_EQ(model.ConvertToMono(), 0);
    EXPECT_EQ(model.GetChannels(), 1);
    EXPECT_EQ(model.GetChannelData(2), nullptr);
    // Halving toward zero turns 3 into 1 and -7 into -3, so the mix is -2; rounding down would
    // take -7 to -4 and give -3.
    EXPECT_EQ(model.Channel(0), std::vector<int16_t>(300, 1 + -3));
    const void* before = model.GetChannelData(1);
    EXPECT_EQ(model.ConvertToMono(), -998);
    EXPECT_EQ(model.GetChannelData(1), before);
}

TEST(WaveData, ResampleReplacesTheClipWithinTheRateRange)
{
    struct Case { uint32_t rate; int result; int frames; };
    // The frame count scales with the rate: 2205 * 4000 / 22050 = 400, and 11025 Hz gives 1102.5,
    // which comes out as 1103. Refused rates keep 2205.
    const Case cases[] = {{3999, -998, 2205}, {48001, -998, 2205}, {0, -998, 2205}, {4000, 0, 400},
                          {48000, 0, 4800}, {22050, 0, 2205}, {11025, 0, 1103}};
    for (const auto& c : cases) {
        Model model;
        model.LoadStereo(22050, Ramp(2205, 5), Ramp(2205, 9));
        // Comparing addresses works because the old buffer is still held while the new one is
        // made; freed first, its address could be handed out again.
        const void* before = model.GetChannelData(1);
        EXPECT_EQ(model.Resample(c.rate), c.result) << c.rate;
        EXPECT_EQ(model.GetFrameCount(), c.frames) << c.rate;
        EXPECT_EQ(model.GetChannels(), 2);
        if (c.result == 0) {
            EXPECT_EQ(model.GetSampleRate(), int(c.rate));
            // Built aside and put in place: new buffers even at the same rate.
            EXPECT_NE(model.GetChannelData(1), before) << c.rate;
        } else {
            EXPECT_EQ(model.GetSampleRate(), 22050);
            EXPECT_EQ(model.GetChannelData(1), before);
        }
    }
    Model same;
    same.LoadMono(16000, Ramp(1600, 17));
    EXPECT_EQ(same.Resample(16000), 0);
    EXPECT_EQ(same.Channel(0), Ramp(1600, 17));  // the same rate is the identity
}

TEST(WaveData, BuildsKvelFilesOfTheConvertedClip)
{
    Model model;
    // Stereo at 44100 Hz breaks two rules at once; the channel count is reported before the rate,
    // so the conversions follow in that order.
    model.LoadStereo(44100, Ramp(4410, 5), Ramp(4410, 9));
    EXPECT_EQ(model.ComputeKvelFileSize(0), -990);  // VR-1 takes mono only
    ASSERT_EQ(model.ConvertToMono(), 0);
    EXPECT_EQ(model.ComputeKvelFileSize(0), -992);  // and 4000 or 8000 Hz
    ASSERT_EQ(model.Resample(8000), 0);
    const int size = model.ComputeKvelFileSize(0);
    // 4410 frames at 44100 Hz become 800 at 8000 Hz, or 400 ADPCM bytes; the file must hold more
    // than those.
    ASSERT_GT(size, 400);
    std::vector<uint8_t> file(static_cast<size_t>(size));
    EXPECT_EQ(model.BuildKvelFile(0, file.data(), uint32_t(file.size())), size);
}

}  // namespace

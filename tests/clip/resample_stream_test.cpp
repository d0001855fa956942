#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "clip/resample_streams.h"
#include "tvk/clip/channel_splitter.h"
#include "tvk/clip/stereo_merger.h"
#include "tvk/clip/stream_converter.h"

namespace {

std::vector<int16_t> Resample(const std::vector<int16_t>& in, int32_t from, int32_t to, int taps = 256,
                              uint32_t tableRate = 640, int32_t piece = 1 << 20, int32_t sourcePiece = 1 << 30)
{
    MemoryStream source(in, 1, from, sourcePiece);
    CSincResampler r(&source);
    EXPECT_EQ(r.Configure(to, taps, tableRate, 81920), 0);
    auto out = ReadAll(r, 1, piece);
    EXPECT_EQ(int32_t(out.size()), r.m_nFrames) << from << "->" << to;
    return out;
}

TEST(ResampleStream, SameRateIsTheIdentity)
{
    std::vector<int16_t> in = Noise(3000, 1);
    in[10] = -100;
    in[11] = 100;
    in[12] = 32767;
    in[13] = -32767;
    in[14] = 0;
    in[15] = -1;
    const auto out = Resample(in, 22050, 22050);
    EXPECT_EQ(out, in);
    // Only -32768 moves: the output is clipped symmetrically.
    const auto extreme = Resample({-32768, 5, -32768}, 8000, 8000);
    EXPECT_EQ(extreme, (std::vector<int16_t>{-32767, 5, -32767}));
}

// The fast paths (rows, padded vector sums, history refills) against the plain
// sum of the definition, for table and formula coefficients, up and down.
TEST(ResampleStream, EveryOutputWithinOneStepOfTheDefinedSum)
{
    // announced: the frame count the source's header claims, when not the true one.
    struct Pair { int32_t from, to; uint32_t tableRate; int taps; size_t frames; int maxDiffering; int32_t announced = 0; };
    const Pair cases[] = {
        {44100, 22050, 640, 256, 4000, 0}, {48000, 44100, 640, 256, 3000, 0}, {44100, 8000, 640, 256, 6000, 0},
        {8000, 44100, 640, 256, 500, 0}, {32000, 22050, 640, 256, 2000, 0},
        {44100, 22051, 640, 256, 2000, 20}, {48000, 44100, 0, 256, 3000, 30},
        {44100, 16000, 640, 30, 3000, 0}, {11025, 48000, 640, 6, 300, 0},
        {1000000, 999999, 640, 256, 400, 4},  // rows too many to keep: each one computed when needed
        // Several blocks of whole periods, with table and formula rows (the
        // latter down and up, where the mirror phases are read backwards).
        {44100, 22050, 640, 256, 20000, 0}, {1000, 1001, 640, 64, 9000, 2}, {7, 1009, 640, 64, 130, 2},
        // A header that claims too little: blocks sized for it, and buffers that grow.
        {44100, 22050, 640, 256, 20000, 0, 100}, {44100, 22051, 640, 256, 3000, 20, 10},
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.from) + "->" + std::to_string(c.to) + " of " +
                                 std::to_string(c.frames);
        const auto in = Noise(c.frames, uint32_t(c.from + c.to));
        MemoryStream source(in, 1, c.from, 333);
        if (c.announced)
            source.m_nFrames = c.announced;
        CSincResampler r(&source);
        ASSERT_EQ(r.Configure(c.to, c.taps, c.tableRate, 81920), 0);
        const auto out = ReadAll(r, 1, 997);
        const auto want = DefinedConversion(r, in, out.size());
        const int64_t expected = (int64_t(c.frames) * c.to + c.from - 1) / c.from;
        ASSERT_EQ(int64_t(out.size()), expected) << name;
        if (!c.announced) {
            EXPECT_EQ(r.m_nFrames, expected) << name;
        }
        int differing = 0, worst = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            const int d = std::abs(int(out[i]) - int(want[i]));
            worst = std::max(worst, d);
            differing += d != 0;
        }
        EXPECT_LE(worst, 1) << name;
        // With table coefficients every product is the defined one and only the
        // order of the additions differs, far below a step; formula rows differ
        // from the definition by a few 1e-10 at most.
        EXPECT_LE(differing, c.maxDiffering) << name;
    }
}

TEST(ResampleStream, ReadPiecesDoNotChangeTheOutput)
{
    const auto in = Noise(5000, 3);
    const auto whole = Resample(in, 48000, 44100);
    for (int32_t piece : {1, 7, 768, 4096})
        EXPECT_EQ(Resample(in, 48000, 44100, 256, 640, piece, piece + 1), whole) << piece;
}

TEST(ResampleStream, FirstOutputLiesOnTheFirstInput)
{
    // An impulse at input 0 puts h(0) = 2 fc into output 0 and nothing before.
    std::vector<int16_t> in(400, 0);
    in[0] = 20000;
    const auto out = Resample(in, 44100, 22050);
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[0], 10000);
    EXPECT_EQ(out[1], 0);  // the half-band filter is zero at even offsets
    const auto up = Resample(in, 8000, 16000);
    EXPECT_EQ(up[0], 20000);
    EXPECT_EQ(up[2], 0);
}

TEST(ResampleStream, FullScaleSquareWaveClipsSymmetrically)
{
    std::vector<int16_t> in;
    for (int i = 0; i < 4000; ++i)
        in.push_back((i / 50) % 2 ? int16_t(-32768) : int16_t(32767));
    const auto out = Resample(in, 44100, 22050);
    int16_t lo = 0, hi = 0;
    for (int16_t s : out) {
        lo = std::min(lo, s);
        hi = std::max(hi, s);
    }
    EXPECT_EQ(hi, 32767);  // the overshoot is clipped
    EXPECT_EQ(lo, -32767);
}

// Extreme ratios move the position many windows per output sample; the history
// must still be refilled before any tap reads past its end.
TEST(ResampleStream, ExtremeRatiosStayInsideTheHistory)
{
    struct Extreme { int32_t from, to; int taps; size_t frames; };
    const Extreme cases[] = {{1000000, 1, 2, 3000001, }, {1000000, 3, 4, 1000000}, {48000, 7, 8, 50000}, {7, 48000, 8, 5}};
    for (const auto& c : cases) {
        const auto in = Noise(c.frames, 11);
        const auto out = Resample(in, c.from, c.to, c.taps, 640, 1000, 17);
        const double want = std::ceil(double(c.frames) * c.to / c.from);
        EXPECT_EQ(double(out.size()), want) << c.from << "->" << c.to;
    }
}

TEST(ResampleStream, SourceErrorIsPassedOnAndEndsTheStream)
{
    MemoryStream source(Noise(5000, 2), 1, 44100, 100, 1000);
    CSincResampler r(&source);
    ASSERT_EQ(r.Configure(22050, 256, 640, 81920), 0);
    std::vector<int16_t> out(5000);
    EXPECT_EQ(r.Read(out.data(), 5000), -1);
    EXPECT_EQ(r.Read(out.data(), 10), -1);
    EXPECT_EQ(r.Read(nullptr, 10), -1);
}

TEST(ResampleStream, ExhaustedSourceIsNotAskedAgain)
{
    MemoryStream source(Noise(100, 2), 1, 44100);
    CSincResampler r(&source);
    ASSERT_EQ(r.Configure(22050, 256, 640, 81920), 0);
    std::vector<int16_t> out(200);
    EXPECT_EQ(r.Read(out.data(), 200), 50);
    const int calls = source.calls;
    EXPECT_EQ(r.Read(out.data(), 200), 0);
    EXPECT_TRUE(r.HasEnded());
    EXPECT_EQ(source.calls, calls);
}

TEST(ResampleStream, StereoConverterKeepsChannelsApart)
{
    const auto left = Noise(6000, 5);
    std::vector<int16_t> stereo;
    for (int16_t s : left) {
        stereo.push_back(s);
        stereo.push_back(0);
    }
    MemoryStream source(stereo, 2, 48000, 501);
    CStreamConverter converter(&source);
    ASSERT_EQ(converter.m_nChannels, 2);
    ASSERT_EQ(converter.Configure(44100, 256, 640, 81920), 0);
    EXPECT_EQ(converter.m_nFrames, 5513);
    EXPECT_EQ(converter.m_nDataBytes, 5513 * 4);
    EXPECT_EQ(converter.m_nSampleRate, 44100);
    EXPECT_EQ(converter.m_nDataOffset, 0);
    EXPECT_TRUE(converter.Resampler(1)->SharesCoefficientsWith(*converter.Resampler(0)));
    const auto out = ReadAll(converter, 2, 1000);
    ASSERT_EQ(out.size(), 2u * 5513);
    std::vector<int16_t> outLeft;
    for (size_t i = 0; i < out.size(); i += 2) {
        outLeft.push_back(out[i]);
        EXPECT_EQ(out[i + 1], 0) << i;
    }
    EXPECT_EQ(outLeft, Resample(left, 48000, 44100));
}

TEST(ResampleStream, ConverterRefusesWhatItCannotConvert)
{
    MemoryStream three(std::vector<int16_t>(30), 3, 44100);
    CStreamConverter bad(&three);
    EXPECT_EQ(bad.m_nChannels, 0);
    EXPECT_EQ(bad.Configure(22050, 256, 640, 81920), -1);
    int16_t out[8];
    EXPECT_EQ(bad.Read(out, 4), -1);
    MemoryStream stereo(std::vector<int16_t>(30), 2, 44100);
    CResampleConverter refused(&stereo);
    EXPECT_EQ(refused.Configure(0, 256, 640, 81920), -1);
    EXPECT_EQ(refused.m_nChannels, 0);

    // Configuring like another takes its values, and needs it configured.
    MemoryStream a(std::vector<int16_t>(300), 1, 44100), b(std::vector<int16_t>(300), 1, 44100);
    MemoryStream c(std::vector<int16_t>(300), 1, 32000);
    CSincResampler first(&a), second(&b), other(&c);
    EXPECT_EQ(second.ConfigureLike(first), -1);
    ASSERT_EQ(first.Configure(8000, 64, 640, 81920), 0);
    ASSERT_EQ(second.ConfigureLike(first), 0);
    EXPECT_TRUE(second.SharesCoefficientsWith(first));
    EXPECT_EQ(second.GetTaps(), 64);
    EXPECT_EQ(second.m_nFrames, first.m_nFrames);
    ASSERT_EQ(other.ConfigureLike(first), 0);  // another source rate: coefficients of its own
    EXPECT_FALSE(other.SharesCoefficientsWith(first));
    EXPECT_EQ(other.GetUp(), 1u);
    EXPECT_EQ(other.GetDown(), 4u);
}

TEST(ResampleStream, SplitterHoldsWhatTheSlowerChannelHasNotTaken)
{
    std::vector<int16_t> frames;
    for (int i = 0; i < 10000; ++i) {
        frames.push_back(int16_t(i));
        frames.push_back(int16_t(-i));
    }
    MemoryStream source(frames, 2, 8000);
    CChannelSplitter splitter(&source);
    EXPECT_EQ(splitter.Tap(1)->m_nChannels, 1);
    EXPECT_EQ(splitter.Tap(1)->m_nFrames, 10000);
    EXPECT_EQ(splitter.Tap(1)->m_nDataBytes, 20000);
    std::vector<int16_t> buf(10000);
    // Channel 0 runs 100 reads ahead of channel 1: the buffer grows by doubling.
    size_t growths = 0, capacity = 0;
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(splitter.ReadChannel(buf.data(), 0, 100), 100);
        EXPECT_EQ(buf[0], int16_t(i * 100));
        growths += splitter.CapacityFrames() != capacity;
        capacity = splitter.CapacityFrames();
    }
    EXPECT_LE(growths, 8u);
    EXPECT_EQ(splitter.BufferedFrames(), 10000);
    ASSERT_EQ(splitter.ReadChannel(buf.data(), 1, 10000), 10000);
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(buf[size_t(i)], int16_t(-i));
    EXPECT_EQ(splitter.ReadChannel(buf.data(), 1, 5), 0);  // nothing more buffered
    EXPECT_EQ(splitter.ReadChannel(buf.data(), 0, 5), 0);  // source at its end
    EXPECT_EQ(splitter.ReadChannel(buf.data(), 2, 5), -1);
    MemoryStream mono(std::vector<int16_t>(10), 1, 8000);
    CChannelSplitter wrong(&mono);
    EXPECT_EQ(wrong.Tap(0)->m_nChannels, 0);
    EXPECT_EQ(wrong.ReadChannel(buf.data(), 0, 5), -1);
}

TEST(ResampleStream, MergerDeliversWhatBothSidesGave)
{
    MemoryStream left({1, 2, 3, 4, 5}, 1, 8000);
    MemoryStream right({-1, -2, -3}, 1, 8000);
    CStereoMerger merger(&left, &right);
    EXPECT_EQ(merger.m_nChannels, 2);
    EXPECT_EQ(merger.m_nFrames, 3);
    EXPECT_EQ(merger.m_nDataBytes, 12);
    EXPECT_EQ(merger.m_nBytesPerFrame, 4);
    int16_t out[10] = {};
    EXPECT_EQ(merger.Read(out, 5), 3);
    EXPECT_EQ(std::vector<int16_t>(out, out + 6), (std::vector<int16_t>{1, -1, 2, -2, 3, -3}));
    MemoryStream failing({1, 2}, 1, 8000, 10, 0);
    CStereoMerger broken(&failing, &right);
    EXPECT_EQ(broken.Read(out, 2), -1);
}

}  // namespace

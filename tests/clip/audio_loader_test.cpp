/*
 * Checks the audio loader on small WAV and AIFF images built in memory, comparing the result code
 * and the decoded samples. The table rows typically start from a valid three-sample image that a
 * lambda varies or spoils, so a row shows just the fields that matter, and CheckCase loads it into
 * an empty clip. Result 0 means loaded; negative codes tell the kinds of refusal apart. The last
 * two tests cover argument checks and what becomes of a clip that already holds samples.
 */
#include "tvk/clip/audio_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "clip/audio_image_builder.h"

namespace {

using testimg::AiffLayout;
using testimg::Bytes;
using testimg::ByteWriter;
using testimg::Extended80;
using testimg::MakeAiff;
using testimg::MakeWav;
using testimg::WavLayout;

// Samples in the byte order of WAV data. The cast to uint16_t comes before the shift so that a
// negative sample is split by its bit pattern: -200 is 0xFF38 and gives 38 FF.
Bytes Le16(std::initializer_list<int16_t> v)
{
    Bytes b;
    for (int16_t s : v) {
        b.push_back(uint8_t(uint16_t(s)));
        b.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return b;
}

// High byte first, as AIFF stores samples: -200 gives FF 38.
Bytes Be16(std::initializer_list<int16_t> v)
{
    Bytes b;
    for (int16_t s : v) {
        b.push_back(uint8_t(uint16_t(s) >> 8));
        b.push_back(uint8_t(uint16_t(s)));
    }
    return b;
}

// Copies the samples out, so the result stays valid after FreeClip. The size is in bytes of 16-bit
// samples: 6 bytes are 3 samples. The clip must have the channel asked for.
std::vector<int16_t> Channel(const WaveClip& clip, int channel)
{
    const int16_t* p = ClipSamples16(&clip, channel);
    return std::vector<int16_t>(p, p + clip.bytesPerChannel / 2);
}

// The tables fill the fields by position, so their order matters. The defaults let a failing row
// stop at its result code and a mono row at its left samples.
struct LoadCase {
    std::string name;
    int kind;
    Bytes image;
    int result;
    std::vector<int16_t> left = {};
    // Empty means that a mono clip is expected.
    std::vector<int16_t> right = {};
    // The default rate of both layouts; a row sets it only when another rate should come out.
    uint32_t rate = 8000;
};

WavLayout Wav(std::function<void(WavLayout&)> edit)
{
    WavLayout s;
    s.data = Le16({100, -200, 300});
    // Runs last, so an edit can replace the default samples or extend them: the partial frame row
    // adds one byte to these six, and three whole frames remain.
    edit(s);
    return s;
}

AiffLayout Aiff(std::function<void(AiffLayout&)> edit)
{
    AiffLayout s;
    // Not derived from the data: an edit that changes channels, depth or samples sets a matching
    // count itself, as 8-bit stereo does with 2 frames for 4 bytes.
    s.frames = 3;
    s.data = Be16({100, -200, 300});
    edit(s);
    return s;
}

// Codes: -992 rate, -991 depth, -990 channel count, -993 malformed or unsupported format, -989 no
// whole frame. Two rows have two defects, to fix the order of the checks: 24 bits at 3000 Hz
// reports the rate, 24 bits with 3 channels the depth. The rate limits are inclusive: 4000 and
// 48000 load, 3999 and 48001 do not.
std::vector<LoadCase> WavCases()
{
    const std::vector<int16_t> mono = {100, -200, 300};
    ByteWriter fmtShort(false);
    // Written by hand because MakeWav cannot leave out a field: 2 + 2 + 4 + 4 + 2 = 14 bytes
    // instead of 16.
    fmtShort.U16(1).U16(1).U32(8000).U32(16000).U16(2);  // bits per sample missing
    ByteWriter shortFmtFile(false);
    shortFmtFile.Tag("RIFF").U32(4 + 8 + 10 + 8 + 6).Tag("WAVE").Chunk("fmt ", fmtShort.bytes()).Chunk("data", Le16({1, 2, 3}));
    // 8-bit WAV samples are unsigned around 0x80 and become (b - 128) × 256. The bytes 0x80, 0xFF,
    // 0x00, 0x81 alternate left and right, giving 0 and -32768 on the left, 32512 and 256 on the
    // right.
    return {
        {"16-bit mono", 1, MakeWav(Wav([](WavLayout&) {})), 0, mono},
        {"16-bit stereo", 1, MakeWav(Wav([](WavLayout& s) { s.channels = 2; s.data = Le16({1, -1, 2, -2, 3, -3}); })), 0,
         {1, 2, 3}, {-1, -2, -3}},
        {"8-bit stereo", 1, MakeWav(Wav([](WavLayout& s) { s.channels = 2; s.bits = 8; s.data = {0x80, 0xFF, 0x00, 0x81}; })), 0,
         {0, -32768}, {32512, 256}},
        {"fmt with extension size", 1, MakeWav(Wav([](WavLayout& s) { s.fmtExtra = {0, 0}; })), 0, mono},
        {"odd fmt extension padded", 1, MakeWav(Wav([](WavLayout& s) { s.fmtExtra = {0, 0, 7}; })), 0, mono},
        {"trailing partial frame", 1, MakeWav(Wav([](WavLayout& s) { s.data.push_back(9); })), 0, mono},
        {"bytes after the RIFF chunk", 1, MakeWav(Wav([](WavLayout& s) { s.trailer = {1, 2, 3}; })), 0, mono},
        {"4000 Hz", 1, MakeWav(Wav([](WavLayout& s) { s.rate = 4000; })), 0, mono, {}, 4000},
        {"48000 Hz", 1, MakeWav(Wav([](WavLayout& s) { s.rate = 48000; })), 0, mono, {}, 48000},
        {"3999 Hz", 1, MakeWav(Wav([](WavLayout& s) { s.rate = 3999; })), -992},
        {"48001 Hz", 1, MakeWav(Wav([](WavLayout& s) { s.rate = 48001; })), -992},
        {"24-bit", 1, MakeWav(Wav([](WavLayout& s) { s.bits = 24; s.data = Bytes(9, 1); })), -991},
        {"12-bit in two bytes", 1, MakeWav(Wav([](WavLayout& s) { s.bits = 12; })), -991},
        {"3 channels", 1, MakeWav(Wav([](WavLayout& s) { s.channels = 3; s.data = Le16({1, 2, 3}); })), -990},
        {"rate checked before bits", 1, MakeWav(Wav([](WavLayout& s) { s.bits = 24; s.rate = 3000; })), -992},
        {"bits checked before channels", 1, MakeWav(Wav([](WavLayout& s) { s.bits = 24; s.channels = 3; s.data = Bytes(9, 0); })), -991},
        {"floating point", 1, MakeWav(Wav([](WavLayout& s) { s.formatTag = 3; s.bits = 32; })), -993},
        {"extensible", 1, MakeWav(Wav([](WavLayout& s) { s.formatTag = 0xFFFE; s.fmtExtra = Bytes(24, 0); })), -993},
        {"zero channels", 1, MakeWav(Wav([](WavLayout& s) { s.channels = 0; s.blockAlign = 2; })), -993},
        {"zero block alignment", 1, MakeWav(Wav([](WavLayout& s) { s.blockAlign = 0; })), -993},
        {"alignment not a multiple of channels", 1, MakeWav(Wav([](WavLayout& s) { s.channels = 2; s.blockAlign = 5; })), -993},
        {"bits do not fit the alignment", 1, MakeWav(Wav([](WavLayout& s) { s.bits = 8; s.blockAlign = 2; })), -993},
        {"rate of 2^31", 1, MakeWav(Wav([](WavLayout& s) { s.rate = 0x80000000u; })), -993},
        {"data before fmt", 1, MakeWav(Wav([](WavLayout& s) { s.dataBeforeFmt = true; })), -993},
        {"fmt too short", 1, shortFmtFile.bytes(), -993},
        {"RIFF size past the image", 1, MakeWav(Wav([](WavLayout& s) { s.riffSize = 1000; })), -993},
        {"data size past the RIFF body", 1, MakeWav(Wav([](WavLayout& s) { s.dataSize = 100; })), -993},
        {"not RIFF", 1, Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, -993},
        {"not WAVE", 1, Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'X'}, -993},
        {"AIFF read as WAV", 1, MakeAiff(Aiff([](AiffLayout&) {})), -993},
        {"empty data", 1, MakeWav(Wav([](WavLayout& s) { s.data.clear(); })), -989},
        {"data shorter than a frame", 1, MakeWav(Wav([](WavLayout& s) { s.channels = 2; s.data = Bytes(3, 0); })), -989},
        {"unknown kind", 3, MakeWav(Wav([](WavLayout&) {})), -1000},
    };
}

// The COMM frame count decides how much is loaded: over three samples, 2 frames load two and 4
// frames are refused. Unlike the RIFF size of a WAV, a FORM size past the image is tolerated when
// the chunks themselves fit.
std::vector<LoadCase> AiffCases()
{
    const std::vector<int16_t> mono = {100, -200, 300};
    ByteWriter comt(true);
    // The five-byte body gets a pad byte. A loader that skipped only the declared 5 bytes would
    // look for COMM one byte too early.
    comt.Chunk("COMT", {0, 1, 2, 3, 4});
    ByteWriter comm(true);
    // 18 bytes, so the FORM size of 30 in the row without SSND is exact (4 + 8 + 18) and the
    // absent chunk is its only defect.
    comm.U16(1).U32(3).U16(16).Raw(Extended80(8000));
    // 8-bit AIFF samples are signed, so 0x7F becomes 32512 and 0xFF becomes -256. In the overflow
    // row, 0x40000001 frames of 4 bytes make 0x100000004 bytes; cut to 32 bits that is 4, which
    // would seem to fit the 6 bytes present.
    return {
        {"16-bit mono", 2, MakeAiff(Aiff([](AiffLayout&) {})), 0, mono},
        {"8-bit stereo", 2, MakeAiff(Aiff([](AiffLayout& s) { s.channels = 2; s.bits = 8; s.frames = 2; s.data = {0x7F, 0x80, 0x00, 0xFF}; })), 0,
         {32512, 0}, {-32768, -256}},
        {"SSND before COMM", 2, MakeAiff(Aiff([](AiffLayout& s) { s.ssndFirst = true; })), 0, mono},
        {"odd chunk before COMM", 2, MakeAiff(Aiff([&](AiffLayout& s) { s.leadingChunk = comt.bytes(); })), 0, mono},
        {"SSND offset", 2, MakeAiff(Aiff([](AiffLayout& s) { s.offset = 5; })), 0, mono},
        {"SSND longer than the frames", 2, MakeAiff(Aiff([](AiffLayout& s) { s.frames = 2; })), 0, {100, -200}},
        {"FORM size past the image", 2, MakeAiff(Aiff([](AiffLayout& s) { s.formSize = 0x7FFFFFF0; })), 0, mono},
        {"rate 8000.5 truncated", 2, MakeAiff(Aiff([](AiffLayout& s) { s.rate = Extended80(8000.5); })), 0, mono},
        {"rate 44100", 2, MakeAiff(Aiff([](AiffLayout& s) { s.rate = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}; })), 0, mono, {}, 44100},
        {"3999 Hz", 2, MakeAiff(Aiff([](AiffLayout& s) { s.rate = Extended80(3999); })), -992},
        {"48001 Hz", 2, MakeAiff(Aiff([](AiffLayout& s) { s.rate = Extended80(48001); })), -992},
        {"24-bit", 2, MakeAiff(Aiff([](AiffLayout& s) { s.bits = 24; s.data = Bytes(9, 1); })), -991},
        {"32-bit", 2, MakeAiff(Aiff([](AiffLayout& s) { s.bits = 32; s.data = Bytes(12, 1); })), -991},
        {"3 channels", 2, MakeAiff(Aiff([](AiffLayout& s) { s.channels = 3; s.frames = 1; })), -990},
        {"AIFF-C", 2, MakeAiff(Aiff([](AiffLayout& s) { s.formType = "AIFC"; })), -993},
        {"COMM longer than 18", 2, MakeAiff(Aiff([](AiffLayout& s) { s.commExtra = {0, 0}; })), -993},
        {"zero channels", 2, MakeAiff(Aiff([](AiffLayout& s) { s.channels = 0; })), -993},
        {"zero bits", 2, MakeAiff(Aiff([](AiffLayout& s) { s.bits = 0; })), -993},
        {"33 bits", 2, MakeAiff(Aiff([](AiffLayout& s) { s.bits = 33; s.data = Bytes(15, 0); })), -993},
        {"infinite rate", 2, MakeAiff(Aiff([](AiffLayout& s) { s.rate = {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}; })), -993},
        {"zero rate", 2, MakeAiff(Aiff([](AiffLayout& s) { s.rate = Extended80(0); })), -993},
        {"rate below 1 Hz", 2, MakeAiff(Aiff([](AiffLayout& s) { s.rate = Extended80(0.5); })), -993},
        {"rate of 2^31", 2, MakeAiff(Aiff([](AiffLayout& s) { s.rate = Extended80(2147483648.0); })), -993},
        {"negative rate", 2, MakeAiff(Aiff([](AiffLayout& s) { s.rate = Extended80(8000); s.rate[0] |= 0x80; })), -993},
        {"frame count 2^32 - 1", 2, MakeAiff(Aiff([](AiffLayout& s) { s.frames = 0xFFFFFFFFu; })), -993},
        {"frame count 2^31 - 1", 2, MakeAiff(Aiff([](AiffLayout& s) { s.frames = 0x7FFFFFFFu; })), -993},
        {"data bytes overflow 32 bits", 2, MakeAiff(Aiff([](AiffLayout& s) { s.channels = 2; s.frames = 0x40000001u; })), -993},
        {"more frames than samples", 2, MakeAiff(Aiff([](AiffLayout& s) { s.frames = 4; })), -993},
        {"FORM and SSND sizes past the image", 2, MakeAiff(Aiff([](AiffLayout& s) { s.formSize = 0x7FFFFFF0; s.ssndSize = 10000; s.frames = 4000; })), -993},
        {"SSND offset past the chunk", 2, MakeAiff(Aiff([](AiffLayout& s) { s.offset = 20; s.ssndSize = 12; })), -993},
        {"no SSND", 2, ByteWriter(true).Tag("FORM").U32(30).Tag("AIFF").Chunk("COMM", comm.bytes()).bytes(), -993},
        {"WAV read as AIFF", 2, MakeWav(Wav([](WavLayout&) {})), -993},
        {"no frames", 2, MakeAiff(Aiff([](AiffLayout& s) { s.frames = 0; s.data.clear(); })), -989},
    };
}

// A failed ASSERT_EQ returns from this function only, so the remaining rows of the table still
// run; the trace names the row at fault.
void CheckCase(const LoadCase& c)
{
    SCOPED_TRACE(c.name);
    // Must start zeroed: a load releases the buffers a clip already holds, and stray pointers
    // would be freed.
    WaveClip clip{};
    ASSERT_EQ(LoadAudioImage(c.kind, c.image.data(), uint32_t(c.image.size()), &clip), c.result);
    if (c.result == 0) {
        EXPECT_EQ(clip.bitsPerSample, 16);
        EXPECT_EQ(clip.sampleRate, c.rate);
        EXPECT_EQ(clip.channels, c.right.empty() ? 1 : 2);
        EXPECT_EQ(Channel(clip, 0), c.left);
        if (!c.right.empty()) {
            EXPECT_EQ(Channel(clip, 1), c.right);
        }
    } else {
        // The clip began empty, so this cannot tell an untouched clip from a cleared one;
        // ClipStateAfterFailure does that.
        EXPECT_EQ(clip.channel0, nullptr);
        EXPECT_EQ(clip.channels, 0);
    }
    // Runs after refused images too, so FreeClip has to accept an empty clip.
    FreeClip(&clip);
}

TEST(AudioLoader, WavImages)
{
    for (const auto& c : WavCases())
        CheckCase(c);
}

TEST(AudioLoader, AiffImages)
{
    for (const auto& c : AiffCases())
        CheckCase(c);
}

TEST(AudioLoader, BadArguments)
{
    const Bytes image = MakeWav(Wav([](WavLayout&) {}));
    WaveClip clip{};
    EXPECT_EQ(LoadAudioImage(1, nullptr, 10, &clip), -998);
    // A zero length is a bad argument, not a malformed image, hence -998 rather than -993.
    EXPECT_EQ(LoadAudioImage(1, image.data(), 0, &clip), -998);
    EXPECT_EQ(LoadAudioImage(1, image.data(), uint32_t(image.size()), nullptr), -998);
    EXPECT_EQ(LoadWavImage(image.data(), uint32_t(image.size()), &clip), 0);
    FreeClip(&clip);
    const Bytes aiff = MakeAiff(Aiff([](AiffLayout&) {}));
    EXPECT_EQ(LoadAiffImage(aiff.data(), uint32_t(aiff.size()), &clip), 0);
    EXPECT_EQ(Channel(clip, 0), (std::vector<int16_t>{100, -200, 300}));
    FreeClip(&clip);
}

// A refused format, or data without a frame, leaves the clip as it was. (A
// failure after the format was accepted leaves it empty: see the allocation
// failure tests.)
TEST(AudioLoader, ClipStateAfterFailure)
{
    const Bytes good = MakeWav(Wav([](WavLayout& s) { s.channels = 2; s.data = Le16({5, 6, 7, 8}); }));
    // The default 6 data bytes are exactly one frame of three 16-bit channels, so only the channel
    // count can cause the refusal.
    const Bytes stereo3 = MakeWav(Wav([](WavLayout& s) { s.channels = 3; }));
    const Bytes empty = MakeWav(Wav([](WavLayout& s) { s.data.clear(); }));
    WaveClip clip{};
    ASSERT_EQ(LoadWavImage(good.data(), uint32_t(good.size()), &clip), 0);
    // Copies the pointers, not the samples, so the memcmp calls below show that the clip still
    // refers to the same buffers. Only clip itself is freed.
    const WaveClip before = clip;
    EXPECT_EQ(LoadWavImage(stereo3.data(), uint32_t(stereo3.size()), &clip), -990);
    EXPECT_EQ(std::memcmp(&clip, &before, sizeof clip), 0);
    // Equal pointers alone would not show that the samples behind them are still there and
    // unchanged.
    EXPECT_EQ(Channel(clip, 1), (std::vector<int16_t>{6, 8}));
    // The format is acceptable here, so the old samples must be kept until a whole frame is known
    // to exist.
    EXPECT_EQ(LoadWavImage(empty.data(), uint32_t(empty.size()), &clip), -989);
    EXPECT_EQ(std::memcmp(&clip, &before, sizeof clip), 0);
    EXPECT_EQ(Channel(clip, 1), (std::vector<int16_t>{6, 8}));
    // Loading into a filled clip replaces it (the old buffers are released: ASan checks).
    ASSERT_EQ(LoadWavImage(good.data(), uint32_t(good.size()), &clip), 0);
    ASSERT_EQ(LoadWavImage(good.data(), uint32_t(good.size()), &clip), 0);
    EXPECT_EQ(Channel(clip, 0), (std::vector<int16_t>{5, 7}));
    // One call after several successful loads: the earlier buffers must already have been released
    // by the loads that replaced them.
    FreeClip(&clip);
}

}  // namespace

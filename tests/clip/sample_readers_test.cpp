/*
 * Checks the decoding of 80-bit floats and of WAV and AIFF images built in memory, against known
 * numbers. Each image is wrapped in a byte stream, a reader is constructed on that stream, and the
 * test then looks at the header fields before it pulls samples. Both readers are driven through
 * the common sample stream interface, so one set of expectations covers either byte order. Reads,
 * seeks and raw reads act on one shared position, which makes the order of the calls part of what
 * is tested.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "clip/audio_image_builder.h"
#include "tvk/clip/aiff_reader.h"
#include "tvk/clip/byte_stream.h"
#include "tvk/clip/wav_reader.h"

namespace {

using testimg::AiffLayout;
using testimg::Bytes;
using testimg::MakeAiff;
using testimg::MakeWav;
using testimg::WavLayout;

TEST(Extended80, Values)
{
    struct Case {
        Bytes bytes;
        int result;
        double value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Sign and biased exponent fill the first two bytes, and the mantissa follows with an explicit
    // integer bit. For 44100 the exponent is 0x400E - 16383 = 15, and 0xAC44 / 2^15 × 2^15 gives
    // 44100. For 8000.5 it is 12, and 0xFA04 / 2^3 = 64004 / 8.
    const Case cases[] = {
        {{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 0, 44100.0},
        {{0x40, 0x0B, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}, 0, 8000.0},
        {{0x40, 0x0B, 0xFA, 0x04, 0, 0, 0, 0, 0, 0}, 0, 8000.5},
        {{0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 0, -44100.0},
        {{0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0, 1.0},
        {{0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0, 0.5},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0.0},
        {{0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, -1, inf},   // infinity
        {{0xFF, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 1}, -1, inf},   // not a number
    };
    for (const auto& c : cases) {
        double v = -123;
        ASSERT_EQ(ReadExtended80(c.bytes.data(), &v), c.result) << c.value;
        // The value is compared only on success; for the failing cases inf merely labels the
        // message. Exact equality works because a double holds each of these finite values without
        // rounding.
        if (c.result == 0) {
            EXPECT_EQ(v, c.value);
        }
    }
}

TEST(AiffReader, WideSamplesKeepTheirTop16Bits)
{
    struct Case {
        uint32_t bits;
        Bytes data;
        int16_t expected;
    };
    // Samples are left-justified big-endian, so the first two bytes decide the result and a lone
    // byte becomes the high one: 0x7F gives 0x7F00 = 32512. Lower bytes are dropped, not rounded:
    // 0xFFFFFF stays -1, where rounding would give 0.
    const Case cases[] = {
        {8, {0x7F}, 32512},
        {8, {0x80}, -32768},
        {12, {0xAB, 0xC0}, int16_t(0xABC0)},
        {16, {0x80, 0x01}, -32767},
        {24, {0x12, 0x34, 0x56}, 0x1234},
        {24, {0xFF, 0xFF, 0xFF}, -1},
        {32, {0x80, 0x00, 0x7F, 0xFF}, -32768},
    };
    for (const auto& c : cases) {
        AiffLayout s;
        s.bits = c.bits;
        s.frames = 1;
        s.data = c.data;
        const Bytes image = MakeAiff(s);
        CMemoryByteStream stream(image.data(), uint32_t(image.size()));
        CAiffReader reader(&stream);
        ASSERT_EQ(reader.m_nChannels, 1) << c.bits;
        EXPECT_EQ(reader.m_nBitsPerSample, c.bits);
        // With one mono frame the data size is the sample size, so 12 bits must count as 2 bytes.
        EXPECT_EQ(reader.m_nBytesPerSample, c.data.size());
        int16_t out[2] = {0, 0};
        EXPECT_EQ(reader.Read(out, 2), 1) << c.bits;
        EXPECT_EQ(out[0], c.expected) << c.bits;
        EXPECT_EQ(reader.Read(out, 2), 0);
    }
}

// Header fields of both readers, and how they seek and rewind.
TEST(SampleReaders, HeaderSeekAndRewind)
{
    Bytes pcmLe, pcmBe;
    for (int f = 0; f < 10; ++f)
        for (int c = 0; c < 2; ++c) {
            // The value names its place: frame 2 holds 200 and 201, frame 9 holds 900 and 901.
            const uint16_t v = uint16_t(f * 100 + c);
            pcmLe.insert(pcmLe.end(), {uint8_t(v), uint8_t(v >> 8)});
            pcmBe.insert(pcmBe.end(), {uint8_t(v >> 8), uint8_t(v)});
        }
    WavLayout w;
    w.channels = 2;
    w.rate = 22050;
    w.data = pcmLe;
    AiffLayout a;
    a.channels = 2;
    a.frames = 10;
    a.offset = 3;
    a.rate = testimg::Extended80(22050);
    a.data = pcmBe;
    const Bytes wav = MakeWav(w);
    const Bytes aiff = MakeAiff(a);
    CMemoryByteStream wavStream(wav.data(), uint32_t(wav.size()));
    CMemoryByteStream aiffStream(aiff.data(), uint32_t(aiff.size()));
    CWavReader wavReader(&wavStream);
    CAiffReader aiffReader(&aiffStream);
    struct Expect {
        CSampleStream* reader;
        int32_t dataOffset;
        Bytes rawFrame2;  // frame 2 as the file stores it
    };
    // The AIFF offset adds the FORM header (12), the COMM chunk (8 + 18), the SSND header with its
    // two fields (8 + 8) and the 3 skipped bytes set above, giving 57.
    for (const Expect& e : {Expect{&wavReader, 44, {200, 0, 201, 0}}, Expect{&aiffReader, 12 + 26 + 16 + 3, {0, 200, 0, 201}}}) {
        CSampleStream& r = *e.reader;
        ASSERT_EQ(r.m_nChannels, 2);
        EXPECT_EQ(r.m_nBitsPerSample, 16);
        EXPECT_EQ(r.m_nBytesPerSample, 2);
        EXPECT_EQ(r.m_nBytesPerFrame, 4);
        EXPECT_EQ(r.m_nSampleRate, 22050);
        EXPECT_EQ(r.m_nDataBytes, 40);
        EXPECT_EQ(r.m_nFrames, 10);
        EXPECT_EQ(r.m_nDataOffset, e.dataOffset);

        int16_t out[40] = {};
        ASSERT_EQ(r.Read(out, 3), 3);
        EXPECT_EQ(out[4], 200);
        EXPECT_EQ(out[5], 201);
        ASSERT_EQ(r.Seek(7), 0);
        // Only frames 7 to 9 remain, so a request for 20 is cut to 3 and the last sample lands in
        // out[5].
        ASSERT_EQ(r.Read(out, 20), 3);
        EXPECT_EQ(out[0], 700);
        EXPECT_EQ(out[5], 901);
        EXPECT_EQ(r.Read(out, 20), 0);
        ASSERT_EQ(r.Rewind(), 0);
        ASSERT_EQ(r.Read(out, 20), 10);
        EXPECT_EQ(out[19], 901);
        ASSERT_EQ(r.Seek(2), 0);
        Bytes raw(4);
        // ReadRaw counts bytes where Read counts frames; 4 bytes are one stereo frame here,
        // returned in the file's own byte order.
        ASSERT_EQ(r.ReadRaw(raw.data(), 4), 4);
        EXPECT_EQ(raw, e.rawFrame2);
        // A raw read of nothing leaves the samples after it readable.
        EXPECT_EQ(r.ReadRaw(raw.data(), 0), 0);
        // The raw read consumed frame 2, so decoding goes on with frame 3.
        ASSERT_EQ(r.Read(out, 1), 1);
        EXPECT_EQ(out[0], 300);
        EXPECT_EQ(out[1], 301);
        EXPECT_EQ(r.Seek(-1), -1);
    }
}

TEST(SampleReaders, UnusableReaders)
{
    const Bytes junk = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    CMemoryByteStream s1(junk.data(), uint32_t(junk.size()));
    CMemoryByteStream s2(junk.data(), uint32_t(junk.size()));
    CWavReader wav(&s1);
    CAiffReader aiff(&s2);
    CWavReader none(nullptr);
    int16_t out[4];
    uint8_t raw[4];
    for (CSampleStream* r : {static_cast<CSampleStream*>(&wav), static_cast<CSampleStream*>(&aiff),
                             static_cast<CSampleStream*>(&none)}) {
        EXPECT_EQ(r->m_nChannels, 0);
        EXPECT_EQ(r->m_nFrames, 0);
        EXPECT_EQ(r->Read(out, 1), -1);
        EXPECT_EQ(r->ReadRaw(raw, 4), -1);
        EXPECT_EQ(r->Rewind(), -1);
        EXPECT_EQ(r->Seek(0), -1);
    }
    // A 24-bit WAV parses, but its samples cannot be read.
    WavLayout w;
    w.bits = 24;
    w.data = Bytes(6, 0);
    const Bytes image = MakeWav(w);
    CMemoryByteStream s3(image.data(), uint32_t(image.size()));
    CWavReader wide(&s3);
    // Unlike the junk input above, the header fields are filled in here: 6 bytes at 3 per frame
    // make 2 frames. A nonzero channel count therefore does not promise that Read will work.
    EXPECT_EQ(wide.m_nChannels, 1);
    EXPECT_EQ(wide.m_nFrames, 2);
    EXPECT_EQ(wide.Read(out, 1), -1);
}

}  // namespace

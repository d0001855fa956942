// Each target's file layout, byte for byte against images spelled out here, and
// the size measurement against real builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "kvel/kvel_test_util.h"
#include "tvk/kvel/kvel_atr_writer.h"
#include "tvk/kvel/kvel_mtr_writer.h"
#include "tvk/kvel/kvel_targets.h"

namespace {

using kveltest::B;

using kveltest::CloseImage;
using kveltest::Hex;
using kveltest::Image;
using kveltest::PatchCode;

// Code type LATIN-1, copy status 0x05, vendor "V", song title a,b\c.
ContentsInfoRecord SmallRecord()
{
    // The comma and the backslash in the title are there because the two layouts treat them
    // differently: the CNTI text form escapes them with a backslash, while the Dch blocks store
    // them as they are behind a length.
    ContentsInfoRecord r{};
    r.codeType = 1;
    r.copyStatus = 0x05;
    std::strcpy(r.text[kTextVendor], "V");
    std::strcpy(r.text[kTextSongTitle], "a,b\\c");
    return r;
}

const KvelBytes kWave = {0xDE, 0xAD, 0xBE};
// The fields are channel count, sample rate and frame count, so 8000 frames at 8000 Hz last one
// second.
const KvelClipInfo kOneSecond8k = {1, 8000, 8000};   // 1000 ms: 250 ticks

// A failed build is reported but doesn't stop the test, so the caller then compares whatever was
// left in the file.
KvelBytes BuildWith(CKvelWriter& writer, const ContentsInfoRecord& record, const KvelClipInfo& info,
                    const KvelBytes& wave)
{
    KvelBytes file;
    EXPECT_EQ(writer.Build(record, info, wave, file), 0);
    return file;
}

// The image is built with zero lengths and "00" codes where the values depend on later bytes, then
// patched. The asserted sizes check the hand-written image itself: 8 header bytes, 54 of CNTI, 73
// of ATR and the 2 CRC bytes that CloseImage adds make 137.
TEST(KvelLayoutVr1, SmallClipByteForByte)
{
    Image img;
    img << "MMMD" << B{0, 0, 0, 0};
    const size_t cnti = img.size();
    // 46 is 5 fixed bytes, 5 for V1, 5 for VN, 11 for ST with its two escapes, and 10 each for A0
    // and A2.
    img << "CNTI" << B{0, 0, 0, 46};
    img << B{0x00, 0x01, 0x01, 0x01, 0x00};   // code type 1, copy status 5 & 3
    img << "V1:" << B{0x00} << ",";
    img << "VN:V," << "ST:a\\,b\\\\c,";
    img << "A0:ZP1100,";
    // Steps back over the closing comma and the two placeholder digits to the place of the code.
    const size_t a0 = img.size() - 3;
    img << "A2:ZP1100,";
    const size_t a2 = img.size() - 3;
    const size_t atr = img.size();
    img << "ATR" << B{0x00, 0, 0, 0, 65};
    img << B{0x00, 0x00, 0x11, 0x00, 0x02, 0x02};
    // The sp value moves with the length of the durations in the sequence: 12 here with two-byte
    // durations, 10 in the 4 kHz test below where each takes one byte.
    img << "AspI" << B{0, 0, 0, 16} << "st:" << B{0, 0, 0, 0} << "," << "sp:" << B{0, 0, 0, 12} << ",";
    // The two durations at the end are 250 ticks (0x80, 0x7A) and one tick more, 251 (0x80, 0x7B).
    img << "Atsq" << B{0, 0, 0, 16} << B{0x01, 0x00, 0x37, 0x7F, 0x01, 0x01, 0x80, 0x7A, 0x80, 0x7B};
    img << B{0xFF, 0x00, 0x00, 0x00, 0x00, 0x00};
    img << "Awa" << B{0x01, 0, 0, 0, 3} << kWave;
    ASSERT_EQ(atr - cnti, 54u);
    ASSERT_EQ(img.size() - atr, 73u);
    // The A2 code covers the CNTI chunk, which also holds the A0 digits, so it must be computed
    // while those are still "00". Patching A0 first would change the bytes under A2 and give a
    // different code.
    PatchCode(img.bytes, a2, cnti, atr - cnti);
    PatchCode(img.bytes, a0, atr, img.size() - atr);
    CloseImage(img.bytes);
    ASSERT_EQ(img.size(), 137u);

    CKvelAtrWriter writer;
    const KvelBytes file = BuildWith(writer, SmallRecord(), kOneSecond8k, kWave);
    EXPECT_EQ(file, img.bytes) << Hex(file);
    EXPECT_EQ(kveltest::VerifyFile(file, 0), "");
}

// With no texts the VN and ST entries disappear altogether, which leaves 5 + 5 + 10 + 10 = 30
// bytes in CNTI. Of copy status 0xFF only the low two bits remain, 0x03.
TEST(KvelLayoutVr1, EmptyTextsAnd4kHzClip)
{
    ContentsInfoRecord record{};
    record.codeType = 0x23;
    record.copyStatus = 0xFF;
    CKvelAtrWriter writer;
    const KvelBytes file = BuildWith(writer, record, {1, 4000, 400}, {0x12});   // 100 ms: 25 ticks
    Image head;
    // The head stops just before the A0 digits, so the codes aren't part of this comparison.
    head << "MMMD" << B{0, 0, 0, 109} << "CNTI" << B{0, 0, 0, 30} << B{0x00, 0x01, 0x23, 0x03, 0x00};
    head << "V1:" << B{0x00} << "," << "A0:ZP11";
    ASSERT_GE(file.size(), head.size());
    EXPECT_EQ(KvelBytes(file.begin(), file.begin() + long(head.size())), head.bytes);
    Image atr;
    atr << "ATR" << B{0x00, 0, 0, 0, 61} << B{0x00, 0x00, 0x10, 0x00, 0x02, 0x02};
    atr << "AspI" << B{0, 0, 0, 16} << "st:" << B{0, 0, 0, 0} << "," << "sp:" << B{0, 0, 0, 10} << ",";
    atr << "Atsq" << B{0, 0, 0, 14} << B{0x01, 0x00, 0x37, 0x7F, 0x01, 0x01, 0x19, 0x1A, 0xFF, 0, 0, 0, 0, 0};
    atr << "Awa" << B{0x01, 0, 0, 0, 1, 0x12};
    // The ATR chunk starts after the 8-byte file header and the 38 bytes of CNTI; the last two
    // bytes of the file are the CRC and are left out.
    EXPECT_EQ(KvelBytes(file.begin() + 8 + 38, file.end() - 2), atr.bytes) << Hex(file);
    EXPECT_EQ(kveltest::VerifyFile(file, 0), "");
}

struct DurationCase {
    uint32_t value;
    KvelBytes bytes;
};

class KvelVr1Duration : public testing::TestWithParam<DurationCase> {};

// This isn't the form of AppendVarLen: the two-byte form starts counting at 128, so no value has
// two spellings. 250 is 0x80, 0x7A because (0 + 1) * 128 + 122 = 250, where AppendVarLen gives
// 0x81, 0x7A.
TEST_P(KvelVr1Duration, OneOrTwoByteForm)
{
    KvelBytes a;
    CKvelAtrWriter::AppendDuration(a, GetParam().value);
    EXPECT_EQ(a, GetParam().bytes);
}

// 16511 = (127 + 1) * 128 + 127 is the largest value two bytes can hold.
INSTANTIATE_TEST_SUITE_P(Values, KvelVr1Duration,
                         testing::Values(DurationCase{0, {0x00}}, DurationCase{25, {0x19}}, DurationCase{127, {0x7F}},
                                         DurationCase{128, {0x80, 0x00}}, DurationCase{250, {0x80, 0x7A}},
                                         DurationCase{256, {0x81, 0x00}}, DurationCase{16510, {0xFF, 0x7E}},
                                         DurationCase{16511, {0xFF, 0x7F}}));

// The sequence stores the tick count and the tick count plus one, so the two-byte limit of 16511
// allows a clip of 16510 ticks, which at 4 ms each is 66040 ms. At 8000 Hz that is 528320 frames,
// and with two samples to a byte 264160 bytes of wave data.
TEST(KvelLayoutVr1, LongestClipAndBeyond)
{
    CKvelAtrWriter writer;
    const ContentsInfoRecord record{};
    // Exactly 66040 ms: 16510 ticks in the sequence.
    const KvelBytes wave(264160, 0x33);
    KvelBytes file = BuildWith(writer, record, {1, 8000, 528320}, wave);
    const size_t atsq = kveltest::Find(file, "Atsq");
    ASSERT_NE(atsq, std::string::npos);
    EXPECT_EQ(KvelBytes(file.begin() + long(atsq) + 8, file.begin() + long(atsq) + 24),
              (KvelBytes{0x01, 0x00, 0x37, 0x7F, 0x01, 0x01, 0xFF, 0x7E, 0xFF, 0x7F, 0xFF, 0, 0, 0, 0, 0}));
    // The length field follows the three name letters and the type byte, hence + 4.
    EXPECT_EQ(kveltest::ReadU32(file, kveltest::Find(file, "Awa") + 4), 264160u);
    // Longer: the sequence stays at 16510 ticks and the wave data are cut to 66040 ms.
    const KvelBytes longer(300000, 0x33);
    file = BuildWith(writer, record, {1, 8000, 600000}, longer);
    // The first duration lies behind the 8 bytes of chunk header and 6 bytes of sequence.
    EXPECT_EQ(file[kveltest::Find(file, "Atsq") + 14], 0xFF);
    EXPECT_EQ(file[kveltest::Find(file, "Atsq") + 15], 0x7E);
    EXPECT_EQ(kveltest::ReadU32(file, kveltest::Find(file, "Awa") + 4), 264160u);
    // The measurement is given the full 300000 bytes and must apply the same cut as the build.
    EXPECT_EQ(writer.MeasureFile(record, {1, 8000, 600000}, 300000), int64_t(file.size()));
    EXPECT_EQ(kveltest::VerifyFile(file, 0), "");
}

// The track layouts, spelled out: the parts that differ per target are arguments.
struct MtrLayout {
    // One target's differences from the common track layout. The extra tags go at the end of the
    // ES entry's block, before A0, and the pro flag adds a 20-byte chunk with the play length to
    // OPDA.
    int contentsType, track, device, format, statusBytes;
    KvelBytes mtsu;
    int sysExByte7;
    KvelBytes extraTags;
    bool pro;
};

// Expects the texts of SmallRecord, the one-second clip and kWave; only the layout and the stereo
// flag vary. As in the other layout, lengths and codes are patched at the end.
KvelBytes ExpectedMtrFile(const MtrLayout& t, bool stereo)
{
    Image img;
    img << "MMMD" << B{0, 0, 0, 0};
    img << "CNTI" << B{0, 0, 0, 5} << B{0x00, t.contentsType, 0x01, 0xFD, 0x00};
    const size_t opda = img.size();
    // 25 is 5 bytes for ES plus 10 each for A0 and A2, whose texts carry a two-byte length and no
    // closing comma.
    const int second = 25 + int(t.extraTags.size());
    img << "OPDA" << B{0, 0, 0, 22 + 8 + second + (t.pro ? 20 : 0)};
    img << "Dch" << B{0x01, 0, 0, 0, 14} << "VN" << B{0, 1} << "V" << "ST" << B{0, 5} << "a,b\\c";
    img << "Dch" << B{0xFF, 0, 0, 0, second} << "ES" << B{0x00, 0x01, 0xF8} << t.extraTags;
    img << "A0" << B{0, 6} << "ZP1100";
    const size_t a0 = img.size() - 2;
    img << "A2" << B{0, 6} << "ZP1100";
    const size_t a2 = img.size() - 2;
    if (t.pro)
        img << "Pro" << B{0x05, 0, 0, 0, 12} << B{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 250};
    const size_t mtr = img.size();
    // After the 4 format bytes and the status bytes come the Mtsu header and body, 40 bytes of
    // Mtsq (8 + 32) and 22 of Mtsp, whose body is the whole Mwa chunk (8 + 6).
    img << "MTR" << B{t.track, 0, 0, 0, 4 + t.statusBytes + 8 + int(t.mtsu.size()) + 40 + 22};
    img << B{t.format, 0x00, 0x02, 0x02};
    img.repeat(t.statusBytes, 0x40);
    img << "Mtsu" << B{0, 0, 0, int(t.mtsu.size())} << t.mtsu;
    img << "Mtsq" << B{0, 0, 0, 32};
    img << B{0x00, 0xF0, 0x07, 0x43, 0x79, t.device, 0x7F, t.sysExByte7, 0x7F, 0xF7};
    img << B{0x00, 0xB0, 0x00, 0x7D, 0x00, 0xB0, 0x20, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x90, 0x00, 0x7F};
    // 250 ticks twice, here in the AppendVarLen form, right before the end mark.
    img << B{0x81, 0x7A, 0x81, 0x7A} << B{0xFF, 0x2F, 0x00};
    // The top bit of the first byte marks stereo, and 0x1F40 is the sample rate 8000. With the 3
    // wave bytes this makes the length 6.
    img << "Mtsp" << B{0, 0, 0, 14} << "Mwa" << B{0x01, 0, 0, 0, 6} << B{stereo ? 0xA0 : 0x20, 0x1F, 0x40} << kWave;
    // A2 covers OPDA with the A0 digits still "00", so it is patched first; A0 covers the MTR
    // chunk.
    PatchCode(img.bytes, a2, opda, mtr - opda);
    PatchCode(img.bytes, a0, mtr, img.size() - mtr);
    CloseImage(img.bytes);
    return img.bytes;
}

const MtrLayout kVr2 = {0x32, 5, 6, 2, 16,
                        {0xF0, 0x06, 0x43, 0x79, 0x06, 0x7F, 0x7F, 0xF7, 0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x07, 0x01, 0xF7},
                        0x00, {}, false};
const MtrLayout kVr3 = {0x34, 6, 7, 2, 16, {0xF0, 0x07, 0x43, 0x79, 0x07, 0x7F, 0x07, 0x01, 0xF7}, 0x00, {}, true};
const MtrLayout kVr4 = {0x39, 7, 8, 3, 32, {0xF0, 0x07, 0x43, 0x79, 0x08, 0x7F, 0x22, 0x00, 0xF7}, 0x20,
                        {'R', 'F', 0x00, 0x03, 0x03, 0x00, 0x00}, true};

TEST(KvelLayoutMtr, EachTargetByteForByte)
{
    const ContentsInfoRecord record = SmallRecord();
    struct Case {
        int target;
        const MtrLayout& layout;
        uint16_t channels;
        size_t length;
    };
    // The total lengths are given separately, so a slip in the expected image shows up on its own.
    // Stereo changes a single byte of the layout before the codes and the CRC, so the length stays
    // the same for both channel counts.
    for (const Case& c : {Case{1, kVr2, 1, 201}, Case{2, kVr3, 1, 213}, Case{3, kVr4, 1, 236}, Case{3, kVr4, 2, 236},
                          Case{2, kVr3, 2, 213}}) {
        SCOPED_TRACE(testing::Message() << "target " << c.target << " channels " << c.channels);
        std::unique_ptr<CKvelWriterBase> writer = CreateKvelWriter(c.target);
        ASSERT_TRUE(writer);
        const KvelBytes expected = ExpectedMtrFile(c.layout, c.channels == 2);
        EXPECT_EQ(expected.size(), c.length);
        const KvelBytes file = BuildWith(*writer, record, {c.channels, 8000, 8000}, kWave);
        EXPECT_EQ(file, expected) << Hex(file);
        EXPECT_EQ(kveltest::VerifyFile(file, c.target), "");
    }
}

// Without texts OPDA holds just the 0xFF block: 8 + 25 = 33 bytes, 20 more with the play-length
// chunk, and 7 more again for the extra tags of target 3.
TEST(KvelLayoutMtr, EmptyTextsLeaveOutTheTextBlock)
{
    const ContentsInfoRecord record{};
    struct Case {
        int target;
        uint32_t opdaLength;
    };
    for (const Case& c : {Case{1, 33}, Case{2, 53}, Case{3, 60}}) {
        std::unique_ptr<CKvelWriterBase> writer = CreateKvelWriter(c.target);
        const KvelBytes file = BuildWith(*writer, record, {1, 8000, 8}, {0x01});
        // The file header takes 8 bytes and CNTI 8 + 5.
        const size_t opda = 8 + 13;
        EXPECT_EQ(kveltest::ReadU32(file, opda + 4), c.opdaLength) << "target " << c.target;
        EXPECT_EQ(KvelBytes(file.begin() + opda + 8, file.begin() + opda + 12), (KvelBytes{'D', 'c', 'h', 0xFF}));
    }
}

TEST(KvelLayoutMtr, TicksFollowTheClipLength)
{
    // 0 ms, 1 ms and about 35 minutes: the tick count in the sequence and in the play-length chunk.
    struct Case {
        KvelClipInfo info;
        KvelBytes varLen;
        uint32_t ticks;
    };
    // 8388604 frames at 4000 Hz are 2097151 ms, which rounds up to 524288 ticks, or 32 * 16384,
    // hence 0xA0, 0x80, 0x00.
    for (const Case& c : {Case{{1, 8000, 0}, {0x00}, 0}, Case{{1, 8000, 8}, {0x01}, 1},
                          Case{{2, 4000, 8388604}, {0xA0, 0x80, 0x00}, 524288}}) {
        CKvelMtrWriter2 writer;
        const KvelBytes file = BuildWith(writer, {}, c.info, {0x01});
        EXPECT_EQ(writer.GetTicks(), int32_t(c.ticks));
        // The explicit length keeps the zero byte of the end mark in the search string. The two
        // tick counts stand directly before that mark, so they are found by stepping back from it.
        const size_t fin = kveltest::Find(file, std::string("\xFF\x2F\x00", 3));
        ASSERT_NE(fin, std::string::npos);
        KvelBytes twice = c.varLen;
        twice.insert(twice.end(), c.varLen.begin(), c.varLen.end());
        EXPECT_EQ(KvelBytes(file.begin() + long(fin - twice.size()), file.begin() + long(fin)), twice);
        // The tick count is the last four of the chunk's 12 data bytes: 8 bytes of header and 8 of
        // data come before it.
        EXPECT_EQ(kveltest::ReadU32(file, kveltest::Find(file, "Pro") + 16), c.ticks);
    }
}

// The artist goes into OPDA, which only the A2 code covers, so the A0 code over the MTR chunk must
// stay the same. The added text shifts what follows, so the digits are looked up in each file
// separately.
TEST(KvelLayoutMtr, TextsChangeOnlyTheOptionalDataCode)
{
    ContentsInfoRecord a = SmallRecord(), b = SmallRecord();
    std::strcpy(b.text[kTextArtist], "someone else");
    CKvelMtrWriter3 wa, wb;
    const KvelBytes fa = BuildWith(wa, a, kOneSecond8k, kWave), fb = BuildWith(wb, b, kOneSecond8k, kWave);
    const std::string a0(std::string("A0\0\6ZP11", 8));
    const size_t pa = kveltest::Find(fa, a0) + 8, pb = kveltest::Find(fb, a0) + 8;
    EXPECT_EQ(fa[pa], fb[pb]);
    EXPECT_EQ(fa[pa + 1], fb[pb + 1]);
    EXPECT_EQ(kveltest::VerifyFile(fb, 3), "");
}

// Measuring must agree with building for each target, whatever the escapes and left-out texts do
// to the length. The seed is fixed, so a reported round can be repeated.
TEST(KvelMeasure, EqualsTheBuiltLengthForRandomTextsAndLengths)
{
    std::mt19937 rng(4);
    const uint8_t codeTypes[] = {0, 1, 2, 0x23, 0x7E};
    for (int round = 0; round < 60; ++round) {
        ContentsInfoRecord record{};
        record.codeType = codeTypes[rng() % 5];
        record.copyStatus = uint8_t(rng());
        for (int k = 0; k < kContentsTextCount; ++k) {
            // Some texts ASCII (valid UTF-8 too), some any non-zero bytes.
            const int length = rng() % 3 == 0 ? 0 : int(rng() % 257);
            const unsigned top = rng() % 2 ? 127 : 255;
            // One character in four is a comma, which makes the escaped form of target 0 grow;
            // adding 1 keeps zero out, as it would end the text early.
            for (int i = 0; i < length; ++i)
                record.text[k][i] = char(rng() % 4 == 0 ? ',' : 1 + rng() % top);
        }
        const int target = int(rng() % 4);
        const uint16_t channels = target >= 2 ? uint16_t(1 + rng() % 2) : 1;
        const uint32_t rate = target == 0 ? 4000 : 4000 + rng() % 8000;
        const uint32_t frames = rng() % 50000;
        // Two samples share a byte and an odd count rounds up: 3 mono frames take 2 bytes. Zero
        // frames give an empty wave.
        const KvelBytes wave((uint64_t(frames) * channels + 1) / 2, 0x5A);
        std::unique_ptr<CKvelWriterBase> writer = CreateKvelWriter(target);
        const KvelBytes file = BuildWith(*writer, record, {channels, rate, frames}, wave);
        // A second writer does the measuring, so the result can't lean on anything the build left
        // in the first.
        std::unique_ptr<CKvelWriterBase> fresh = CreateKvelWriter(target);
        EXPECT_EQ(fresh->MeasureFile(record, {channels, rate, frames}, uint32_t(wave.size())), int64_t(file.size()))
            << "round " << round << " target " << target;
        EXPECT_EQ(kveltest::VerifyFile(file, target), "") << "round " << round;
    }
}

}  // namespace

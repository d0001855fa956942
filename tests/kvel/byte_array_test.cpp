// Byte-array helpers, variable-length numbers, ticks, CRC-16 and check codes.
#include <gtest/gtest.h>

#include <random>

#include "kvel/kvel_test_util.h"
#include "tvk/kvel/byte_array.h"
#include "tvk/kvel/kvel_crc16.h"
#include "tvk/kvel/kvel_writer.h"

namespace {

using kveltest::B;

using kveltest::BitwiseCrc;

// The stores go to odd offsets in a buffer filled with 0xEE, so the first and last bytes, still
// 0xEE, show that nothing is written outside the four and two bytes asked for. A null destination
// gives -1.
TEST(KvelBytes, BigEndianStoresAndAppends)
{
    KvelBytes a(8, 0xEE);
    EXPECT_EQ(PutU32BE(a.data() + 1, 0x12345678), 0);
    EXPECT_EQ(PutU16BE(a.data() + 5, 0xABCD), 0);
    EXPECT_EQ(a, (KvelBytes{0xEE, 0x12, 0x34, 0x56, 0x78, 0xAB, 0xCD, 0xEE}));
    EXPECT_EQ(PutU32BE(nullptr, 1), -1);
    EXPECT_EQ(PutU16BE(nullptr, 1), -1);

    KvelBytes b;
    EXPECT_EQ(AppendU32BE(b, 0x01020304), 0);
    EXPECT_EQ(AppendU16BE(b, 0x0506), 0);
    EXPECT_EQ(b, (KvelBytes{1, 2, 3, 4, 5, 6}));
}

// A null source, a zero count and a negative count each return -1, and the final comparison shows
// that these refusals leave the array as the one good append made it.
TEST(KvelBytes, AppendBytesRefusesNothingToAppend)
{
    KvelBytes a{9};
    const uint8_t src[3] = {1, 2, 3};
    EXPECT_EQ(AppendBytes(a, src, 3), 0);
    EXPECT_EQ(AppendBytes(a, nullptr, 3), -1);
    EXPECT_EQ(AppendBytes(a, src, 0), -1);
    EXPECT_EQ(AppendBytes(a, src, -5), -1);
    EXPECT_EQ(a, (KvelBytes{9, 1, 2, 3}));
}

// What BeginChunk returns is handed to the matching EndChunk, the inner chunk first. The inner
// chunk takes 3 name bytes, a type byte, 4 length bytes and 1 body byte, so the outer length is 9,
// without the outer chunk's own 8 header bytes. The leading 0x77 makes the outer chunk start at a
// position other than 0.
TEST(KvelBytes, ChunkLengthCountsTheBodyOnly)
{
    KvelBytes a{0x77};
    const size_t outer = BeginChunk(a, "OPDA");
    const size_t inner = BeginChunk(a, "Dch", 0xFF);
    a.push_back(0x42);
    EndChunk(a, inner);
    EndChunk(a, outer);
    kveltest::Image expected;
    expected << B{0x77} << "OPDA" << B{0, 0, 0, 9} << "Dch" << B{0xFF, 0, 0, 0, 1, 0x42};
    EXPECT_EQ(a, expected.bytes);
}

struct VarLenCase {
    uint32_t value;
    KvelBytes bytes;
};

class KvelVarLen : public testing::TestWithParam<VarLenCase> {};

// Each byte but the last has its top bit set, and the return value is the number of bytes
// appended. For example 200 = 1 * 128 + 72 becomes 0x81, 0x48.
TEST_P(KvelVarLen, SevenBitGroupsMostSignificantFirst)
{
    KvelBytes a;
    EXPECT_EQ(AppendVarLen(a, GetParam().value), int(GetParam().bytes.size()));
    EXPECT_EQ(a, GetParam().bytes);
}

// The values sit on both sides of each length step: 127 and 128, 16383 and 16384, 2097151 and
// 2097152. The largest 32-bit value needs five bytes, of which the first carries only the top four
// bits, hence 0x8F.
INSTANTIATE_TEST_SUITE_P(Values, KvelVarLen,
                         testing::Values(VarLenCase{0, {0x00}}, VarLenCase{127, {0x7F}}, VarLenCase{128, {0x81, 0x00}},
                                         VarLenCase{200, {0x81, 0x48}}, VarLenCase{250, {0x81, 0x7A}},
                                         VarLenCase{16383, {0xFF, 0x7F}}, VarLenCase{16384, {0x81, 0x80, 0x00}},
                                         VarLenCase{2097151, {0xFF, 0xFF, 0x7F}},
                                         VarLenCase{2097152, {0x81, 0x80, 0x80, 0x00}},
                                         VarLenCase{0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}}));

// The code selects the tick length: in the values below, 2 stands for 4 ms, 3 for 5 ms, 0x10 for
// 10 ms and 0x11 for 20 ms. A ticks value of -1 means that the call refuses the input.
struct TicksCase {
    int64_t ms;
    int code;
    int64_t ticks;
};

class KvelTicks : public testing::TestWithParam<TicksCase> {};

TEST_P(KvelTicks, PartialTicksRoundUp)
{
    EXPECT_EQ(CKvelWriterBase::MsToTicks(GetParam().ms, GetParam().code), GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(Values, KvelTicks,
                         testing::Values(TicksCase{0, 2, 0}, TicksCase{1, 2, 1}, TicksCase{4, 2, 1}, TicksCase{5, 2, 2},
                                         TicksCase{66040, 2, 16510}, TicksCase{2097151, 2, 524288},
                                         TicksCase{10, 7, -1}, TicksCase{-1, 2, -1}, TicksCase{6, 3, 2},
                                         TicksCase{5, 3, 1}, TicksCase{11, 0x10, 2}, TicksCase{10, 0x10, 1},
                                         TicksCase{21, 0x11, 2}, TicksCase{20, 0x11, 1}, TicksCase{0, 0x11, 0}));

TEST(KvelCrc, CheckValueAndEmptyInput)
{
    const std::string check = "123456789";
    EXPECT_EQ(KvelCrc16(std::span(reinterpret_cast<const uint8_t*>(check.data()), check.size())), 0xD64E);
    EXPECT_EQ(KvelCrc16({}), 0x0000);
}

// KvelCrc16 is compared with a bit-by-bit reference. Lengths 0 to 69 leave every remainder from 0
// to 7 after the eight-byte steps, and the long input ends with a remainder of 3. The fixed seed
// keeps a failure repeatable.
TEST(KvelCrc, MatchesBitwiseDefinitionAtEveryLength)
{
    // Lengths around the eight-byte steps, on random data and on runs of 0xFF.
    std::mt19937 rng(1);
    for (size_t n = 0; n < 70; ++n) {
        KvelBytes random(n), ones(n, 0xFF);
        for (auto& b : random)
            b = uint8_t(rng());
        EXPECT_EQ(KvelCrc16(random), BitwiseCrc(random.data(), n)) << "length " << n;
        EXPECT_EQ(KvelCrc16(ones), BitwiseCrc(ones.data(), n)) << "length " << n;
    }
    KvelBytes big(100003);
    for (auto& b : big)
        b = uint8_t(rng());
    EXPECT_EQ(KvelCrc16(big), BitwiseCrc(big.data(), big.size()));
}

// The code packs two ASCII digits, the one from the higher CRC bits in the high byte: a CRC of
// 0xD64E would give '6' and 'E'. The letter count makes sure that digits above 9 really came up,
// as otherwise the case of the letters would go untested.
TEST(KvelCheckCode, UpperCaseDigitsOfCrcBits8To11And0To3)
{
    std::mt19937 rng(2);
    int letters = 0;
    for (int i = 0; i < 200; ++i) {
        KvelBytes chunk(1 + rng() % 40);
        for (auto& b : chunk)
            b = uint8_t(rng());
        const std::string expected = kveltest::RefCheckCode(chunk.data(), chunk.size());
        const uint16_t code = CKvelWriterBase::CheckCode(chunk);
        EXPECT_EQ(code >> 8, uint8_t(expected[0]));
        EXPECT_EQ(code & 0xFF, uint8_t(expected[1]));
        letters += (code >> 8) >= 'A';
    }
    EXPECT_GT(letters, 0) << "upper-case letters occur";
}

// The mask 0x0F0F leaves only 256 different values, so among 5000 random chunks a pair that agrees
// there turns up early and ends the test. Chunks with equal CRCs are passed over, since they would
// prove nothing about the unused bits. Running out of chunks is a failure, because nothing would
// have been compared.
TEST(KvelCheckCode, IgnoresCrcBits4To7And12To15)
{
    // Two chunks whose CRCs differ only in the unused bits give the same code.
    std::mt19937 rng(3);
    std::vector<std::pair<uint16_t, KvelBytes>> seen;
    for (int i = 0; i < 5000; ++i) {
        KvelBytes chunk{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
        const uint16_t crc = BitwiseCrc(chunk.data(), chunk.size());
        for (const auto& [other, otherChunk] : seen)
            if (other != crc && (other & 0x0F0F) == (crc & 0x0F0F)) {
                EXPECT_EQ(CKvelWriterBase::CheckCode(chunk), CKvelWriterBase::CheckCode(otherChunk));
                return;
            }
        seen.emplace_back(crc, chunk);
    }
    FAIL() << "no pair found";
}

// Exposes the file frame of the writers.
class FrameOnly : public CKvelWriterBase {
public:
    // Ignores the record, clip and wave data and shows the order a writer must keep: StartFile,
    // then the chunks, then CloseFile once the contents are complete.
    int Build(const ContentsInfoRecord&, const KvelClipInfo&, std::span<const uint8_t>, KvelBytes& output) override
    {
        StartFile(output);
        EndChunk(output, BeginChunk(output, "EMPT"));
        CloseFile(output);
        return 0;
    }
};

// The output array starts with three stale bytes, so the comparison also shows that a build
// replaces old contents instead of appending to them. The file length 0x0A is the 8 bytes of the
// empty chunk plus the 2 CRC bytes. The CRC covers everything before it, the length field
// included, and is stored high byte first.
TEST(KvelFrame, SingleEmptyChunkFile)
{
    FrameOnly writer;
    KvelBytes file{1, 2, 3};
    ContentsInfoRecord record{};
    EXPECT_EQ(writer.Build(record, {}, {}, file), 0);
    kveltest::Image expected;
    expected << "MMMD" << B{0, 0, 0, 0x0A} << "EMPT" << B{0, 0, 0, 0};
    const uint16_t crc = BitwiseCrc(expected.bytes.data(), expected.size());
    expected << B{crc >> 8, crc & 0xFF};
    EXPECT_EQ(file, expected.bytes);
}

}  // namespace

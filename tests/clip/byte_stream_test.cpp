/*
 * Pins down the contract of the byte streams: short reads, the end, failure, seeking and
 * buffering. The memory stream is mostly run both copying and borrowing its image, since callers
 * should see no difference while the image lives. CountingSource puts a tiny buffer over a vector
 * and counts raw reads, which shows when the buffered layer goes back to its source. Reaching the
 * end is not a failure, whereas moving past it is, and that state lasts until Rewind.
 */
#include "tvk/clip/byte_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using Use = CMemoryByteStream::ImageUse;

// Byte i holds the value i, so a value read back tells the position it came from. This holds up to
// 256 bytes, after which the values wrap.
std::vector<uint8_t> Ramp(size_t n)
{
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), uint8_t(0));
    return v;
}

// A source with a small buffer that counts its raw reads, to watch the buffered
// layer refill and skip.
class CountingSource : public CByteStream {
public:
    CountingSource(std::vector<uint8_t> bytes, int32_t capacity) : m_bytes(std::move(bytes))
    {
        AllocateBuffer(capacity);
    }
    // Delivers what is left when less than length remains, and 0 at the end: 50 bytes read 16 at a
    // time come as 16, 16, 16, 2, 0. The calls that return 0 are counted too.
    int32_t RawRead(void* destination, int32_t length) override
    {
        ++rawReads;
        const int32_t n = std::min<int32_t>(length, int32_t(m_bytes.size()) - m_pos);
        std::memcpy(destination, m_bytes.data() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    // Moves only the source position; rawReads keeps counting across a rewind.
    int32_t RawRewind() override
    {
        m_pos = 0;
        return 0;
    }
    int32_t RawSize() override { return int32_t(m_bytes.size()); }
    int rawReads = 0;

private:
    std::vector<uint8_t> m_bytes;
    int32_t m_pos = 0;
};

TEST(MemoryByteStream, EmptyImageDeliversNothing)
{
    // A real byte behind a length of 0: a stream that ignored the length would deliver 7.
    const uint8_t image[1] = {7};
    for (Use use : {Use::Copy, Use::Borrow}) {
        CMemoryByteStream s(image, 0, use);
        EXPECT_FALSE(s.Failed());
        EXPECT_EQ(s.GetByte(), -1);
        EXPECT_EQ(s.Size(), 0);
        // Asked again after reading at the end, because running out of bytes must not count as a
        // failure.
        EXPECT_FALSE(s.Failed());
        EXPECT_TRUE(s.EndReached());
    }
}

TEST(MemoryByteStream, ShortReadThenZero)
{
    const auto image = Ramp(10);
    for (Use use : {Use::Copy, Use::Borrow}) {
        CMemoryByteStream s(image.data(), 10, use);
        uint8_t out[10] = {};
        ASSERT_EQ(s.Skip(6), 0);
        EXPECT_EQ(s.Read(out, 10), 4);
        EXPECT_EQ(out[0], 6);
        EXPECT_EQ(out[3], 9);
        EXPECT_EQ(s.Read(out, 10), 0);
        EXPECT_EQ(s.Tell(), 10);
        // A null destination gives -1 even at the end, where a valid one gives 0.
        EXPECT_EQ(s.Read(nullptr, 1), -1);
    }
}

TEST(MemoryByteStream, CopyOutlivesTheImage)
{
    auto image = Ramp(16);
    CMemoryByteStream s(image.data(), uint32_t(image.size()));
    EXPECT_EQ(s.GetByte(), 0);
    // Overwritten before the memory is released, so a stream still reading the caller's image
    // would deliver 0xEE instead of the ramp.
    std::fill(image.begin(), image.end(), 0xEE);
    image.clear();
    image.shrink_to_fit();
    uint8_t out[15];
    ASSERT_EQ(s.Read(out, 15), 15);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[14], 15);
}

// A copying stream never looks at the caller's image again once constructed:
// seeking and rewinding read its own copy. The image is gone before the
// first read here, so any read of it is a read of freed memory.
TEST(MemoryByteStream, CopySeeksAndRewindsWithoutTheImage)
{
    auto image = std::make_unique<std::vector<uint8_t>>(Ramp(16));
    CMemoryByteStream s(image->data(), uint32_t(image->size()));
    std::fill(image->begin(), image->end(), 0xEE);
    image.reset();
    EXPECT_EQ(s.Size(), 16);
    EXPECT_EQ(s.GetByte(), 0);
    ASSERT_EQ(s.Seek(9), 0);
    EXPECT_EQ(s.GetByte(), 9);
    ASSERT_EQ(s.Rewind(), 0);
    uint8_t out[16];
    ASSERT_EQ(s.Read(out, 16), 16);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), Ramp(16));
    ASSERT_EQ(s.Seek(3), 0);
    // Skip counts from the current position: 3 + 10 = 13.
    ASSERT_EQ(s.Skip(10), 0);
    EXPECT_EQ(s.GetByte(), 13);
}

TEST(MemoryByteStream, SkipPastTheEndFails)
{
    const auto image = Ramp(8);
    for (Use use : {Use::Copy, Use::Borrow}) {
        CMemoryByteStream s(image.data(), 8, use);
        EXPECT_EQ(s.GetByte(), 0);
        EXPECT_EQ(s.Skip(7), 0);  // exactly to the end
        EXPECT_FALSE(s.Failed());
        EXPECT_EQ(s.Skip(1), -1);
        EXPECT_TRUE(s.Failed());
        EXPECT_EQ(s.GetByte(), -1);
        // Size fails as well in this state, although the image has not changed.
        EXPECT_EQ(s.Size(), -1);
        EXPECT_EQ(s.Skip(-1), -1);
        // Rewind is the one way out of the failed state.
        EXPECT_EQ(s.Rewind(), 0);
        EXPECT_FALSE(s.Failed());
        EXPECT_EQ(s.GetByte(), 0);
    }
}

TEST(MemoryByteStream, SeekAndTell)
{
    const auto image = Ramp(12);
    for (Use use : {Use::Copy, Use::Borrow}) {
        CMemoryByteStream s(image.data(), 12, use);
        ASSERT_EQ(s.Seek(5), 0);
        EXPECT_EQ(s.Tell(), 5);
        EXPECT_EQ(s.GetByte(), 5);
        EXPECT_EQ(s.Tell(), 6);
        // The size itself is a valid target and leaves the stream at the end; 13, one further,
        // fails below.
        ASSERT_EQ(s.Seek(12), 0);
        EXPECT_EQ(s.GetByte(), -1);
        EXPECT_TRUE(s.EndReached());
        ASSERT_EQ(s.Seek(2), 0);  // clears the end
        EXPECT_EQ(s.GetByte(), 2);
        EXPECT_EQ(s.Seek(13), -1);
        EXPECT_TRUE(s.Failed());
        EXPECT_EQ(s.Seek(0), -1);  // a failed stream stays failed until Rewind
    }
}

// The results are wider than 32 bits, so four 0xFF bytes give 4294967295 and stay distinct from
// -1, which reports too few bytes.
TEST(MemoryByteStream, FourByteNumbers)
{
    const uint8_t image[] = {1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF, 9, 9, 9};
    CMemoryByteStream s(image, sizeof image);
    EXPECT_EQ(s.ReadU32LE(), 0x04030201);
    EXPECT_EQ(s.ReadU32BE(), int64_t(0xFFFFFFFF));
    EXPECT_EQ(s.ReadU32BE(), -1);  // three bytes left
    // Succeeds without a Rewind, so the number cut short above did not put the stream into the
    // failed state.
    ASSERT_EQ(s.Seek(0), 0);
    EXPECT_EQ(s.ReadU32BE(), 0x01020304);
}

// A null image has size -1, while an empty one has size 0.
TEST(MemoryByteStream, NullImageHasNoSize)
{
    CMemoryByteStream s(nullptr, 100);
    EXPECT_EQ(s.GetByte(), -1);
    EXPECT_EQ(s.Size(), -1);
}

// 0x80000000 is one more than an int32_t can hold. Only one byte backs the claimed size, so the
// refusal must come before the image is read.
TEST(MemoryByteStream, RefusesImagesOf2GiB)
{
    const uint8_t byte = 0;
    CMemoryByteStream s(&byte, 0x80000000u, Use::Borrow);
    EXPECT_TRUE(s.Failed());
    EXPECT_EQ(s.GetByte(), -1);
}

// Bulk reads must deliver exactly what one GetByte per byte delivers, across
// buffer refills of every alignment.
TEST(ByteStream, BulkReadMatchesByteReads)
{
    const auto bytes = Ramp(50);
    for (int32_t capacity : {1, 3, 7, 16, 64}) {
        for (int32_t chunk : {1, 2, 5, 13, 100}) {
            // Two sources with equal contents and capacity, so that the raw reads of the two ways
            // of reading can be compared.
            CountingSource bulk(bytes, capacity);
            CountingSource single(bytes, capacity);
            std::vector<uint8_t> a, b;
            uint8_t out[100];
            for (int32_t n; (n = bulk.Read(out, chunk)) > 0;)
                a.insert(a.end(), out, out + n);
            for (int c; (c = single.GetByte()) >= 0;)
                b.push_back(uint8_t(c));
            EXPECT_EQ(a, bytes) << capacity << " " << chunk;
            EXPECT_EQ(b, bytes);
            EXPECT_EQ(bulk.Tell(), 50);
            // Equal counts mean that Read refills just as often as GetByte does, whatever the
            // chunk size, and does not go around the buffer for large requests.
            EXPECT_EQ(bulk.rawReads, single.rawReads) << capacity << " " << chunk;
        }
    }
}

// With a capacity of 8, the first GetByte brings in bytes 0 to 7. Skip(5) then moves from 1 to 6,
// still inside the buffer, so the count stays at 1.
TEST(ByteStream, SkipWithinTheBufferReadsNothingNew)
{
    CountingSource s(Ramp(40), 8);
    EXPECT_EQ(s.GetByte(), 0);
    EXPECT_EQ(s.rawReads, 1);
    EXPECT_EQ(s.Skip(5), 0);
    EXPECT_EQ(s.rawReads, 1);
    EXPECT_EQ(s.GetByte(), 6);
    // Past the buffer: the rest is read and discarded, the position stays right.
    EXPECT_EQ(s.Skip(20), 0);
    EXPECT_EQ(s.Tell(), 27);
    EXPECT_EQ(s.GetByte(), 27);
    // The position is 28 of 40, so only 12 bytes are left to skip.
    EXPECT_EQ(s.Skip(100), -1);
    EXPECT_TRUE(s.Failed());
}

TEST(ByteStream, RewindAndSeekThroughTheRawLayer)
{
    CountingSource s(Ramp(30), 4);
    uint8_t out[10];
    ASSERT_EQ(s.Read(out, 10), 10);
    // The source is read in blocks of 4 and so runs ahead of the stream's own position; Seek and
    // Rewind must drop the buffered bytes or allow for them.
    ASSERT_EQ(s.Seek(17), 0);
    EXPECT_EQ(s.GetByte(), 17);
    ASSERT_EQ(s.Rewind(), 0);
    EXPECT_EQ(s.Tell(), 0);
    EXPECT_EQ(s.GetByte(), 0);
    EXPECT_EQ(s.Size(), 30);
}

}  // namespace

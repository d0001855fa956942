/*
 * Builds small chunk images in memory and checks how the little-endian RIFF reader and the
 * big-endian IFF reader walk them. A reader comes to a chunk through FindChunk, or through
 * ReadChunkHeader followed by ReadSize; from then on its reads are bounded by the size of that
 * body. SkipRest moves on to the next header, and SeekTo drops the current chunk. CChunkDataStream
 * presents the current body as a stream for a nested reader, and both then move the one position
 * in the underlying image.
 */
#include "tvk/clip/chunk_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "clip/audio_image_builder.h"

namespace {

using testimg::Bytes;
using testimg::ByteWriter;

struct Image {
    // The stream is built over the buffer held by bytes, so bytes must stay declared before
    // stream: members are initialised in declaration order. The buffer must not be resized while
    // the stream is in use.
    explicit Image(Bytes b) : bytes(std::move(b)), stream(bytes.data(), uint32_t(bytes.size())) {}
    Bytes bytes;
    CMemoryByteStream stream;
};

TEST(ChunkReader, FindChunkSkipsOddBodiesAndTheirPad)
{
    for (bool big : {false, true}) {
        ByteWriter w(big);
        // The 3-byte body is followed by one pad byte, so "data" has its header at 8 + 3 + 1 = 12.
        // A search that forgot the pad would look for a header at 11 and miss it.
        w.Chunk("junk", {1, 2, 3}).Chunk("data", {10, 11, 12, 13});
        Image img(w.bytes());
        std::unique_ptr<CChunkReader> r;
        if (big)
            r = std::make_unique<CIffChunkReader>(&img.stream);
        else
            r = std::make_unique<CRiffChunkReader>(&img.stream);
        EXPECT_EQ(r->FindChunk("data"), 4);
        EXPECT_EQ(r->ChunkStart(), 12);
        uint8_t out[8];
        // The request for 8 bytes is cut to the 4 that the body holds, and the count tells the
        // caller so.
        EXPECT_EQ(r->ReadBytes(out, 8), 4);
        EXPECT_EQ(out[0], 10);
        EXPECT_EQ(out[3], 13);
        EXPECT_EQ(r->ReadByte(), -1);
    }
}

TEST(ChunkReader, FindChunkFailures)
{
    struct Case {
        const char* name;
        Bytes image;
    };
    // The third argument of Chunk replaces the size written in the header, so a header can claim
    // more than the bytes that follow it. FindChunk answers -1 for such a chunk instead of
    // returning a shortened size.
    const Case cases[] = {
        {"declared size past the end", ByteWriter(false).Chunk("data", {1, 2, 3, 4}, 5).bytes()},
        {"size of 2^31", ByteWriter(false).Chunk("data", {1, 2}, 0x80000000ll).bytes()},
        {"size of 2^32 - 1", ByteWriter(false).Chunk("data", {1, 2}, 0xFFFFFFFFll).bytes()},
        {"skipped chunk runs past the end", ByteWriter(false).Chunk("junk", {1}, 40).Chunk("data", {}).bytes()},
        {"no such chunk", ByteWriter(false).Chunk("junk", {1, 2}).bytes()},
        {"truncated header", Bytes{'d', 'a', 't', 'a', 4, 0}},
    };
    for (const auto& c : cases) {
        Image img(c.image);
        CRiffChunkReader r(&img.stream);
        EXPECT_EQ(r.FindChunk("data"), -1) << c.name;
    }
}

TEST(ChunkReader, ReadSizeRejectsTopBit)
{
    Image img(Bytes{0x00, 0x00, 0x00, 0x80, 0x7F, 0xFF, 0xFF, 0xFF});
    // Both readers share one stream. The refused ReadSize still consumes its 4 bytes, which is why
    // the big-endian reader picks up at the second group.
    CRiffChunkReader r(&img.stream);
    EXPECT_EQ(r.ReadSize(), -1);
    EXPECT_EQ(r.ChunkSize(), 0);
    CIffChunkReader big(&img.stream);
    // ReadSize accepts the largest positive 32-bit value although the stream has no bytes left: it
    // checks the sign range, not whether the body fits.
    EXPECT_EQ(big.ReadSize(), 0x7FFFFFFF);
}

TEST(ChunkReader, NumbersInEachByteOrder)
{
    // Two 32-bit numbers and one odd byte, 9 in all. The odd length also makes the writer add a
    // pad, which must not be readable as data.
    const Bytes body = {1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0x34};
    for (bool big : {false, true}) {
        ByteWriter w(big);
        w.Chunk("nums", body);
        Image img(w.bytes());
        std::unique_ptr<CChunkReader> r;
        if (big)
            r = std::make_unique<CIffChunkReader>(&img.stream);
        else
            r = std::make_unique<CRiffChunkReader>(&img.stream);
        ASSERT_EQ(r->FindChunk("nums"), 9);
        EXPECT_EQ(r->ReadU32(), big ? 0x01020304 : 0x04030201);
        EXPECT_LT(r->ReadU32(), 0);  // 0xFFFFFFFF comes out negative
        // One body byte left: ReadU16 consumes it and fails.
        EXPECT_EQ(r->ReadU16(), -1);
        // 4 + 4 + 1: the byte taken by the failed ReadU16 counts as consumed.
        EXPECT_EQ(r->BodyConsumed(), 9);
        EXPECT_EQ(r->ReadByte(), -1);
    }
}

TEST(ChunkReader, SeekInChunkAndSeekTo)
{
    Image img(ByteWriter(false).Chunk("aaaa", {1, 2, 3, 4, 5, 6}).Chunk("bbbb", {7, 8}).bytes());
    CRiffChunkReader r(&img.stream);
    EXPECT_EQ(r.SeekInChunk(0), -1);  // no header yet
    ASSERT_EQ(r.FindChunk("aaaa"), 6);
    EXPECT_EQ(r.SeekInChunk(-1), -1);
    // Seeks count from the start of the body, so offset 4 holds the fifth value; reading it moves
    // the body position to 5.
    ASSERT_EQ(r.SeekInChunk(4), 0);
    EXPECT_EQ(r.ReadByte(), 5);
    EXPECT_EQ(r.BodyPosition(), 5);
    ASSERT_EQ(r.SeekInChunk(100), 0);  // clamped to the end of the body
    EXPECT_EQ(r.ReadByte(), -1);
    // The body of "aaaa" runs from 8 to 14, so the clamped seek stops at 8 + 6, which is the
    // header of "bbbb".
    EXPECT_EQ(r.StreamTell(), 14);
    ASSERT_EQ(r.SeekTo(0), 0);
    // SeekTo forgets the current chunk, so the old size cannot bound reads at the new position.
    // The next FindChunk then scans from offset 0.
    EXPECT_EQ(r.ChunkSize(), 0);
    EXPECT_EQ(r.FindChunk("bbbb"), 2);
    EXPECT_EQ(r.ReadU16(), 0x0807);
}

TEST(ChunkReader, SkipRestStepsOverThePad)
{
    Image img(ByteWriter(true).Chunk("odd ", {1, 2, 3}).Chunk("next", {9}).bytes());
    CIffChunkReader r(&img.stream);
    ASSERT_STREQ(r.ReadChunkHeader(), "odd ");
    ASSERT_EQ(r.ReadSize(), 3);
    EXPECT_EQ(r.ReadByte(), 1);
    // One of three bytes was read, so a skip of 10 covers the remaining 2 and reports that count.
    EXPECT_EQ(r.SkipBytes(10), 2);
    // No body bytes are left, yet SkipRest still has to move from 11 to 12, over the pad. Without
    // this step the next header would begin with the pad byte.
    ASSERT_EQ(r.SkipRest(), 0);
    ASSERT_STREQ(r.ReadChunkHeader(), "next");
    ASSERT_EQ(r.ReadSize(), 1);
    EXPECT_EQ(r.ReadByte(), 9);
}

TEST(ChunkReader, ClampSizeToStream)
{
    Image img(ByteWriter(true).Chunk("FORM", {1, 2, 3, 4}, 1000).bytes());
    CIffChunkReader r(&img.stream);
    EXPECT_EQ(r.ClampSizeToStream(), -1);  // before the first header
    ASSERT_NE(r.ReadChunkHeader(), nullptr);
    // ReadSize reports the declared 1000 unchecked. ClampSizeToStream then lowers it to the 4
    // bytes present, and later reads obey the lowered size.
    ASSERT_EQ(r.ReadSize(), 1000);
    EXPECT_EQ(r.ClampSizeToStream(), 4);
    uint8_t out[10];
    EXPECT_EQ(r.ReadBytes(out, 10), 4);
}

// A chunk nested in another is read through a data stream over the outer body,
// and nothing outside that body is visible to the inner reader.
TEST(ChunkDataStream, NestedChunksStayInsideTheBody)
{
    ByteWriter inner(false);
    // Within the RIFF body the tag is at 0, "aaaa" at 4 and "bbbb" at 16, and the body ends at 28.
    // In the image "cccc" follows at 8 + 28 = 36.
    inner.Tag("WAVE").Chunk("aaaa", {1, 2, 3}).Chunk("bbbb", {4, 5, 6, 7});
    ByteWriter outer(false);
    outer.Chunk("RIFF", inner.bytes()).Chunk("cccc", {8, 8});
    Image img(outer.bytes());
    CRiffChunkReader r(&img.stream);
    ASSERT_EQ(r.FindChunk("RIFF"), int32_t(inner.bytes().size()));
    CChunkDataStream body(&r);
    EXPECT_EQ(body.Size(), int32_t(inner.bytes().size()));
    EXPECT_EQ(body.GetByte(), 'W');
    // GetByte took the first letter of the tag; skipping the other three puts the nested reader on
    // a chunk header.
    ASSERT_EQ(body.Skip(3), 0);
    CRiffChunkReader sub(&body);
    EXPECT_EQ(sub.FindChunk("bbbb"), 4);
    EXPECT_EQ(sub.ChunkStart(), 16);          // relative to the RIFF body
    EXPECT_EQ(r.StreamTell(), 8 + 16 + 8);    // the image position
    uint8_t out[4];
    EXPECT_EQ(sub.ReadBytes(out, 4), 4);
    EXPECT_EQ(out[3], 7);
    ASSERT_EQ(sub.SeekTo(4), 0);
    EXPECT_EQ(sub.FindChunk("cccc"), -1);     // lies after the RIFF body

    // The body stream cannot rewind (it has no buffer) but can seek.
    ASSERT_EQ(body.Seek(0), 0);
    EXPECT_EQ(body.GetByte(), 'W');
    uint8_t all[64];
    // One byte was taken after the seek, so 27 of the 28 are left. After that Read reports 0,
    // while GetByte reports -1.
    EXPECT_EQ(body.Read(all, 64), int32_t(inner.bytes().size()) - 1);
    EXPECT_EQ(body.Read(all, 64), 0);
    EXPECT_EQ(body.GetByte(), -1);
    EXPECT_EQ(body.Rewind(), -1);
    EXPECT_TRUE(body.Failed());
}

// Asking a nested chunk for more than its body holds ends at that body, not at
// the enclosing one: the next chunk stays readable, and so does the body stream
// after a read of no bytes.
TEST(ChunkDataStream, ReadingPastANestedBodyKeepsTheNextChunk)
{
    ByteWriter inner(false);
    inner.Tag("WAVE").Chunk("aaaa", {1, 2, 3}).Chunk("bbbb", {4, 5});
    ByteWriter outer(false);
    outer.Chunk("RIFF", inner.bytes());
    Image img(outer.bytes());
    CRiffChunkReader r(&img.stream);
    ASSERT_GT(r.FindChunk("RIFF"), 0);
    CChunkDataStream body(&r);
    uint8_t out[8];
    EXPECT_EQ(body.Read(out, 0), 0);
    EXPECT_FALSE(body.EndReached());
    EXPECT_EQ(body.GetByte(), 'W');
    ASSERT_EQ(body.Skip(3), 0);
    CRiffChunkReader sub(&body);
    ASSERT_EQ(sub.FindChunk("aaaa"), 3);
    EXPECT_EQ(sub.ReadBytes(out, 8), 3);
    // An exhausted body gives 0 bytes; the pad that follows it is left for SkipRest.
    EXPECT_EQ(sub.ReadBytes(out, 8), 0);   // the body of "aaaa" is exhausted
    EXPECT_EQ(sub.ReadBytes(out, 0), 0);
    ASSERT_EQ(sub.SkipRest(), 0);
    EXPECT_EQ(sub.FindChunk("bbbb"), 2);
    EXPECT_EQ(sub.ReadU16(), 0x0504);
}

}  // namespace

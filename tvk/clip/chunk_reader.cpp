/*
 * Walks chunks over a byte stream and can present a chunk's body as a stream again, so that a
 * second reader can parse chunks nested in it. Callers read a header, then its size, then the
 * body; body reads are limited by the stored size and counted in m_nBodyPos. CChunkDataStream
 * passes its reads, skips and seeks to the reader, so both move the same underlying stream, and
 * mixing direct reader calls with stream calls shifts what the other sees next.
 */
#include "tvk/clip/chunk_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

CChunkReader::CChunkReader(CByteStream* stream) : m_pStream(stream) {}

CChunkReader::~CChunkReader() = default;

// The value arrives in 64 bits so that -1 for a missing size stays distinct from the size
// 0xFFFFFFFF; both are refused. A refused size leaves a chunk of size 0, from which body reads
// deliver nothing.
int32_t CChunkReader::AcceptSize(int64_t value)
{
    m_nBodyPos = 0;
    if (value < 0 || value > std::numeric_limits<int32_t>::max() || m_pStream->Failed()) {
        m_nChunkSize = 0;
        return -1;
    }
    m_nChunkSize = int32_t(value);
    return m_nChunkSize;
}

const char* CChunkReader::ReadChunkHeader()
{
    if (!m_pStream)
        return nullptr;
    const int32_t start = m_pStream->Tell();
    if (start < 0)
        return nullptr;
    // The start is recorded before the id is consumed, since all body offsets are computed as
    // start + 8. The previous chunk's size stays in force until ReadSize replaces it, so no body
    // read may come in between.
    m_nChunkStart = start;
    m_nBodyPos = 0;
    for (int i = 0; i < 4; ++i) {
        const int b = m_pStream->GetByte();
        if (b < 0)
            return nullptr;
        m_szId[i] = char(b);
    }
    return m_szId;
}

int CChunkReader::ReadByte()
{
    if (m_nBodyPos >= m_nChunkSize)
        return -1;
    const int b = m_pStream->GetByte();
    if (b >= 0)
        ++m_nBodyPos;
    return b;
}

int32_t CChunkReader::ReadBytes(void* destination, int32_t length)
{
    if (!destination || length < 0)
        return -1;
    const int32_t wanted = std::min(length, BodyLeft());
    // Nothing left of this body is not the end of the stream: a read of no
    // bytes would mark an enclosing chunk's stream ended.
    if (wanted <= 0)
        return 0;
    const int32_t n = m_pStream->Read(destination, wanted);
    if (n > 0)
        m_nBodyPos += n;
    return n;
}

int32_t CChunkReader::SkipBytes(int32_t count)
{
    if (count < 0)
        return -1;
    const int32_t n = std::min(count, BodyLeft());
    if (m_pStream->Skip(n) < 0)
        return -1;
    m_nBodyPos += n;
    return n;
}

// The pad byte is not counted in the chunk size, so SkipBytes cannot reach it and it is skipped
// separately. With size 5 and 2 bytes consumed, 3 body bytes and then 1 pad byte are skipped.
int CChunkReader::SkipRest()
{
    if (SkipBytes(BodyLeft()) < 0)
        return -1;
    if ((m_nFlags & kPadOddChunks) && (m_nChunkSize & 1))
        return m_pStream->Skip(1) < 0 ? -1 : 0;
    return 0;
}

int CChunkReader::SeekTo(int32_t streamPosition)
{
    // With size 0, body reads yield nothing until another header and size have been read.
    m_nChunkSize = 0;
    m_nBodyPos = 0;
    return m_pStream->Seek(streamPosition) < 0 ? -1 : 0;
}

int CChunkReader::SeekInChunk(int32_t offset)
{
    if (m_nChunkStart < 0 || offset < 0)
        return -1;
    const int32_t clamped = std::min(offset, m_nChunkSize);
    // The 8 covers the id and size fields. For a chunk at 12 of size 16, offset 100 is clamped to
    // 16 and the target is 36; the sum is 64-bit because a start near 2^31 would overflow.
    const int64_t target = int64_t(m_nChunkStart) + 8 + clamped;
    if (target > std::numeric_limits<int32_t>::max() || m_pStream->Seek(int32_t(target)) < 0)
        return -1;
    m_nBodyPos = clamped;
    return 0;
}

int32_t CChunkReader::StreamTell() { return m_pStream->Tell(); }

// Derived from the stream itself, so unlike BodyConsumed it also reflects bytes taken from the
// stream without going through this reader.
int32_t CChunkReader::BodyPosition() { return m_pStream->Tell() - m_nChunkStart - 8; }

int32_t CChunkReader::FindChunk(const char* id)
{
    if (!id)
        return -1;
    for (;;) {
        if (!ReadChunkHeader())
            return -1;
        const int32_t size = ReadSize();
        if (size < 0)
            return -1;
        if (std::memcmp(m_szId, id, 4) == 0) {
            // A chunk at 36 in a stream of 1000 bytes has room for 956. An unknown stream size of
            // -1 makes the room negative, so the chunk is refused then too.
            const int64_t room = int64_t(m_pStream->Size()) - m_nChunkStart - 8;
            if (room < size)
                return -1;
            m_nBodyPos = 0;
            return size;
        }
        if (m_pStream->Skip(size) < 0)
            return -1;
        // The result is not checked: when the pad byte after the last chunk is absent, the next
        // header read finds the end.
        if ((m_nFlags & kPadOddChunks) && (size & 1))
            m_pStream->Skip(1);
    }
}

int32_t CChunkReader::ClampSizeToStream()
{
    if (m_nChunkStart < 0)
        return -1;
    const int32_t size = m_pStream->Size();
    if (size < 0)
        return -1;
    // A chunk at 36 that claims 5000 bytes in a stream of 1044 is cut to 1000. The floor of 0
    // covers a header that itself runs past the end.
    const int64_t room = std::max<int64_t>(0, int64_t(size) - m_nChunkStart - 8);
    if (room < m_nChunkSize)
        m_nChunkSize = int32_t(room);
    m_nBodyPos = std::min(m_nBodyPos, m_nChunkSize);
    return m_nChunkSize;
}

// Read from the stream directly, because ReadByte is bounded by the body and the size field lies
// before it.
int32_t CRiffChunkReader::ReadSize() { return AcceptSize(m_pStream->ReadU32LE()); }

int32_t CRiffChunkReader::ReadU16()
{
    const int lo = ReadByte();
    if (lo < 0)
        return -1;
    const int hi = ReadByte();
    if (hi < 0)
        return -1;
    return lo | (hi << 8);
}

int32_t CRiffChunkReader::ReadU32()
{
    const int32_t lo = ReadU16();
    if (lo < 0)
        return -1;
    const int32_t hi = ReadU16();
    if (hi < 0)
        return -1;
    // Joined as unsigned values, since shifting a high half of 0x8000 or more as a signed int
    // would reach the sign bit.
    return int32_t(uint32_t(lo) | (uint32_t(hi) << 16));
}

int32_t CIffChunkReader::ReadSize() { return AcceptSize(m_pStream->ReadU32BE()); }

int32_t CIffChunkReader::ReadU16()
{
    const int hi = ReadByte();
    if (hi < 0)
        return -1;
    const int lo = ReadByte();
    if (lo < 0)
        return -1;
    // The bytes AC 44 give 0xAC44, which is 44100.
    return lo | (hi << 8);
}

int32_t CIffChunkReader::ReadU32()
{
    const int32_t hi = ReadU16();
    if (hi < 0)
        return -1;
    const int32_t lo = ReadU16();
    if (lo < 0)
        return -1;
    return int32_t(uint32_t(lo) | (uint32_t(hi) << 16));
}

// Stops at the first mismatch and leaves the remaining tag bytes unread. The cast keeps tag bytes
// in 0..255, so the -1 of an ended stream can never match.
bool ReadTag(CByteStream& stream, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        if (stream.GetByte() != uint8_t(tag[i]))
            return false;
    return true;
}

CChunkDataStream::CChunkDataStream(CChunkReader* reader) : m_pReader(reader) {}

CChunkDataStream::~CChunkDataStream() = default;

int CChunkDataStream::ReadChunkByte()
{
    return m_pReader->ReadByte();
}

int CChunkDataStream::GetByte()
{
    if (m_nFlags & (kEndReached | kFailed))
        return -1;
    const int b = ReadChunkByte();
    if (b < 0) {
        m_nFlags |= kEndReached;
        return -1;
    }
    ++m_nStreamPos;
    return b;
}

int32_t CChunkDataStream::RawRead(void* destination, int32_t length)
{
    return m_pReader->ReadBytes(destination, length);
}

int32_t CChunkDataStream::Read(void* destination, int32_t length)
{
    // The read that first meets the end returns 0 and sets the flag; later reads return -1 here.
    if (m_nFlags & (kEndReached | kFailed))
        return -1;
    if (destination && length == 0)
        return 0;   // asks for nothing: tells nothing about the end
    const int32_t n = RawRead(destination, length);
    if (n < 0) {
        SetFailed();
        return -1;
    }
    if (n == 0) {
        m_nFlags |= kEndReached;
        return 0;
    }
    m_nStreamPos += n;
    return n;
}

int32_t CChunkDataStream::RawSkip(int32_t count)
{
    return m_pReader->SkipBytes(count);
}

int32_t CChunkDataStream::Skip(int32_t count)
{
    if (count < 0 || Failed())
        return -1;
    if (RawSkip(count) < 0) {
        SetFailed();
        return -1;
    }
    // Added in 64 bits and held at the largest int32_t, so a huge skip cannot turn the position
    // negative.
    const int64_t position = int64_t(m_nStreamPos) + count;
    m_nStreamPos = int32_t(std::min<int64_t>(position, std::numeric_limits<int32_t>::max()));
    return 0;
}

int32_t CChunkDataStream::RawSeek(int32_t position)
{
    return m_pReader->SeekInChunk(position);
}

int32_t CChunkDataStream::RawRewind()
{
    return m_pReader->SeekInChunk(0);
}

int32_t CChunkDataStream::RawSize()
{
    return m_pReader->ChunkSize();
}

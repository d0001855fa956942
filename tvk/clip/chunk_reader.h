// Readers of chunks (a four-character id, a four-byte size, the body and, for an
// odd size, one pad byte) over a byte stream: little-endian for RIFF, big-endian
// for IFF. A chunk body can itself be opened as a byte stream (CChunkDataStream)
// so that nested chunks are read by a second reader over it.
#pragma once

#include <cstdint>

#include "tvk/clip/byte_stream.h"

class CChunkReader {
public:
    enum : uint32_t { kPadOddChunks = 1u };

    virtual ~CChunkReader();
    CChunkReader(const CChunkReader&) = delete;
    CChunkReader& operator=(const CChunkReader&) = delete;

    // The chunk size in the reader's byte order; -1 if it cannot be read, the
    // stream has failed or the value is 2^31 or more. Sets the chunk size and
    // resets the body position.
    virtual int32_t ReadSize() = 0;
    // Two body bytes as an unsigned value, or -1.
    virtual int32_t ReadU16() = 0;
    // Two ReadU16 values as a signed 32-bit value (2^31 and more come out
    // negative), or -1.
    virtual int32_t ReadU32() = 0;

    // Records the chunk start, reads the four id bytes and resets the body
    // position; the id, or null. The size is read separately with ReadSize.
    const char* ReadChunkHeader();
    int ReadByte();                                       // next body byte, or -1
    int32_t ReadBytes(void* destination, int32_t length); // at most the rest of the body, or -1
    int32_t SkipBytes(int32_t count);                     // bytes skipped (at most the rest), or -1
    int SkipRest();                                       // the rest of the body and a pad byte; 0 or -1
    int SeekTo(int32_t streamPosition);                   // forgets the current chunk; 0 or -1
    int SeekInChunk(int32_t offset);                      // to min(offset, size) in the body; 0 or -1
    int32_t StreamTell();
    int32_t BodyPosition();                               // stream position - chunk start - 8
    // Reads chunk after chunk until one with this id; its size, or -1 when there
    // is none or it does not fit in the stream.
    int32_t FindChunk(const char* id);
    // Limits the current chunk to what the stream still holds after its header;
    // the new size, or -1 before the first header or when the stream's size is unknown.
    int32_t ClampSizeToStream();

    const char* Id() const { return m_szId; }
    int32_t ChunkSize() const { return m_nChunkSize; }
    int32_t ChunkStart() const { return m_nChunkStart; }
    int32_t BodyConsumed() const { return m_nBodyPos; }
    int32_t BodyLeft() const { return m_nChunkSize - m_nBodyPos; }
    CByteStream* Stream() const { return m_pStream; }

protected:
    explicit CChunkReader(CByteStream* stream);
    // Stores a size read from the stream (or -1 for a missing one) as ReadSize describes.
    int32_t AcceptSize(int64_t value);

    CByteStream* m_pStream;  // not owned
    char m_szId[5] = {0, 0, 0, 0, 0};
    int32_t m_nChunkSize = 0;
    int32_t m_nBodyPos = 0;
    int32_t m_nChunkStart = -1;
    uint32_t m_nFlags = kPadOddChunks;
};

class CRiffChunkReader : public CChunkReader {
public:
    explicit CRiffChunkReader(CByteStream* stream) : CChunkReader(stream) {}
    int32_t ReadSize() override;
    int32_t ReadU16() override;
    int32_t ReadU32() override;
};

class CIffChunkReader : public CChunkReader {
public:
    explicit CIffChunkReader(CByteStream* stream) : CChunkReader(stream) {}
    int32_t ReadSize() override;
    int32_t ReadU16() override;
    int32_t ReadU32() override;
};

// Reads four bytes from the stream; true when they spell `tag` (the form type
// that opens a RIFF or FORM body, such as "WAVE" or "AIFF").
bool ReadTag(CByteStream& stream, const char* tag);

// The body of a reader's current chunk as a byte stream without a buffer: it
// cannot Rewind, but Seek works within the body.
class CChunkDataStream : public CByteStream {
public:
    explicit CChunkDataStream(CChunkReader* reader);
    ~CChunkDataStream() override;

    int32_t RawRead(void* destination, int32_t length) override;
    int32_t RawSkip(int32_t count) override;
    int32_t RawSeek(int32_t position) override;
    int32_t RawRewind() override;
    int32_t RawSize() override;

    int GetByte() override;
    int32_t Read(void* destination, int32_t length) override;
    int32_t Skip(int32_t count) override;
    // Next body byte of the reader's chunk, or -1 at its end.
    virtual int ReadChunkByte();

private:
    CChunkReader* m_pReader;  // not owned
};

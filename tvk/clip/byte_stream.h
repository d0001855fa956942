// Buffered byte sources over which the WAV and AIFF readers parse a file image.
// A source implements the raw layer (RawRead and friends); CByteStream puts a
// buffer in front of it and keeps the position and the end and failure flags.
// Every operation reports failure with -1; nothing throws.
#pragma once

#include <cstdint>

class CByteStream {
public:
    enum : uint32_t {
        kEndReached = 1u,
        kFailed = 2u,  // always set together with kEndReached
    };

    virtual ~CByteStream();
    CByteStream(const CByteStream&) = delete;
    CByteStream& operator=(const CByteStream&) = delete;

    // Raw layer. RawRead copies up to length bytes and returns the count (0 at
    // the end) or -1; the others return 0 (RawSize: the size) or -1.
    virtual int32_t RawRead(void* destination, int32_t length) = 0;
    virtual int32_t RawSkip(int32_t count);      // reads and discards through the buffer
    virtual int32_t RawSeek(int32_t position);   // RawRewind, then RawSkip(position)
    virtual int32_t RawRewind();                 // -1
    virtual int32_t RawSize();                   // -1

    // Buffered layer.
    virtual int GetByte();                                    // 0..255, or -1
    virtual int32_t Read(void* destination, int32_t length);  // bytes read (short at the end), or -1
    virtual int32_t Skip(int32_t count);                      // 0 or -1
    virtual int32_t Rewind();                                 // 0 or -1
    virtual int32_t Seek(int32_t position);                   // 0 or -1
    virtual int32_t Tell();                                   // bytes delivered since the start
    virtual int32_t Size();                                   // -1 when failed, else RawSize()

    // Four GetByte calls, least or most significant first; -1 if a byte is missing.
    int64_t ReadU32LE();
    int64_t ReadU32BE();
    bool Failed() const { return (m_nFlags & kFailed) != 0; }
    bool EndReached() const { return (m_nFlags & kEndReached) != 0; }

protected:
    CByteStream() = default;

    // Gives the stream an owned buffer of `capacity` bytes; false (and the stream
    // failed) when it cannot be allocated.
    bool AllocateBuffer(int32_t capacity);
    // Brings the next bytes into the buffer; returns their count (0 at the end,
    // negative on failure) and points m_pData at them. The default reads them
    // with RawRead into the owned buffer; a source whose bytes already lie in
    // memory may point at them instead of copying.
    virtual int32_t FillBuffer();
    void SetFailed() { m_nFlags |= kEndReached | kFailed; }
    void EmptyBuffer() { m_nFilled = 0; m_nReadPos = 0; }
    // Makes sure a buffered byte is available (refilling if needed); false at the
    // end or on failure, with the flags set as GetByte sets them.
    bool EnsureBuffered();

    uint8_t* m_pBuffer = nullptr;       // owned
    const uint8_t* m_pData = nullptr;   // where the buffered bytes lie
    bool m_bBuffered = false;           // the stream has a buffer (and so can rewind)
    int32_t m_nCapacity = 0;
    int32_t m_nFilled = 0;
    int32_t m_nReadPos = 0;
    int32_t m_nStreamPos = 0;
    uint32_t m_nFlags = 0;
};

// A byte stream over a memory image that it does not own. Its buffer is as large
// as the image, so one fill brings in the whole image. By default the stream
// copies the image when it is constructed and reads only that copy afterwards
// (the caller may release the image at once); with Borrow it reads the image in
// place, which the caller must keep alive for the life of the stream.
class CMemoryByteStream : public CByteStream {
public:
    enum class ImageUse { Copy, Borrow };

    // Images of 2^31 bytes or more, and a copy that cannot be allocated, leave
    // the stream failed from the start.
    CMemoryByteStream(const void* image, uint32_t size, ImageUse use = ImageUse::Copy);
    ~CMemoryByteStream() override;

    int32_t RawRead(void* destination, int32_t length) override;
    int32_t RawSkip(int32_t count) override;
    int32_t RawRewind() override;
    int32_t RawSize() override;

protected:
    int32_t FillBuffer() override;

private:
    const uint8_t* m_pImage = nullptr;
    int32_t m_nImageSize = 0;
    int32_t m_nRawPos = 0;
};

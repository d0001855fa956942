/*
 * Delivers bytes from a raw source through a buffer. GetByte and Read go through EnsureBuffered,
 * which refills the buffer once it is used up and records an end or a failure in flags that stop
 * further reads. m_nStreamPos is the caller's position, while the source itself is already past
 * the bytes still buffered, so skips and seeks must settle the two. CMemoryByteStream supplies the
 * raw operations for an image in memory and lets the buffer pointer point straight into it.
 */
#include "tvk/clip/byte_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();

}  // namespace

// Frees only what AllocateBuffer took; a borrowed image stays with the caller.
CByteStream::~CByteStream()
{
    std::free(m_pBuffer);
}

bool CByteStream::AllocateBuffer(int32_t capacity)
{
    if (capacity < 0) {
        SetFailed();
        return false;
    }
    // One byte at least, so that an empty source still has a buffer to rewind.
    m_pBuffer = static_cast<uint8_t*>(std::malloc(size_t(std::max(capacity, 1))));
    if (!m_pBuffer) {
        SetFailed();
        return false;
    }
    m_pData = m_pBuffer;
    m_nCapacity = capacity;
    m_bBuffered = true;
    return true;
}

int32_t CByteStream::FillBuffer()
{
    m_pData = m_pBuffer;
    return RawRead(m_pBuffer, m_nCapacity);
}

// Fallback for a source that can only read: it discards bytes into the buffer, and fails if the
// source ends before count is reached.
int32_t CByteStream::RawSkip(int32_t count)
{
    if (count < 0 || !m_pBuffer || m_nCapacity <= 0)
        return -1;
    while (count > 0) {
        const int32_t n = RawRead(m_pBuffer, std::min(count, m_nCapacity));
        if (n <= 0)
            return -1;
        count -= n;
    }
    // What was discarded overwrote the buffered bytes.
    EmptyBuffer();
    return 0;
}

// A negative position is refused by RawSkip, but only after the source has been rewound.
int32_t CByteStream::RawSeek(int32_t position)
{
    if (RawRewind() < 0)
        return -1;
    return RawSkip(position);
}

// A source that cannot rewind keeps this default, and Rewind then fails.
int32_t CByteStream::RawRewind() { return -1; }

int32_t CByteStream::RawSize() { return -1; }

bool CByteStream::EnsureBuffered()
{
    // The end flag is set only when the buffer is empty, so no buffered byte is lost here; a
    // failure does cut off what is still buffered.
    if (m_nFlags & (kEndReached | kFailed))
        return false;
    if (m_nReadPos < m_nFilled)
        return true;
    const int32_t n = FillBuffer();
    if (n < 0) {
        SetFailed();
        return false;
    }
    if (n == 0) {
        m_nFlags |= kEndReached;
        return false;
    }
    m_nFilled = n;
    m_nReadPos = 0;
    return true;
}

int CByteStream::GetByte()
{
    if (!EnsureBuffered())
        return -1;
    ++m_nStreamPos;
    return m_pData[m_nReadPos++];
}

int32_t CByteStream::Read(void* destination, int32_t length)
{
    if (!destination)
        return -1;
    // Whole runs of buffered bytes at a time: the same bytes and flags as one
    // GetByte per byte.
    auto* out = static_cast<uint8_t*>(destination);
    int32_t done = 0;
    while (done < length && EnsureBuffered()) {
        const int32_t n = std::min(length - done, m_nFilled - m_nReadPos);
        std::memcpy(out + done, m_pData + m_nReadPos, size_t(n));
        m_nReadPos += n;
        m_nStreamPos += n;
        done += n;
    }
    // A failure after some bytes still returns their count; the next Read then returns -1.
    if (done == 0 && Failed())
        return -1;
    return done;
}

int32_t CByteStream::Skip(int32_t count)
{
    if (count < 0 || Failed())
        return -1;
    // Keeps the position within int32_t, the type Tell returns.
    if (int64_t(m_nStreamPos) + count > kMaxPosition) {
        SetFailed();
        return -1;
    }
    const int64_t readPos = int64_t(m_nReadPos) + count;
    if (readPos > m_nFilled) {
        // The source stands at the end of the buffered bytes, so only the excess is skipped there:
        // with 100 filled, 90 read and a count of 30, that is 20.
        const int64_t excess = readPos - m_nFilled;
        EmptyBuffer();
        if (RawSkip(int32_t(excess)) < 0) {
            SetFailed();
            return -1;
        }
    } else {
        m_nReadPos = int32_t(readPos);
    }
    m_nStreamPos += count;
    return 0;
}

// Unlike Seek, this also revives a failed stream, provided it has a buffer and its source can
// rewind.
int32_t CByteStream::Rewind()
{
    if (!m_bBuffered || RawRewind() < 0) {
        SetFailed();
        return -1;
    }
    m_nFlags &= ~(kEndReached | kFailed);
    EmptyBuffer();
    m_nStreamPos = 0;
    return 0;
}

int32_t CByteStream::Seek(int32_t position)
{
    if (Failed())
        return -1;
    if (RawSeek(position) < 0) {
        SetFailed();
        return -1;
    }
    m_nFlags &= ~kEndReached;
    m_nStreamPos = position;
    EmptyBuffer();
    return 0;
}

int32_t CByteStream::Tell() { return m_nStreamPos; }

int32_t CByteStream::Size()
{
    return Failed() ? -1 : RawSize();
}

// The 64-bit result keeps a full 0xFFFFFFFF apart from the -1 of a stream that ends early. The
// bytes 01 02 00 00 give 513.
int64_t CByteStream::ReadU32LE()
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int b = GetByte();
        if (b < 0)
            return -1;
        value |= uint32_t(b) << (8 * i);
    }
    return value;
}

int64_t CByteStream::ReadU32BE()
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int b = GetByte();
        if (b < 0)
            return -1;
        value = (value << 8) | uint32_t(b);
    }
    return value;
}

CMemoryByteStream::CMemoryByteStream(const void* image, uint32_t size, ImageUse use)
{
    if (size > uint32_t(kMaxPosition)) {
        SetFailed();
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(image);
    // A null image counts as empty whatever size says.
    const int32_t length = bytes ? int32_t(size) : 0;
    if (use == ImageUse::Copy) {
        // The copy is taken now, whole, so that nothing the stream does later
        // (a seek or rewind refills the buffer) reaches back to the caller's image.
        if (!AllocateBuffer(length))
            return;
        if (bytes && length > 0)
            std::memcpy(m_pBuffer, bytes, size_t(length));
        // A null image stays null even though a buffer was allocated, so that RawSize reports -1
        // for it and 0 for an empty image.
        if (bytes)
            bytes = m_pBuffer;
    }
    m_pImage = bytes;
    m_nImageSize = length;
    // The buffer is the image itself (the caller's or the copy): a fill points at it.
    m_bBuffered = true;
    m_nCapacity = length;
    m_pData = m_pImage;
}

CMemoryByteStream::~CMemoryByteStream() = default;

// Hands over all that is left in one piece without copying: after a seek to 10 in an image of 100,
// the run starts at byte 10 and holds 90. At the end it returns 0, which EnsureBuffered takes as
// the end.
int32_t CMemoryByteStream::FillBuffer()
{
    const int32_t n = std::min(m_nCapacity, m_nImageSize - m_nRawPos);
    m_pData = m_pImage ? m_pImage + m_nRawPos : nullptr;
    m_nRawPos += n;
    return n;
}

int32_t CMemoryByteStream::RawRead(void* destination, int32_t length)
{
    if (!destination || length < 0)
        return -1;
    const int32_t n = std::min(length, m_nImageSize - m_nRawPos);
    if (n > 0)
        std::memcpy(destination, m_pImage + m_nRawPos, size_t(n));
    m_nRawPos += n;
    return n;
}

int32_t CMemoryByteStream::RawSkip(int32_t count)
{
    // Skipping exactly to the end is allowed; a longer skip fails and leaves the position as it
    // was.
    if (count < 0 || int64_t(m_nRawPos) + count > m_nImageSize)
        return -1;
    m_nRawPos += count;
    return 0;
}

int32_t CMemoryByteStream::RawRewind()
{
    m_nRawPos = 0;
    return 0;
}

int32_t CMemoryByteStream::RawSize()
{
    return m_pImage ? m_nImageSize : -1;
}

// A pull source of interleaved signed 16-bit frames. The WAV and AIFF readers
// are sample streams, and so is every stage of the resampling chain.
#pragma once

#include <cstdint>

class CSampleStream {
public:
    CSampleStream() = default;
    virtual ~CSampleStream() = default;
    CSampleStream(const CSampleStream&) = delete;
    CSampleStream& operator=(const CSampleStream&) = delete;

    // Fills frames × channels values, interleaved; the number of whole frames
    // delivered (fewer at the end of the data), or -1.
    virtual int32_t Read(int16_t* samples, int32_t frames) = 0;
    // Copies raw sample bytes as they stand in the source; count, or -1.
    virtual int32_t ReadRaw(void* bytes, int32_t length);
    // Back to the first frame; 0 or -1.
    virtual int32_t Rewind();
    // To the given frame; 0 or -1. A stream that cannot seek accepts any frame.
    virtual int32_t Seek(int32_t frame);
    // True once the stream, or a stream it reads from, failed for want of
    // memory: a -1 or an unusable header then means that, not bad data.
    virtual bool RanOutOfMemory() const { return m_bOutOfMemory; }

    // Header. A channel count of 0 marks an unusable stream.
    uint16_t m_nChannels = 0;
    uint16_t m_nBitsPerSample = 0;   // as stored in the source
    uint16_t m_nBytesPerSample = 0;  // as stored in the source
    uint16_t m_nBytesPerFrame = 0;
    int32_t m_nSampleRate = 0;       // Hz
    int32_t m_nDataBytes = 0;        // length of the sample data in the source
    int32_t m_nDataOffset = 0;       // position of the first sample byte in the file image
    int32_t m_nFrames = 0;

protected:
    // Copies the eight header fields of another stream.
    void CopyHeader(const CSampleStream& from);
    // Zeroes the eight header fields (an unusable stream).
    void ClearHeader();
    void NoteOutOfMemory() { m_bOutOfMemory = true; }

private:
    bool m_bOutOfMemory = false;
};

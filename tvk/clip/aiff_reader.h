// Reader of AIFF (FORM AIFF) data as a sample stream.
#pragma once

#include "tvk/clip/chunk_reader.h"
#include "tvk/clip/sample_stream.h"

class CAiffReader : public CSampleStream {
public:
    // Parses the header; on any failure the channel count stays 0. The stream
    // stays owned by the caller and must outlive the reader.
    explicit CAiffReader(CByteStream* stream);
    ~CAiffReader() override;

    // Big-endian samples of 1 to 4 bytes; the most significant 16 bits of each.
    int32_t Read(int16_t* samples, int32_t frames) override;
    int32_t ReadRaw(void* bytes, int32_t length) override;
    int32_t Rewind() override;
    int32_t Seek(int32_t frame) override;

private:
    bool ParseHeader();

    CIffChunkReader* m_pOuter = nullptr;
    CChunkDataStream* m_pFormBody = nullptr;
    CIffChunkReader* m_pInner = nullptr;
    int32_t m_nFirstSample = 0;  // offset of the first sample within the SSND body
    int32_t m_nFramePos = 0;     // frames delivered since the first sample
};

// IEEE 754 80-bit extended value, big-endian, as AIFF stores sample rates.
// 0, or -1 for an infinite or not-a-number value.
int ReadExtended80(const uint8_t bytes[10], double* value);

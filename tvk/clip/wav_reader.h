// Reader of integer PCM WAV (RIFF WAVE) data as a sample stream.
#pragma once

#include "tvk/clip/chunk_reader.h"
#include "tvk/clip/sample_stream.h"

class CWavReader : public CSampleStream {
public:
    // Parses the header; on any failure the channel count stays 0. The stream
    // stays owned by the caller and must outlive the reader.
    explicit CWavReader(CByteStream* stream);
    ~CWavReader() override;

    // 8-bit data is unsigned (128 is silence), 16-bit data signed little-endian.
    // -1 without channels or for other sample widths.
    int32_t Read(int16_t* samples, int32_t frames) override;
    int32_t ReadRaw(void* bytes, int32_t length) override;
    int32_t Rewind() override;
    int32_t Seek(int32_t frame) override;

private:
    bool ParseHeader();

    CRiffChunkReader* m_pOuter = nullptr;
    CChunkDataStream* m_pRiffBody = nullptr;
    CRiffChunkReader* m_pInner = nullptr;
    int32_t m_nFramePos = 0;  // frames delivered since the first sample
};

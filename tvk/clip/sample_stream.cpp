/*
 * Gives streams without raw access, rewinding or seeking their default answers, and lets a stage
 * take over another's header or void its own. Neither helper touches the out-of-memory flag, so
 * the reason for a failure outlives ClearHeader.
 */
#include "tvk/clip/sample_stream.h"

int32_t CSampleStream::ReadRaw(void*, int32_t) { return -1; }

int32_t CSampleStream::Rewind() { return -1; }

int32_t CSampleStream::Seek(int32_t) { return 0; }

void CSampleStream::CopyHeader(const CSampleStream& from)
{
    m_nChannels = from.m_nChannels;
    m_nBitsPerSample = from.m_nBitsPerSample;
    m_nBytesPerSample = from.m_nBytesPerSample;
    m_nBytesPerFrame = from.m_nBytesPerFrame;
    m_nSampleRate = from.m_nSampleRate;
    m_nDataBytes = from.m_nDataBytes;
    m_nDataOffset = from.m_nDataOffset;
    m_nFrames = from.m_nFrames;
}

void CSampleStream::ClearHeader()
{
    m_nChannels = 0;
    m_nBitsPerSample = 0;
    m_nBytesPerSample = 0;
    m_nBytesPerFrame = 0;
    m_nSampleRate = 0;
    m_nDataBytes = 0;
    m_nDataOffset = 0;
    m_nFrames = 0;
}

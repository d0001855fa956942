/*
 * Joins two streams into interleaved 16-bit frames by drawing equal numbers of samples from each
 * in turn through one shared scratch buffer. The header is derived from both streams at
 * construction, so it must be taken again with UpdateHeader once they are reconfigured. A null
 * stream leaves the header cleared, and Read then refuses every request.
 */
#include "tvk/clip/stereo_merger.h"

#include <algorithm>
#include <new>

CStereoMerger::CStereoMerger(CSampleStream* left, CSampleStream* right) : m_pLeft(left), m_pRight(right)
{
    UpdateHeader();
}

void CStereoMerger::UpdateHeader()
{
    ClearHeader();
    if (!m_pLeft || !m_pRight)
        return;
    m_nChannels = 2;
    m_nBitsPerSample = m_pLeft->m_nBitsPerSample;
    m_nBytesPerSample = m_pLeft->m_nBytesPerSample;
    m_nBytesPerFrame = uint16_t(2 * m_pLeft->m_nBytesPerSample);
    m_nSampleRate = m_pLeft->m_nSampleRate;
    m_nDataOffset = m_pLeft->m_nDataOffset;
    m_nFrames = std::min(m_pLeft->m_nFrames, m_pRight->m_nFrames);
    // Doubled in 64 bits and then capped, since 1,500,000,000 bytes per stream would already give
    // 3,000,000,000, more than int32_t holds.
    const int64_t bytes = 2 * int64_t(std::min(m_pLeft->m_nDataBytes, m_pRight->m_nDataBytes));
    m_nDataBytes = int32_t(std::min<int64_t>(bytes, INT32_MAX));
}

bool CStereoMerger::RanOutOfMemory() const
{
    return CSampleStream::RanOutOfMemory() || (m_pLeft && m_pLeft->RanOutOfMemory()) ||
           (m_pRight && m_pRight->RanOutOfMemory());
}

// In passes of at most kPassFrames, so that the scratch buffer stays small and a
// channel splitter feeding both streams never holds more than one pass ahead.
int32_t CStereoMerger::Read(int16_t* samples, int32_t frames)
{
    if (m_nChannels != 2 || !samples || frames < 0)
        return -1;
    const int32_t pass = std::min(frames, kPassFrames);
    if (int32_t(m_scratch.size()) < pass) {
        try {
            m_scratch.resize(size_t(pass));
        } catch (const std::bad_alloc&) {
            NoteOutOfMemory();
            return -1;
        }
    }
    int32_t done = 0;
    while (done < frames) {
        const int32_t want = std::min(frames - done, pass);
        const int32_t n = m_pLeft->Read(m_scratch.data(), want);
        if (n < 0)
            return n;
        const int32_t left = std::min(n, want);
        for (int32_t i = 0; i < left; ++i)
            samples[2 * size_t(done + i)] = m_scratch[size_t(i)];
        // The right stream is asked only for as many samples as the left one gave, which keeps the
        // two in step. A request for 600 frames runs as passes of 256, 256 and 88.
        const int32_t m = left > 0 ? m_pRight->Read(m_scratch.data(), left) : 0;
        if (m < 0)
            return m;
        const int32_t right = std::min(m, left);
        for (int32_t i = 0; i < right; ++i)
            samples[2 * size_t(done + i) + 1] = m_scratch[size_t(i)];
        done += right;
        if (right < want)
            break;
    }
    return done;
}

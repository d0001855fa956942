/*
 * Serves a clip's separate channel buffers as interleaved 16-bit frames. The constructor checks
 * the clip and fills in the stream header; a rejected clip leaves the channel count at 0, which
 * Read and Seek answer with -1. Both work on one frame position shared by the two channels.
 */
#include "tvk/clip/clip_sample_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Where a canonical WAV image puts its first sample byte.
constexpr int32_t kWavDataOffset = 44;

}  // namespace

CClipSampleStream::CClipSampleStream(const WaveClip* clip)
{
    if (!clip || clip->bitsPerSample != 16 || !clip->channel0 || clip->bytesPerChannel == 0)
        return;
    if (clip->channels != 1 && (clip->channels != 2 || !clip->channel1))
        return;
    // Computed in 64 bits: two channels of 1.5 GB each fit an int32_t alone but not together.
    // Passing this check also makes the later narrowing of the byte and frame counts lossless.
    const uint64_t dataBytes = uint64_t(clip->channels) * clip->bytesPerChannel;
    if (dataBytes > uint64_t(std::numeric_limits<int32_t>::max()))
        return;
    m_pLeft = ClipSamples16(clip, 0);
    m_pRight = clip->channels == 2 ? ClipSamples16(clip, 1) : nullptr;
    m_nChannels = clip->channels;
    m_nBitsPerSample = 16;
    m_nBytesPerSample = 2;
    m_nBytesPerFrame = uint16_t(2 * clip->channels);
    m_nSampleRate = int32_t(std::min<uint32_t>(clip->sampleRate, std::numeric_limits<int32_t>::max()));
    m_nDataBytes = int32_t(dataBytes);
    m_nDataOffset = kWavDataOffset;
    m_nFrames = int32_t(clip->bytesPerChannel / 2);
}

int32_t CClipSampleStream::Read(int16_t* samples, int32_t frames)
{
    if (m_nChannels == 0 || !samples || frames < 0)
        return -1;
    const int32_t n = std::min(frames, m_nFrames - m_nFramePos);
    if (n <= 0)
        return 0;
    const int16_t* left = m_pLeft + m_nFramePos;
    if (!m_pRight) {
        std::memcpy(samples, left, size_t(n) * 2);
    } else {
        const int16_t* right = m_pRight + m_nFramePos;
        for (int32_t i = 0; i < n; ++i) {
            samples[2 * size_t(i)] = left[i];
            samples[2 * size_t(i) + 1] = right[i];
        }
    }
    m_nFramePos += n;
    return n;
}

int32_t CClipSampleStream::Rewind() { return Seek(0); }

int32_t CClipSampleStream::Seek(int32_t frame)
{
    if (m_nChannels == 0 || frame < 0)
        return -1;
    // A seek past the end succeeds and stops at the end, where the next Read returns 0.
    m_nFramePos = std::min(frame, m_nFrames);
    return 0;
}

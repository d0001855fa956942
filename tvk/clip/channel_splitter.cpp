/*
 * Feeds two mono taps from one buffer of interleaved stereo frames. A tap's Read lands in
 * ReadChannel: for channel 0 it makes room, pulls frames from the source and hands out their left
 * samples, while channel 1 only takes frames that are already buffered. Each channel has its own
 * read position, and a frame can be dropped once both positions have passed it. Channel 1 read
 * ahead of channel 0 therefore gets 0 samples.
 */
#include "tvk/clip/channel_splitter.h"

#include <algorithm>
#include <cstddef>
#include <new>

int32_t CChannelTap::Read(int16_t* samples, int32_t count)
{
    return m_pSplitter->ReadChannel(samples, m_nChannel, count);
}

bool CChannelTap::RanOutOfMemory() const { return m_pSplitter->RanOutOfMemory(); }

CChannelSplitter::CChannelSplitter(CSampleStream* source)
    : m_pSource(source), m_left(this, 0), m_right(this, 1)
{
    m_bStereo = source && source->m_nChannels == 2;
    for (CChannelTap* tap : {&m_left, &m_right}) {
        if (!m_bStereo)
            continue;
        tap->m_nChannels = 1;
        tap->m_nBitsPerSample = source->m_nBitsPerSample;
        tap->m_nBytesPerSample = source->m_nBytesPerSample;
        tap->m_nBytesPerFrame = source->m_nBytesPerSample;
        tap->m_nSampleRate = source->m_nSampleRate;
        // A tap carries one of the two samples in each frame, so its byte count halves while its
        // frame count stays that of the source.
        tap->m_nDataBytes = source->m_nDataBytes / 2;
        tap->m_nDataOffset = source->m_nDataOffset;
        tap->m_nFrames = source->m_nFrames;
    }
}

// Room for count more frames after the buffered ones. Frames both channels have
// taken are dropped first; the buffer then grows at least twofold, so a channel
// that runs far ahead costs amortised constant time per frame.
bool CChannelSplitter::MakeRoom(int32_t count)
{
    const int32_t taken = std::min(m_nReadPos[0], m_nReadPos[1]);
    if (taken > 0) {
        // With 5 frames buffered and positions 3 and 2, frames 2 to 4 move to the front, leaving 3
        // frames and positions 1 and 0.
        std::copy(m_frames.begin() + 2 * std::ptrdiff_t(taken), m_frames.begin() + 2 * std::ptrdiff_t(m_nFrames),
                  m_frames.begin());
        m_nFrames -= taken;
        m_nReadPos[0] -= taken;
        m_nReadPos[1] -= taken;
    }
    const size_t needed = size_t(m_nFrames) + size_t(count);
    if (needed <= CapacityFrames())
        return true;
    try {
        m_frames.resize(2 * std::max(needed, 2 * CapacityFrames()));
    } catch (const std::bad_alloc&) {
        m_bOutOfMemory = true;
        return false;
    }
    return true;
}

int32_t CChannelSplitter::ReadChannel(int16_t* samples, int channel, int32_t count)
{
    if (!m_bStereo || !samples || count < 0 || (channel != 0 && channel != 1))
        return -1;
    if (channel == 0) {
        // When both channels are level nothing is pending, so resetting here spares MakeRoom the
        // move.
        if (m_nReadPos[0] == m_nReadPos[1]) {
            m_nReadPos[0] = m_nReadPos[1] = 0;
            m_nFrames = 0;
        }
        if (!MakeRoom(count))
            return -1;
        if (count > 0) {
            // The write address is taken after MakeRoom, because growing the vector may move its
            // storage.
            const int32_t got = m_pSource->Read(m_frames.data() + 2 * size_t(m_nFrames), count);
            if (got < 0)
                return -1;
            m_nFrames += std::min(got, count);
        }
    }
    int32_t& pos = m_nReadPos[channel];
    const int32_t n = std::min(count, m_nFrames - pos);
    const int16_t* from = m_frames.data() + 2 * size_t(pos) + size_t(channel);
    for (int32_t i = 0; i < n; ++i)
        samples[i] = from[2 * size_t(i)];
    pos += n;
    return n;
}

// Splits a stereo stream into two mono streams (taps) for the two resamplers of a
// stereo conversion. Frames read from the source are kept until both taps have
// taken them; channel 0 pulls from the source, so it must be read first (the
// stereo merger does so).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tvk/clip/sample_stream.h"

class CChannelSplitter;

// One channel of a splitter, as a mono sample stream.
class CChannelTap : public CSampleStream {
public:
    CChannelTap(CChannelSplitter* splitter, int channel) : m_pSplitter(splitter), m_nChannel(channel) {}

    int32_t Read(int16_t* samples, int32_t count) override;
    int32_t ReadRaw(void*, int32_t) override { return -1; }
    int32_t Rewind() override { return -1; }
    int32_t Seek(int32_t) override { return 0; }  // accepted, no effect
    bool RanOutOfMemory() const override;

private:
    friend class CChannelSplitter;
    CChannelSplitter* m_pSplitter;
    int m_nChannel;
};

class CChannelSplitter {
public:
    // The source (not owned) must be stereo; over any other source both taps
    // have 0 channels and deliver nothing.
    explicit CChannelSplitter(CSampleStream* source);
    CChannelSplitter(const CChannelSplitter&) = delete;
    CChannelSplitter& operator=(const CChannelSplitter&) = delete;

    CChannelTap* Tap(int channel) { return channel == 0 ? &m_left : &m_right; }

    // Up to count samples of one channel: for channel 0 up to count frames are
    // first read from the source. The samples delivered, or -1 on a source error
    // or bad arguments.
    int32_t ReadChannel(int16_t* samples, int channel, int32_t count);

    // Frames held for the slower channel (for tests of the buffer's growth).
    int32_t BufferedFrames() const { return m_nFrames; }
    size_t CapacityFrames() const { return m_frames.size() / 2; }
    // True once the buffer could not grow, or the source ran out of memory.
    bool RanOutOfMemory() const { return m_bOutOfMemory || (m_pSource && m_pSource->RanOutOfMemory()); }

private:
    bool MakeRoom(int32_t count);

    CSampleStream* m_pSource;
    bool m_bStereo = false;
    bool m_bOutOfMemory = false;
    std::vector<int16_t> m_frames;  // interleaved frames; size is the capacity
    int32_t m_nFrames = 0;
    int32_t m_nReadPos[2] = {0, 0};
    CChannelTap m_left;
    CChannelTap m_right;
};

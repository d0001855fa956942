// Plays stream-rate frames on a device running at another rate: each device
// frame is the linear interpolation between the two queued stream frames
// around its time. Used on the device's own thread, so it neither locks nor
// allocates; it reads frames through the caller's accessor.
#pragma once

#include <cstdint>

namespace tonebridge {

class RateFollower {
public:
    // `step`: stream frames per device frame (stream rate / device rate).
    RateFollower(uint32_t channels, double step) : m_nChannels(channels), m_dStep(step) {}

    // Makes up to `count` interleaved device frames from the `available`
    // queued stream frames, frame i (0 the oldest) read as frameAt(i). Answers
    // the device frames made; `consumed` is set to the stream frames used up,
    // which the next call no longer offers.
    template <typename FrameAt>
    uint32_t Make(FrameAt frameAt, uint64_t available, int16_t* out, uint32_t count, uint64_t& consumed)
    {
        uint64_t at = 0;
        uint32_t made = 0;
        // Both frames around the time must be queued.
        for (; made < count && available - at >= 2; ++made) {
            const int16_t* a = frameAt(at);
            const int16_t* b = frameAt(at + 1);
            for (uint32_t c = 0; c < m_nChannels; ++c)
                out[size_t(made) * m_nChannels + c] = int16_t(a[c] + (b[c] - a[c]) * m_dPhase);
            m_dPhase += m_dStep;
            const double whole = double(uint64_t(m_dPhase));
            at += uint64_t(whole);
            m_dPhase -= whole;
        }
        // A step of more than one frame may pass the queue's end: what is not
        // queued yet cannot be used up.
        consumed = at < available ? at : available;
        return made;
    }

private:
    uint32_t m_nChannels;
    double m_dStep;
    double m_dPhase = 0.0;
};

}  // namespace tonebridge

// Reads a stream's ring from byte 0, wrapping for ever, and decodes it: a mono
// byte carries two samples (low nibble first), a stereo byte one frame (low
// nibble left). The decoder state runs on across the wrap.
#pragma once

#include <cstdint>

#include "tvk/clip/adpcm_decoder.h"

namespace tonebridge {

class RingDecoder {
public:
    RingDecoder(const uint8_t* ring, uint32_t size, uint32_t channels);

    // Back to byte 0 with the initial decoder state.
    void Reset();
    // Decodes the next `bytes` bytes into FramesPerByte() x bytes interleaved frames.
    void Decode(uint32_t bytes, int16_t* frames);
    // Bytes decoded since the last Reset, counted across laps.
    uint64_t Position() const { return m_nPosition; }
    uint32_t FramesPerByte() const { return m_nChannels == 1 ? 2 : 1; }

private:
    const uint8_t* m_pRing;
    uint32_t m_nSize;
    uint32_t m_nChannels;
    uint32_t m_nOffset = 0;
    uint64_t m_nPosition = 0;
    CAdpcmDecoder m_left;
    CAdpcmDecoder m_right;
};

}  // namespace tonebridge

/*
 * Decodes an endless ring in runs that stop at its end, so one request may cross the wrap or span
 * several laps.
 */
#include "platform/tonebridge/ring_decoder.h"

#include <algorithm>

namespace tonebridge {

RingDecoder::RingDecoder(const uint8_t* ring, uint32_t size, uint32_t channels)
    : m_pRing(ring), m_nSize(size), m_nChannels(channels)
{
}

void RingDecoder::Reset()
{
    m_nOffset = 0;
    m_nPosition = 0;
    m_left.Reset();
    m_right.Reset();
}

void RingDecoder::Decode(uint32_t bytes, int16_t* frames)
{
    while (bytes > 0) {
        // With a 10-byte ring at offset 8, a request for 5 bytes runs 2, then 3 from byte 0.
        const uint32_t run = std::min(bytes, m_nSize - m_nOffset);
        if (m_nChannels == 1)
            m_left.DecodeMono(m_pRing + m_nOffset, run, frames);
        else
            m_left.DecodeStereo(m_right, m_pRing + m_nOffset, run, frames);
        frames += size_t(run) * 2;   // two samples per byte either way
        bytes -= run;
        m_nPosition += run;
        m_nOffset += run;
        if (m_nOffset == m_nSize)
            m_nOffset = 0;
    }
}

}  // namespace tonebridge

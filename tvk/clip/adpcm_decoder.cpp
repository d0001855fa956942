/*
 * Rebuilds samples from 4-bit codes: the mono and stereo loops split each byte into nibbles and
 * pass them to Decode, which moves the predictor and then adapts the step for the next code.
 */
#include "tvk/clip/adpcm_decoder.h"

#include <algorithm>

void CAdpcmDecoder::Reset()
{
    m_nPredictor = 0;
    m_nStep = kAdpcmInitialStep;
}

int16_t CAdpcmDecoder::Decode(uint32_t code)
{
    // The step is never negative, so the shifts are the whole divisions of the rule.
    const int32_t s = m_nStep;
    // At step 127, code 3 gives 15 + 63 + 31 = 109, and code 11 the same distance downwards.
    int32_t delta = s >> 3;
    if (code & 4)
        delta += s;
    if (code & 2)
        delta += s >> 1;
    if (code & 1)
        delta += s >> 2;
    m_nPredictor = std::clamp((code & 8) ? m_nPredictor - delta : m_nPredictor + delta, -32768, 32767);
    m_nStep = std::clamp((s * kAdpcmStepFactor[code & 7]) >> 8, kAdpcmStepMin, kAdpcmStepMax);
    return int16_t(m_nPredictor);
}

// Both nibbles are decoded, so a stream of 5 samples in 3 bytes yields 6, the last from the
// padding.
void CAdpcmDecoder::DecodeMono(const uint8_t* bytes, uint32_t count, int16_t* samples)
{
    if (!bytes || !samples)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        samples[2 * i] = Decode(bytes[i] & 15u);
        samples[2 * i + 1] = Decode(bytes[i] >> 4);
    }
}

void CAdpcmDecoder::DecodeStereo(CAdpcmDecoder& right, const uint8_t* bytes, uint32_t count, int16_t* frames)
{
    if (!bytes || !frames)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        frames[2 * i] = Decode(bytes[i] & 15u);
        frames[2 * i + 1] = right.Decode(bytes[i] >> 4);
    }
}

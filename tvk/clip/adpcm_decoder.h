// The chip's 4-bit adaptive differential code, decoder side: what the chip plays
// for the encoder's codes, with the same step rule and limits (adpcm.h).
#pragma once

#include <cstdint>

#include "tvk/clip/adpcm.h"

// The decoding state of one channel.
class CAdpcmDecoder {
public:
    CAdpcmDecoder() = default;

    // Predictor 0, step 127.
    void Reset();
    // Decodes one code (its low four bits) and returns the sample, which is the
    // new predictor.
    int16_t Decode(uint32_t code);
    // Decodes `count` bytes of a mono stream into 2 x count samples, the low
    // nibble of each byte first.
    void DecodeMono(const uint8_t* bytes, uint32_t count, int16_t* samples);
    // Decodes `count` stereo frames, one byte each, into interleaved left/right
    // samples: the low nibble with this state, the high one with `right`'s.
    void DecodeStereo(CAdpcmDecoder& right, const uint8_t* bytes, uint32_t count, int16_t* frames);

    int32_t GetPredictor() const { return m_nPredictor; }
    int32_t GetStep() const { return m_nStep; }

private:
    int32_t m_nPredictor = 0;
    int32_t m_nStep = kAdpcmInitialStep;
};

// The chip's 4-bit ADPCM decoder step, shared by the FIFO streams and the wave
// engine's ADPCM voices: the same reconstruction that TVK's encoder tracks, so
// that its data plays back sample for sample.
#pragma once

#include <cstdint>

struct adpcm_state {
    int32_t step = 127;     // 127 to 24576
    int32_t predictor = 0;  // -32768 to 32767
};

// Decodes one code (bits 3-0; bit 3 the sign, bits 2-0 the magnitude) on state and
// answers the new predictor, which is the decoded sample.
int32_t adpcm_decode_nibble(uint32_t code, adpcm_state& state);

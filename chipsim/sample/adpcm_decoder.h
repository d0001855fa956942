// The chip's 4-bit adaptive differential code, decoder side: the stream FIFOs
// and the wave engine's ADPCM voices reconstruct samples with it. Bit 3 of a
// code is the sign, bits 2-0 a magnitude in quarters of the step; the step
// grows or shrinks per code and stays within 127 to 24576, the predictor within
// 16 bits. The same rule as TVK's encoder, so its data plays back sample for sample.
#pragma once

#include <cstdint>

inline constexpr int32_t adpcm_step_min = 127;
inline constexpr int32_t adpcm_step_max = 24576;

// One channel's decoder state.
struct adpcm_state {
    int32_t step = adpcm_step_min;
    int32_t predictor = 0;
};

// Step 127, predictor 0.
inline void adpcm_reset(adpcm_state& s) { s = adpcm_state{}; }

// Decodes one code (bits 3-0) and answers the new predictor, which is the sample.
int32_t adpcm_decode_nibble(uint32_t code, adpcm_state& state);

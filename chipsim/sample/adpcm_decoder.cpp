#include "chipsim/sample/adpcm_decoder.h"

#include <algorithm>

namespace {

// Step multipliers by magnitude, over 16384 (230, 230, 230, 230, 307, 409, 512
// and 614 over 256).
constexpr int32_t step_factor[8] = {14720, 14720, 14720, 14720, 19648, 26176, 32768, 39296};

} // namespace

int32_t adpcm_decode_nibble(uint32_t code, adpcm_state& state)
{
    const int32_t s = state.step;
    int32_t delta = s / 8;
    if (code & 4) {
        delta += s;
    }
    if (code & 2) {
        delta += s / 2;
    }
    if (code & 1) {
        delta += s / 4;
    }
    const int32_t p = (code & 8) ? state.predictor - delta : state.predictor + delta;
    state.predictor = std::clamp(p, -32768, 32767);
    // The product fits in 32 bits for every step up to 32767.
    state.step = std::clamp((s * step_factor[code & 7]) >> 14, 127, 24576);
    return state.predictor;
}

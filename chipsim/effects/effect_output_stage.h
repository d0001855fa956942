// The output stage of the effect unit: master gains, left/right swap and the
// three stored output filter coefficient sets (kept for read-back only, never
// applied). It folds the main pair and the tone generator's pair into the
// output pair once per 48 kHz sample, in the two-output mode only.
#pragma once

#include <cstdint>

inline constexpr int effect_filter_sets = 3;
inline constexpr int effect_filter_coef_count = 5;

struct effect_output_stage {
    int32_t filter_coefs[effect_filter_sets][effect_filter_coef_count];
    int32_t swap;       // 0 or 1
    int32_t gain_left;  // Q15, 32768 is unity
    int32_t gain_right;
};

// Construction: filter sets {4096, 0, 0, 0, 0}, no swap, gains 0.
void effect_output_stage_init(effect_output_stage& stage);

struct effect_unit;
// The output mix on the unit's current bus set for samples first .. first +
// count - 1, one after the other: L = bus 9 + bus 0 x gain L, R = bus 10 +
// bus 1 x gain R, then the swap. Does nothing in the eight-output mode.
void effect_output_mix_run(effect_unit& unit, uint32_t first, uint32_t count);

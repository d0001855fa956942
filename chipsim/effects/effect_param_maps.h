// Coefficient words become network parameters through two per-word maps that
// are rebuilt from the data sheet's tables for the recognised variant set: map
// A into the ramped parameters' targets, map B into the scaled parameters'
// targets. Delay lengths come from the delay-address fields of program words.
#pragma once

#include "chipsim/effects/effect_core.h"
#include "chipsim/tables/effect_sheet.h"

void effect_build_param_map(effect_core& core);
void effect_build_scaled_map(effect_core& core);
// The fixed delay lengths of block [3] variants 0 and 1 (class 0 only).
void effect_fixed_delay_lengths(effect_core& core);
// Map coefficient words a..b through map A, resp. map B.
void effect_remap_param_words(effect_core& core, int32_t a, int32_t b);
void effect_remap_scaled_words(effect_core& core, int32_t a, int32_t b);
// One coefficient word through map A, then map B.
void effect_map_coef_word(effect_core& core, int32_t word);
// Delay-length targets from one table of program word pairs.
void effect_fill_delay_lengths(effect_core& core, effect_delay_table table);
// Rebuild both maps and the fixed delay lengths, then map every word through
// map A and then every word through map B.
void effect_map_whole_program(effect_core& core);
inline bool effect_range_meets(int32_t a, int32_t b, int32_t low, int32_t high) { return a <= high && b >= low; }

// The effect data sheet: the reference stretches of the effect programs that
// recognition compares program memory with, the per-variant tables that map
// coefficient words to parameters (map A, ramped; map B, scaled), and the pairs
// of program words whose delay addresses give delay lengths. A host author
// reads from it which program words and coefficients to download for each
// network; effect_sheet.md describes it, effect_sheet_gen.py generates the
// templates and the map-A tables.
#pragma once

#include <cstdint>

inline constexpr int effect_template_max_words = 10;

struct effect_sheet_word {
    uint32_t low;
    uint16_t high;
};

// One reference stretch and the first program word it is compared with.
struct effect_template {
    int16_t first_word;
    int16_t count;
    effect_sheet_word words[effect_template_max_words];
};

enum effect_template_id : int {
    effect_t0 = 0, // T0 to T18 at 0 to 18
    effect_s0 = 19,
    effect_s1 = 20,
    effect_s2 = 21,
    effect_template_count = 22,
};

extern const effect_template effect_templates[effect_template_count];

inline constexpr int effect_program_words = 768;

// The templates a program needs to be recognised as a variant set (class, [1],
// [2], [3], [4], [5] as recognition numbers them), laid into a program image;
// words no template covers are left as they are. Sets that recognition cannot
// produce (say [1] = 1 with [4] = 0) are laid out as the nearest it can.
void effect_sheet_place_templates(const int32_t variants[6], effect_sheet_word program[effect_program_words]);

// One map-A row: coefficient word -> ramped parameter target << shift, the
// coefficient bit-permuted first when convert is 1.
struct effect_map_a_row {
    int16_t word;
    int16_t index;
    uint16_t shift;
    int16_t convert;
};

struct effect_map_a_rows {
    const effect_map_a_row* rows;
    int32_t count;
};

// The map-A tables, by the variants that select them.
enum effect_map_a_table : int {
    map_a_class0_sends,   // class 0: words 10-11 -> 0-1
    map_a_block3_v0,      // [3] = 0 to 7, one table each
    map_a_block3_v1,
    map_a_block3_v2,
    map_a_block3_v3,
    map_a_block3_v4,
    map_a_block3_v5,
    map_a_block3_v6,
    map_a_block3_v7,
    map_a_class0_returns, // class 0: words 115-117 -> 2-4
    map_a_block2_v0,
    map_a_block2_v1,
    map_a_class1,
    map_a_mix,            // every program: 7-22
    map_a_block5_v3,      // [5] = 3: 5-6 and 443-450
    map_a_block5_common,  // [5] other than 3: 5-6 and 245-450
    map_a_block5_v0,
    map_a_block5_v1,
    map_a_block5_v2,
    map_a_block5_v4,
    map_a_block1_v0_wide, // [1] = 0 with [4] != 0: 157-244
    map_a_block1_v0,      // [1] = 0 with [4] = 0: 73-156
    map_a_block1_v1,
    map_a_outputs,        // every program: 1118-1121
    map_a_extra,          // every program: 1088-1117
    map_a_table_count,
};

effect_map_a_rows effect_map_a(effect_map_a_table table);

// One map-B row: coefficient word -> scaled parameter (scale x value) >> 7.
struct effect_map_b_row {
    int16_t word;
    int16_t index;
    int32_t scale;
};

struct effect_map_b_rows {
    const effect_map_b_row* rows;
    int32_t count;
};

enum effect_map_b_table : int {
    map_b_block3_v0,
    map_b_block3_v1,
    map_b_block3_v2,
    map_b_block2_v1,
    map_b_class1,
    map_b_block5_common, // [5] other than 3
    map_b_table_count,
};

effect_map_b_rows effect_map_b(effect_map_b_table table);

// Delay length k := f(first) - f(second) of the delay-address fields, wrapped
// by the size of the first word's delay area when negative.
struct effect_delay_row {
    int16_t first;
    int16_t second;
    int16_t length;
};

struct effect_delay_rows {
    const effect_delay_row* rows;
    int32_t count;
};

enum effect_delay_table : int {
    delay_class1,
    delay_block2_v0,
    delay_block2_v1,
    delay_block5_v0,
    delay_table_count,
};

effect_delay_rows effect_delay_lengths(effect_delay_table table);

// The delay address of a program word: high bits 8-0 above low bits 31-28.
inline int32_t effect_delay_address(uint32_t low, uint16_t high)
{
    return static_cast<int32_t>((static_cast<uint32_t>(high & 0x1FFu) << 4) | (low >> 28));
}

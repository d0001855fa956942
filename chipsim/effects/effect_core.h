// The effect core: program and coefficient memory with the flags and addresses
// of the download protocol, the variant sets that recognition derives from the
// program, the maps that turn coefficients into parameters, the parameters with
// their ramps, and the state of the effect networks. The program is never
// executed: recognised blocks run as native networks (effect_step.cpp).
#pragma once

#include <cstdint>

#include "chipsim/effects/effect_networks.h"

inline constexpr int32_t effect_memory_words = 768;
inline constexpr int32_t effect_delay_words = 8192; // delay areas A + B

// One 48-bit program instruction.
struct effect_program_word {
    uint32_t low;
    uint16_t high;
};

inline constexpr int effect_param_count = 1186;
inline constexpr int effect_scaled_count = 30;
inline constexpr int effect_delay_length_count = 65;

// Positions in an effect_variant_set.
enum effect_variant : int {
    variant_class = 0,  // 0, 1, 2 (not recognised)
    variant_block1 = 1, // words 670-762: 0, 1, 2
    variant_block2 = 2, // words 118-204: 0 to 3
    variant_block3 = 3, // words 19-117: 0 to 9
    variant_block1_sub = 4, // 0, 1, 2
    variant_block5 = 5, // words 548-639: 0 to 5
    variant_count = 6,
};

struct effect_variant_set {
    int32_t v[variant_count];
};

// Every block at its "not recognised" number.
inline constexpr effect_variant_set effect_default_variants = {{2, 2, 3, 9, 2, 5}};

struct effect_map_a_entry {
    int16_t index; // ramped parameter, -1 unmapped
    uint16_t shift;
    int16_t convert;
};

struct effect_map_b_entry {
    int16_t index; // scaled parameter, -1 unmapped
    int32_t scale;
    int16_t convert;
};

// A range of ramped parameters that ramps as one group.
struct effect_param_range {
    int16_t first;
    int16_t last;
};

inline constexpr int effect_ramp_group_max = 12;

struct effect_core {
    int32_t runnable; // the recognised program can run
    int32_t complete; // a whole program has been applied since the last clear
    int32_t active;   // maps built for a runnable, complete program
    int32_t memory_select; // 0 coefficient memory, 1 program memory
    int32_t run;
    int32_t program_address;
    int32_t coef_address;
    effect_program_word program[effect_memory_words];
    int16_t coef[effect_memory_words];
    int32_t delay_a_size;
    int32_t delay_b_size;
    int32_t split_mode; // 1 to 4, kept only
    int32_t split_flag; // kept only
    int32_t update_start;
    int32_t update_end;
    int32_t update_pending;

    effect_variant_set committed;
    effect_variant_set recognised;

    effect_map_a_entry map_a[effect_memory_words];
    int32_t current[effect_param_count];
    int32_t target[effect_param_count];
    int32_t ramp[effect_param_count];
    int32_t step[effect_param_count];
    int32_t any_ramp;
    // The groups of the recognised variant set (refreshed with it), and the
    // parameters of those groups whose ramp flag is set, so that a step visits
    // only the parameters that move.
    effect_param_range ramp_groups[effect_ramp_group_max];
    int32_t ramp_group_count;
    // Each moving parameter's index, value, step and target side by side, so
    // that a step runs over them as plain arrays.
    int32_t ramping[effect_param_count];
    int32_t ramp_value[effect_param_count];
    int32_t ramp_step_of[effect_param_count];
    int32_t ramp_target[effect_param_count];
    int32_t ramping_count;
    // Where each parameter stands in that list (valid while it is listed), so
    // that a coefficient write finds the glide it retargets at once.
    int32_t ramp_slot[effect_param_count];

    effect_map_b_entry map_b[effect_memory_words];
    int32_t scaled_current[effect_scaled_count];
    int32_t scaled_target[effect_scaled_count];
    int16_t delay_current[effect_delay_length_count];
    int16_t delay_target[effect_delay_length_count];
    int32_t fixed_delay_v0; // block [3] variant 0
    int32_t fixed_delay_v1; // block [3] variant 1

    effect_networks net;
};

void effect_core_init(effect_core& core);
void effect_core_select_memory(effect_core& core, int32_t select);
void effect_core_start(effect_core& core);
void effect_core_stop(effect_core& core);
// a >= 768 is ignored; otherwise the write address of the selected memory.
void effect_core_set_address(effect_core& core, int32_t a);
// One word at the write address of the selected memory; the address advances,
// 767 wrapping to 0.
void effect_core_write_word(effect_core& core, uint32_t high, uint32_t low);
void effect_core_set_split(effect_core& core, int32_t a_size);
void effect_core_set_mode(effect_core& core, int32_t mode);
void effect_core_set_flag(effect_core& core, int32_t flag);
// A range that is not (0, 0) opens an update of that range, (0, 0) closes it.
void effect_core_set_update_range(effect_core& core, int32_t a, int32_t b);
// Hold release: selection, run, addresses, split, update range, coefficients
// and ramped parameters back to their start values, the time base restarted and
// all delay memory cleared; the program, its maps, variant sets and delay
// lengths are kept.
void effect_core_reset(effect_core& core);
// Program clear: program memory 0, the program's flags 0, variant sets at their
// defaults, maps unmapped, the fixed delay lengths 0.
void effect_core_clear_program(effect_core& core);
// Recognition, then the delay lengths and coefficient mapping of every block
// whose word range meets [a, b].
void effect_core_remap_range(effect_core& core, int32_t a, int32_t b);
// A whole program is in: complete, and active with full maps when runnable.
void effect_core_apply_program(effect_core& core);
// The commit of coefficient word 0 = 0xFFFF.
void effect_core_commit(effect_core& core);
// Whether the core step processes samples (run and active).
bool effect_core_live(const effect_core& core);

// The 16-bit coefficient bit permutation of the [5] = 0 table.
int16_t effect_coef_convert(uint16_t c);

struct effect_unit;
// One 48 kHz step of the effect program on the unit's current bus set; leaves
// the buses untouched unless the core is live.
void effect_core_step(effect_unit& unit);

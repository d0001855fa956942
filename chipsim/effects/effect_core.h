// The effect core's program and coefficient memory with the flags and addresses
// of the download protocol. The host's program words and coefficients are
// stored here as written; recognising the program, mapping coefficients to
// parameters and running the effect networks build on this state.
#pragma once

#include <cstdint>

inline constexpr int32_t effect_memory_words = 768;
inline constexpr int32_t effect_delay_words = 8192; // delay areas A + B

// One 48-bit program instruction.
struct effect_program_word {
    uint32_t low;
    uint16_t high;
};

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
// Hold release: selection, run, addresses, split, update range and coefficients
// back to their start values; the program memory and its flags are kept.
void effect_core_reset(effect_core& core);
// Program clear: program memory 0, the program's flags 0.
void effect_core_clear_program(effect_core& core);
// Whether the core step processes samples (run and active).
bool effect_core_live(const effect_core& core);

struct effect_unit;
// One 48 kHz step of the effect program on the unit's current bus set; leaves
// the buses untouched unless the core is live.
void effect_core_step(effect_unit& unit);

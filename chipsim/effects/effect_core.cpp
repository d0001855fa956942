/*
 * Stores the words of the download protocol and decides when they take effect. A coefficient word
 * updates its parameter targets as soon as it is written, while a program word is only stored
 * until a remap runs recognition over the program. That remap comes from writing the last program
 * word while stopped, or from closing an update range. When it spans the whole memory,
 * effect_core_apply_program follows and activates a runnable program. Samples are processed only
 * while both the run and active flags are 1.
 */
#include "chipsim/effects/effect_core.h"

#include <algorithm>
#include <iterator>

#include "chipsim/effects/effect_memory_clear.h"
#include "chipsim/effects/effect_param_maps.h"
#include "chipsim/effects/effect_ramps.h"

namespace {

void clear_update_range(effect_core& core)
{
    core.update_start = 0;
    core.update_end = 0;
    core.update_pending = 0;
}

// Area B is empty and area A holds all 8192 words, which keeps the sum that effect_core_set_split
// also keeps.
void clear_split(effect_core& core)
{
    core.delay_a_size = effect_delay_words;
    core.delay_b_size = 0;
    core.split_mode = 1;
    core.split_flag = 0;
}

void clear_program_memory(effect_core& core)
{
    std::fill(std::begin(core.program), std::end(core.program), effect_program_word{0, 0});
}

// Together with the range check in effect_core_set_address this holds both write addresses within
// 0 to 767, so the memories are indexed without a further check.
int32_t next_address(int32_t a) { return a + 1 >= effect_memory_words ? 0 : a + 1; }

void unmap_all(effect_core& core)
{
    // The index must be -1, not 0: 0 is a valid parameter, and a coefficient write would then move
    // it.
    std::fill(std::begin(core.map_a), std::end(core.map_a), effect_map_a_entry{-1, 0, 0});
    std::fill(std::begin(core.map_b), std::end(core.map_b), effect_map_b_entry{-1, 0, 0});
}

void default_variants(effect_core& core)
{
    core.committed = effect_default_variants;
    core.recognised = effect_default_variants;
    // The ramp groups follow from the recognised set, so they are refreshed after it changes.
    effect_refresh_ramp_groups(core);
}

// Ramped parameters (current, target, flags, steps) and scaled parameters 0.
void clear_parameters(effect_core& core)
{
    std::fill(std::begin(core.current), std::end(core.current), 0);
    std::fill(std::begin(core.target), std::end(core.target), 0);
    std::fill(std::begin(core.ramp), std::end(core.ramp), 0);
    std::fill(std::begin(core.step), std::end(core.step), 0);
    core.any_ramp = 0;
    core.ramping_count = 0;
    // No parameter is listed as moving, in agreement with the count of 0 above.
    std::fill(std::begin(core.ramp_slot), std::end(core.ramp_slot), -1);
    std::fill(std::begin(core.scaled_current), std::end(core.scaled_current), 0);
    std::fill(std::begin(core.scaled_target), std::end(core.scaled_target), 0);
}

// The time base at its start values and every ring and line zero.
void restart_networks(effect_core& core)
{
    core.net.time = effect_time_base{effect_ring_size - 1, 0, 0, 0, false};
    effect_clear_all_memory(core);
}

} // namespace

void effect_core_init(effect_core& core)
{
    core.runnable = 0;
    core.complete = 0;
    core.active = 0;
    core.memory_select = 0;
    core.run = 0;
    core.program_address = 0;
    core.coef_address = 0;
    clear_program_memory(core);
    std::fill(std::begin(core.coef), std::end(core.coef), int16_t{0});
    clear_split(core);
    clear_update_range(core);
    clear_parameters(core); // before the variant sets, whose groups list the moving parameters
    default_variants(core);
    unmap_all(core);
    std::fill(std::begin(core.delay_current), std::end(core.delay_current), int16_t{0});
    std::fill(std::begin(core.delay_target), std::end(core.delay_target), int16_t{0});
    core.fixed_delay_v0 = 0;
    core.fixed_delay_v1 = 0;
    restart_networks(core);
}

void effect_core_select_memory(effect_core& core, int32_t select) { core.memory_select = select; }

void effect_core_start(effect_core& core) { core.run = 1; }

void effect_core_stop(effect_core& core) { core.run = 0; }

void effect_core_set_address(effect_core& core, int32_t a)
{
    if (a < 0 || a >= effect_memory_words)
        return;
    // Any selection other than 0 or 1 changes neither address.
    if (core.memory_select == 0)
        core.coef_address = a;
    else if (core.memory_select == 1)
        core.program_address = a;
}

void effect_core_write_word(effect_core& core, uint32_t high, uint32_t low)
{
    if (core.memory_select == 0) {
        const int32_t c = core.coef_address;
        core.coef[c] = static_cast<int16_t>(low & 0xFFFFu);
        effect_map_coef_word(core, c);
        // Only word 0 commits. The same value in another word is an ordinary coefficient of -1.
        // Word 0 is stored and mapped first, so its own target is up to date when the commit runs.
        if (c == 0 && (low & 0xFFFFu) == 0xFFFFu)
            effect_core_commit(core);
        core.coef_address = next_address(c);
    } else if (core.memory_select == 1) {
        const int32_t p = core.program_address;
        core.program[p] = effect_program_word{low, static_cast<uint16_t>(high & 0xFFFFu)};
        // Word 767 written while stopped ends a full download. The remap comes first because it
        // runs recognition, and applying the program builds the maps from the recognised variants.
        // While running, the word is only stored and an update range has to bring it in.
        if (core.run == 0 && p == effect_memory_words - 1) {
            effect_core_remap_range(core, 0, effect_memory_words - 1);
            effect_core_apply_program(core);
        }
        core.program_address = next_address(p);
    }
}

void effect_core_set_split(effect_core& core, int32_t a_size)
{
    // Wrapped delay lengths use these sizes at the moment effect_fill_delay_lengths runs, so a new
    // split reaches them only at the next fill.
    core.delay_a_size = a_size;
    core.delay_b_size = effect_delay_words - a_size;
}

void effect_core_set_mode(effect_core& core, int32_t mode) { core.split_mode = mode; }

void effect_core_set_flag(effect_core& core, int32_t flag) { core.split_flag = flag; }

void effect_core_set_update_range(effect_core& core, int32_t a, int32_t b)
{
    if (a < 0 || b < 0 || a >= effect_memory_words || b >= effect_memory_words)
        return;
    if (a != 0 || b != 0) {
        // Opening only marks the update; nothing is remapped yet. A second range given before the
        // close replaces the first.
        core.update_pending = 1;
    } else if (core.update_pending) {
        // The closing call carries (0, 0), so the range to remap is the one stored by the opening
        // call. It is therefore read before the assignments at the end overwrite it.
        effect_core_remap_range(core, core.update_start, core.update_end);
        core.update_pending = 0;
        // An update of words 0 to 767 counts as a whole new program; a smaller one leaves the
        // complete and active flags alone.
        if (core.update_start == 0 && core.update_end == effect_memory_words - 1)
            effect_core_apply_program(core);
    }
    core.update_start = a;
    core.update_end = b;
}

// The active flag is kept, so a loaded program becomes live again with effect_core_start alone,
// but its parameters stay 0 until coefficients are written.
void effect_core_reset(effect_core& core)
{
    core.memory_select = 0;
    core.run = 0;
    core.program_address = 0;
    core.coef_address = 0;
    clear_split(core);
    clear_update_range(core);
    std::fill(std::begin(core.coef), std::end(core.coef), int16_t{0});
    // The delay lengths come from the program, which stays: they are kept.
    clear_parameters(core);
    restart_networks(core);
}

// The run flag and the coefficients stay. Coefficients written afterwards are stored but reach no
// parameter until the maps are built again.
void effect_core_clear_program(effect_core& core)
{
    core.runnable = 0;
    core.complete = 0;
    core.active = 0;
    default_variants(core);
    clear_program_memory(core);
    unmap_all(core);
    core.fixed_delay_v0 = 0;
    core.fixed_delay_v1 = 0;
}

void effect_core_apply_program(effect_core& core)
{
    // Set even if the program cannot run: complete tells that a whole program arrived, active that
    // it can be used.
    core.complete = 1;
    if (core.runnable == 0) {
        core.active = 0;
        return;
    }
    core.active = 1;
    // This also maps every stored coefficient, so coefficients downloaded before the program get
    // their targets now.
    effect_map_whole_program(core);
}

bool effect_core_live(const effect_core& core) { return core.run == 1 && core.active == 1; }



#include "chipsim/effects/effect_core.h"

#include <algorithm>
#include <iterator>

#include "chipsim/effects/effect_unit.h"

namespace {

void clear_update_range(effect_core& core)
{
    core.update_start = 0;
    core.update_end = 0;
    core.update_pending = 0;
}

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

int32_t next_address(int32_t a) { return a + 1 >= effect_memory_words ? 0 : a + 1; }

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
}

void effect_core_select_memory(effect_core& core, int32_t select) { core.memory_select = select; }

void effect_core_start(effect_core& core) { core.run = 1; }

void effect_core_stop(effect_core& core) { core.run = 0; }

void effect_core_set_address(effect_core& core, int32_t a)
{
    if (a < 0 || a >= effect_memory_words)
        return;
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
        // Mapping the word into the effect parameters, and the commit that the
        // value 0xFFFF at word 0 triggers, join here with the effect networks.
        core.coef_address = next_address(c);
    } else if (core.memory_select == 1) {
        const int32_t p = core.program_address;
        core.program[p] = effect_program_word{low, static_cast<uint16_t>(high & 0xFFFFu)};
        // Recognising the whole program when word 767 is written while stopped
        // joins here with the program templates.
        core.program_address = next_address(p);
    }
}

void effect_core_set_split(effect_core& core, int32_t a_size)
{
    core.delay_a_size = a_size;
    core.delay_b_size = effect_delay_words - a_size;
}

void effect_core_set_mode(effect_core& core, int32_t mode) { core.split_mode = mode; }

void effect_core_set_flag(effect_core& core, int32_t flag) { core.split_flag = flag; }

void effect_core_set_update_range(effect_core& core, int32_t a, int32_t b)
{
    if (a < 0 || b < 0 || a >= effect_memory_words || b >= effect_memory_words)
        return;
    if (a != 0 || b != 0)
        core.update_pending = 1;
    else if (core.update_pending) {
        // Closing the update: re-recognising the stored range joins here with
        // the program templates.
        core.update_pending = 0;
    }
    core.update_start = a;
    core.update_end = b;
}

void effect_core_reset(effect_core& core)
{
    core.memory_select = 0;
    core.run = 0;
    core.program_address = 0;
    core.coef_address = 0;
    clear_split(core);
    clear_update_range(core);
    std::fill(std::begin(core.coef), std::end(core.coef), int16_t{0});
}

void effect_core_clear_program(effect_core& core)
{
    core.runnable = 0;
    core.complete = 0;
    core.active = 0;
    clear_program_memory(core);
}

bool effect_core_live(const effect_core& core) { return core.run == 1 && core.active == 1; }

void effect_core_step(effect_unit& unit)
{
    if (!effect_core_live(unit.core))
        return;
    // The effect networks of the recognised program run here, once per 48 kHz
    // sample, on unit.current_set at unit.sample_index.
}

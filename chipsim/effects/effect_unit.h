// The effect unit: the last stage of every render block. It runs the effect
// program on the mix buses at 48 kHz (converting to and from the output rate
// when that is not 48000), folds the buses into the output pair and clamps the
// result. One unit per device, created by Hw_Initialize and freed by
// Hw_Terminate. It holds a lock of its own, always taken inside the device lock.
#pragma once

#include <cstdint>
#include <mutex>

#include "chipsim/core/mix_buses.h"
#include "chipsim/effects/effect_core.h"
#include "chipsim/effects/effect_output_stage.h"
#include "chipsim/effects/rate_converter.h"

// One pass of 1024 output samples at the lowest rate needs at most 2230
// samples at 48 kHz.
inline constexpr uint32_t effect_internal_bus_samples = 2240;
inline constexpr uint32_t effect_pass_samples = 1024;

struct effect_unit {
    effect_output_stage output;
    effect_core core;
    rate_converter converter;
    int32_t rate;        // 22050, 24000, 32000, 44100 or 48000
    int32_t clear_armed; // a program clear waits for the next write of control register 0
    int32_t hold;        // control register 48 bit 7
    int32_t internal_buses[mix_bus_count][effect_internal_bus_samples];
    mix_bus internal_set[mix_bus_count];
    const mix_bus* current_set; // the buses the core step and the output mix work on
    uint32_t sample_index;      // within current_set
    std::mutex lock;
    int32_t multi_output; // non-zero: eight-output mode of the last render
};

// ---- Entry points for the chip core (on the one global unit) ----

// 0, or -1 when the unit cannot be allocated (no unit exists then).
int create_effect_unit(int rate);
void free_effect_unit();
// The unit the entry points work on; null before create and after free.
effect_unit* the_effect_unit();
// n samples of the 13 buses (each present bus holds at least n; a null one is
// silence and receives nothing); on return buses 0 and 1, and with multi also
// 5 to 8, 11 and 12, hold the output, clamped to +-32767.
void render_effect_unit(uint32_t n, mix_bus* buses, int multi);
void set_master_gains(int32_t gain_left, int32_t gain_right);
void request_effect_clear(int a);
// Control registers 44 to 76 (value stored into the control image here) and
// voice registers 122 to 127 (already stored by the voice dispatch).
void route_effect_unit_regs(uint32_t reg, uint8_t value);

// ---- Operations on one unit ----
// All except effect_unit_set_master_gains take the unit's lock.

// Construction for an output rate; any rate other than 22050, 24000, 32000 or
// 44100 is stored as 48000. The lock is a member: it lives and dies with the unit.
void effect_unit_init(effect_unit& unit, int32_t rate);
void effect_unit_render(effect_unit& unit, uint32_t n, mix_bus* buses, int multi);
void effect_unit_set_master_gains(effect_unit& unit, int32_t gain_left, int32_t gain_right);
void effect_unit_arm_clear(effect_unit& unit, int a);
void effect_unit_control(effect_unit& unit, int hold, int run, int select);
void effect_unit_set_address(effect_unit& unit, int32_t address);
void effect_unit_write_word(effect_unit& unit, uint32_t high, uint32_t low);
void effect_unit_set_memory_split(effect_unit& unit, int32_t k, int32_t mode, int32_t flag);
void effect_unit_set_update_range(effect_unit& unit, int32_t start, int32_t end);
void effect_unit_write_port47(effect_unit& unit, uint32_t word);
void effect_unit_set_filter_coefs(effect_unit& unit, int32_t set, uint16_t c0, uint16_t c1, uint16_t c2,
                                  uint16_t c3, uint16_t c4);
void effect_unit_set_swap(effect_unit& unit, int32_t flag);

// Called with the unit's lock held (by effect_unit_arm_clear and
// effect_unit_control): the program clear, and the hold-release reset of the
// core and the converter.
void effect_unit_clear_program(effect_unit& unit);
void effect_unit_reset(effect_unit& unit);

// Decodes one effect register on a unit (route_effect_unit_regs on the global one).
void effect_unit_route_reg(effect_unit& unit, uint32_t reg, uint8_t value);

// The dual tone generator: two sine oscillators with their own pitch and level,
// summed, scaled by a master level, panned and written (not added) into the
// tone buses 9 and 10. No mix parameters, routing or sends.
#pragma once

#include <cstdint>
#include <memory>

#include "chipsim/core/mix_buses.h"
#include "chipsim/voice/level_ramp.h"
#include "chipsim/voice/pan_ramp.h"

inline constexpr uint32_t tone_block_max = 64;

inline constexpr int32_t tone_pending_key_on = 2;
inline constexpr int32_t tone_pending_key_off = 4;
inline constexpr int32_t tone_pending_pitch = 8;

struct tone_oscillator {
    uint32_t step = 0;    // top 10 bits of the phase index the sine
    uint32_t phase = 0;
    int32_t block = 0;
    int32_t fnum = 0;
    int32_t gain = 0;     // Q15
};

struct tone_generator {
    uint32_t rate = 48000;
    int32_t flags = 0;
    tone_oscillator osc[2];
    int32_t key = 0;
    uint8_t active = 0;
    int32_t master = 0;   // 5-bit level
    int32_t pan = 0;      // 5-bit pan
    int32_t pan_bypass = 0;
    // Only their stateless lookups (level_to_gain, pan gains) are used.
    std::unique_ptr<level_ramp> level_ramp_obj;
    std::unique_ptr<pan_ramp> pan_ramp_obj;
};

// Chip-core glue.
// -1 when the generator or one of its parts cannot be allocated, else 0.
int create_tone_generator(uint32_t rate);
void free_tone_generator();
void render_tone_generator(uint32_t n, mix_bus* buses);
// Control registers 77-85, value as written.
void route_tone_generator_regs(uint32_t reg, uint8_t value);

// Operations.
tone_generator* tone_generator_instance();
void tone_generator_set_level(uint32_t osc, uint32_t level);
void tone_generator_set_frequency(uint32_t osc, uint32_t block, uint32_t fnum);
void tone_generator_set_pan(uint32_t pan, uint32_t bypass);
void tone_generator_set_master_volume(uint32_t level);
void tone_generator_key(uint32_t key);
void tone_generator_render(uint32_t n, mix_bus* buses);

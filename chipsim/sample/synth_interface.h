// The wavetable synth as the chip core sees it: create and free with the device,
// render one block into the mix buses, and the decoders that the voice and
// control register dispatchers call. Everything else about the synth is in
// synth_engine.h.
#pragma once

#include <cstdint>

#include "chipsim/core/mix_buses.h"

class mix_param_table;

// -1 when the table is null or the synth cannot be allocated, else 0. Clears
// the staged partial registers.
int create_synth(uint32_t rate, mix_param_table* table);
void free_synth();
// Adds the synth into buses 0-8 (never 9-12).
void render_synth(uint32_t n, mix_bus* buses);
// Voice registers 50-92, 7-bit value.
void route_synth_regs(uint32_t reg, uint8_t value);
// Voice registers 41-49, after the FM engine's decoder has stored the image of
// the same write: registers 43, 46 and 49 load user waveform 15, 23 or 31.
void load_synth_user_wave(uint32_t reg, uint8_t value);
// Control register 29: shift = value & 3, gain = level_table[(value >> 2) & 31].
void set_synth_level(uint32_t shift, int32_t gain);
// Control registers 165-167: the own-mode send A, send B and dry levels.
void set_synth_sends(uint32_t reg, uint8_t value);

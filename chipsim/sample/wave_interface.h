// The wave engine as the chip core sees it: create and free with the device,
// render one block into the mix buses, and the decoders that the voice and
// control register dispatchers call. Everything else is in wave_engine.h.
#pragma once

#include <cstdint>

#include "chipsim/core/mix_buses.h"

class mix_param_table;

// -1 when the table is null or the engine cannot be allocated, else 0.
int create_wave_engine(uint32_t rate, mix_param_table* table);
void free_wave_engine();
// Adds the engine's voices into buses 0-8.
void render_wave_engine(uint32_t n, mix_bus* buses);
// Control register 27: shift = value & 3, master = level_table[(value >> 2) & 31].
void set_wave_level(uint32_t shift, uint32_t master);
// Voice registers 1-10 of wave register set 0-63 (7-bit value). reset_write is 1
// while the chip reset rewrites the registers: register 3 then loads no tone.
void write_wave_voice_reg(uint32_t set, uint32_t reg, uint32_t value, int reset_write);

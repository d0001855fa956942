// The FM engine as the chip core sees it: create and free with the device, render
// one block into the mix buses, and the three decoders that the voice and control
// register dispatchers call. Everything else about the engine is in fm_engine.h.
#pragma once

#include <cstdint>

#include "chipsim/core/mix_buses.h"

class mix_param_table;

// -1 when the table is null or the engine cannot be allocated, else 0.
int create_fm_engine(uint32_t rate, mix_param_table* table);
void free_fm_engine();
// Adds the engine's voices into buses 0-8; returns n.
uint32_t render_fm_engine(uint32_t n, mix_bus* buses);
// Control register 26: shift = value & 3, level = level_table[(value >> 2) & 31].
void set_fm_level(uint32_t shift, uint32_t level);
// Voice registers 1-10 of FM register set 0-63 (7-bit value). reset_write is 1
// while the chip reset rewrites the registers: register 3 then loads no tone.
void write_fm_voice_reg(uint32_t set, uint32_t reg, uint32_t value, int reset_write);
// Voice registers 41-49 (user waveforms 15, 23, 31), 7-bit value.
void load_fm_user_wave(uint32_t reg, uint32_t value);

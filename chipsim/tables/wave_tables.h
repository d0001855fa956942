// Constant tables of the wave engine, generated once by wave_tables_gen.py. The
// per-rate tables hold one row per output rate in voice_rate_index order (22050,
// 24000, 32000, 44100, 48000 Hz; any other rate uses 48000 Hz's row). The sustain
// and total levels, the vibrato and tremolo curves and the LFO steps follow the
// same rules as the FM engine's and are read from fm_tables.h.
#pragma once

#include <cstdint>

#include "chipsim/tables/voice_tables.h"

// Per-sample attack addend (full scale 0x80000000) by envelope rate index 0-63.
extern const uint32_t wave_attack_table[voice_rate_count][64];
// Q30 per-sample multiplier of decay, sustain and release by rate index 0-63.
extern const uint32_t wave_decay_table[voice_rate_count][64];
// Q15 level key-scaling gain, row = the tone's 2-bit code, column = 8 x blocks
// above the key-scaling octave + 56 + F-number bits 9-7.
extern const uint32_t wave_ks_table[4][128];
// Pitch envelope step, cents x 65536 per sample, by 5-bit rate.
extern const uint32_t wave_peg_rate_table[voice_rate_count][32];
// Pitch envelope level, cents x 65536, by level byte (signed 8-bit, 9.45 cents each).
extern const int32_t wave_peg_level_table[256];
// Q29 pitch ratio of (index - 2048) cents; entry 2048 is 1.0.
inline constexpr int wave_cents_length = 4096;
extern const int32_t wave_cents_table[wave_cents_length];

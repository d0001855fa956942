// Constant tables of the wave engine; the data comes from wave_tables_gen.py.
#include "chipsim/tables/wave_tables.h"

const uint32_t wave_attack_table[voice_rate_count][64] = {
#include "chipsim/tables/wave_attack.inc"
};

const uint32_t wave_decay_table[voice_rate_count][64] = {
#include "chipsim/tables/wave_decay.inc"
};

// Columns run from 7 blocks below the key-scaling octave (8 x -7 + 56 = 0) to 8 above it (64 + 56
// + 7 = 127).
const uint32_t wave_ks_table[4][128] = {
#include "chipsim/tables/wave_key_scaling.inc"
};

const uint32_t wave_peg_rate_table[voice_rate_count][32] = {
#include "chipsim/tables/wave_peg_rate.inc"
};

const int32_t wave_peg_level_table[256] = {
#include "chipsim/tables/wave_peg_level.inc"
};

// The last entry, 2047 cents, is a ratio near 3.26, which still fits Q29 in a signed 32-bit value.
const int32_t wave_cents_table[wave_cents_length] = {
#include "chipsim/tables/wave_cents.inc"
};

// Constant tables of the shared voice parts; the data comes from voice_tables.py.
#include "chipsim/tables/voice_tables.h"

// Indexed by attenuation >> 20, so full silence, 0x60000000, reads entry 1536 and the table must
// reach at least that far.
const uint16_t exp_gain_table[exp_gain_table_size] = {
#include "chipsim/tables/voice_exp_gain_table.inc"
};

// level_ramp_process adds two entries before it clamps, so a pair must fit 32 bits: 2 x 0x60000000
// = 0xC0000000 does. Entries must also be multiples of 2^16, or a glide would step past its target
// without ever equalling it.
const uint32_t attenuation_table[32] = {
#include "chipsim/tables/voice_attenuation_table.inc"
};

const uint32_t pan_law_table[32] = {
#include "chipsim/tables/voice_pan_law_table.inc"
};

const int32_t filter_rate_table[voice_rate_count][32] = {
#include "chipsim/tables/voice_filter_rate_table.inc"
};

const uint32_t filter_lfo_rate_table[voice_rate_count][8] = {
#include "chipsim/tables/voice_filter_lfo_rate_table.inc"
};

const int32_t filter_lfo_wave_table[8][filter_lfo_wave_length] = {
#include "chipsim/tables/voice_filter_lfo_wave_table.inc"
};

const uint16_t cutoff_coef_mantissa[voice_rate_count][cutoff_coef_levels] = {
#include "chipsim/tables/voice_cutoff_coef_mantissa.inc"
};

const uint8_t cutoff_coef_shift[voice_rate_count][cutoff_coef_levels] = {
#include "chipsim/tables/voice_cutoff_coef_shift.inc"
};

const int32_t resonance_table[32] = {
#include "chipsim/tables/voice_resonance_table.inc"
};

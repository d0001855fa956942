// The FM engine's constant tables; the data comes from fm_tables_gen.py.
#include "chipsim/tables/fm_tables.h"

// Matches exact rates only: 44100 gives 2, but 44099 gives 0 like any other unlisted rate.
int fm_rate_block(uint32_t rate)
{
    switch (rate) {
    case 48000: return 1;
    case 44100: return 2;
    case 24000: return 3;
    case 22050: return 4;
    default: return 0;
    }
}

const int16_t fm_waveform_table[32][fm_wave_length] = {
#include "chipsim/tables/fm_waveforms.inc"
};

namespace {

// The same data again as constexpr, because double_waveforms runs at compile time and cannot read
// the elements of a plain const array there.
constexpr int16_t waveforms[32][fm_wave_length] = {
#include "chipsim/tables/fm_waveforms.inc"
};

// Wraps the array in a struct because a function cannot return a bare array.
struct doubled_waveforms {
    int16_t slot[32][2 * fm_wave_length];
};

// Stores each wave twice in a row, so a read of up to one wave length from any start inside the
// first copy needs no wrap: index fm_wave_length + 3 holds sample 3 again.
constexpr doubled_waveforms double_waveforms()
{
    doubled_waveforms d{};
    for (int s = 0; s < 32; ++s) {
        for (int i = 0; i < fm_wave_length; ++i) {
            d.slot[s][i] = waveforms[s][i];
            d.slot[s][i + fm_wave_length] = waveforms[s][i];
        }
    }
    return d;
}

constexpr doubled_waveforms doubled = double_waveforms();

} // namespace

// Binds to the array inside the constant, so nothing is copied.
const int16_t (&fm_waveform_table_doubled)[32][2 * fm_wave_length] = doubled.slot;

const uint32_t fm_attack_table[fm_rate_count][64] = {
#include "chipsim/tables/fm_attack.inc"
};

const uint32_t fm_decay_table[fm_rate_count][64] = {
#include "chipsim/tables/fm_decay.inc"
};

const int32_t fm_lfo_step_table[fm_rate_count][4] = {
#include "chipsim/tables/fm_lfo_step.inc"
};

const uint32_t fm_detune_table[4][32] = {
#include "chipsim/tables/fm_detune.inc"
};

const uint8_t fm_note_table[16] = {
#include "chipsim/tables/fm_note.inc"
};

const uint32_t fm_multiple_table[16] = {
#include "chipsim/tables/fm_multiple.inc"
};

// The wave voice reads row vib_row - 1 and shifts the product right by 20, so an entry of 1 << 20
// leaves the pitch step unchanged.
const uint32_t fm_vibrato_table[31][fm_lfo_length] = {
#include "chipsim/tables/fm_vibrato.inc"
};

const uint32_t fm_tremolo_table[4][fm_lfo_length] = {
#include "chipsim/tables/fm_tremolo.inc"
};

const uint32_t fm_sustain_table[16] = {
#include "chipsim/tables/fm_sustain.inc"
};

const uint32_t fm_total_level_table[64] = {
#include "chipsim/tables/fm_total_level.inc"
};

const uint16_t fm_key_scale_table[3][128] = {
#include "chipsim/tables/fm_key_scale.inc"
};

const uint32_t fm_feedback_shift_table[8] = {
#include "chipsim/tables/fm_feedback_shift.inc"
};

const uint32_t fm_feedback_mask_table[8] = {
#include "chipsim/tables/fm_feedback_mask.inc"
};

// Constant tables of the FM engine, generated once by fm_tables_gen.py. The
// waveforms are shared with the synth and the tone generator (slot 0 is the sine).
// Tables with one block per output rate order their rates as fm_rate_block says.
#pragma once

#include <cstdint>

inline constexpr int fm_rate_count = 5;
inline constexpr int fm_wave_length = 1024;
inline constexpr int fm_lfo_length = 4096;

// Block of an output rate: 32000 -> 0, 48000 -> 1, 44100 -> 2, 24000 -> 3,
// 22050 -> 4; any other rate uses the 32000 Hz block.
int fm_rate_block(uint32_t rate);

// 32 one-period waveforms, slot = 8 x shape + variant. Slots 15, 23 and 31 are
// the user waveforms and hold silence here.
extern const int16_t fm_waveform_table[32][fm_wave_length];
// The same waveforms, each written twice in a row: an index from 0 to 2046 (a
// phase index plus a modulation offset, both 0-1023) reads the sample of that
// index taken modulo 1024 without masking it.
extern const int16_t (&fm_waveform_table_doubled)[32][2 * fm_wave_length];

// Per-sample envelope addend (attack, full scale 0x80000000) and Q30 multiplier
// (decay, sustain, release) by rate index 0-63, one block per rate.
extern const uint32_t fm_attack_table[fm_rate_count][64];
extern const uint32_t fm_decay_table[fm_rate_count][64];

// LFO phase step per sample (2^32 per cycle) for LFO rate 0-3, one block per rate.
extern const int32_t fm_lfo_step_table[fm_rate_count][4];

// Detune offset in Hz, Q16, by (detune & 3) and detune key code 0-31.
extern const uint32_t fm_detune_table[4][32];
// Low part of the detune key code by F-number bits 9-6.
extern const uint8_t fm_note_table[16];
// Frequency multiple, Q15, by the operator's multiple code.
extern const uint32_t fm_multiple_table[16];

// Vibrato ratio, Q20, row = vibrato row - 1 (0-30), column = LFO index.
extern const uint32_t fm_vibrato_table[31][fm_lfo_length];
// Tremolo gain, Q15, row = tremolo row - 1 (rows 1-4 at 0-3), column = LFO index.
extern const uint32_t fm_tremolo_table[4][fm_lfo_length];

// Envelope level at which decay turns into sustain, by sustain level 0-15.
extern const uint32_t fm_sustain_table[16];
// Q15 gain of total level 0-63 (0.75 dB steps).
extern const uint32_t fm_total_level_table[64];
// Q15 key-scale gain, row = ksl row code - 1, column = (F-number bits 9-6) x 8 + block.
extern const uint16_t fm_key_scale_table[3][128];

// Feedback shift (0 = off) and modulation index mask by feedback code 0-7.
extern const uint32_t fm_feedback_shift_table[8];
extern const uint32_t fm_feedback_mask_table[8];

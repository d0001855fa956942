// FM tone records: the 38- or 58-byte records that the host stores in sound memory
// and names through voice register 3, and their decoding into named fields.
//
// Record layout: header byte 0 (pan, octave), header byte 1 (LFO rate, pan flags,
// filter bit, algorithm), the 10-byte blocks of operators 1 and 2, for algorithms
// 2-7 also of operators 3 and 4, then the 16-byte filter block.
#pragma once

#include <cstdint>

#include "chipsim/voice/voice_filter.h"

inline constexpr uint32_t fm_operator_block_size = 10;
inline constexpr uint32_t fm_filter_block_size = 16;
inline constexpr uint32_t fm_tone_record_size_2op = 38;
inline constexpr uint32_t fm_tone_record_size_4op = 58;
// Highest start address a tone record may name.
inline constexpr uint32_t fm_tone_address_limit = 0x13FFF;

// One decoded operator block; every field holds the raw value of the record.
struct fm_operator_params {
    uint8_t ignore_key_off = 0;  // key-off leaves this operator's envelope running
    uint8_t fixed_pitch = 0;     // the operator uses fixed_block and fixed_fnum
    uint8_t hold_enabled = 0;    // while the mix hold is set, release runs at the sustain rate
    uint8_t key_scale_rate = 0;
    uint8_t attack_rate = 0;     // 5-bit rates: 0 or 2-31
    uint8_t decay_rate = 0;
    uint8_t sustain_rate = 0;
    uint8_t release_rate = 0;
    uint8_t sustain_level = 0;   // 0-15
    uint8_t total_level = 0;     // 0-63
    uint8_t ksl = 0;             // 0-3
    uint8_t am_depth = 0;        // 0-3
    uint8_t am_enabled = 0;
    uint8_t vibrato_depth = 0;   // 0-3
    uint8_t vibrato_enabled = 0;
    uint8_t multiple = 0;        // 0-15
    uint8_t detune = 0;          // 0-15
    uint8_t waveform = 0;        // 0-31
    uint8_t feedback = 0;        // 0-7
    uint8_t fixed_block = 0;     // 0-7
    uint32_t fixed_fnum = 0;     // 10 bits
};

// A decoded tone record.
struct fm_tone_params {
    uint8_t tone_pan = 0;        // 5 bits
    uint8_t group_pan_only = 0;
    uint8_t pan_mode = 0;
    uint8_t octave_code = 0;     // 0: +1 octave, 1: 0, 2: -1, 3: -2
    uint8_t lfo_rate = 0;        // 0-3
    uint8_t algorithm = 0;       // 0-7
    uint8_t filter = 0;          // 1: the voice runs through its filter
    fm_operator_params ops[4];
    voice_filter_params filter_params;
};

// Reads and unpacks the record at address for a register set. 1 on success; 0 when
// the address is above 0x13FFF or the set is 64 or more (out is then untouched).
// Bytes of a record that runs past the end of sound memory read as 0xFF.
int decode_fm_tone(uint32_t register_set, uint32_t address, fm_tone_params* out);

// Unpacks a 10-byte operator block; 0 for a null pointer.
int decode_fm_operator(fm_operator_params* out, const uint8_t* block);

// Unpacks a 16-byte filter block; 0 for a null pointer.
int decode_fm_tone_tail(voice_filter_params* out, const uint8_t* block);

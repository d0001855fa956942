// Wave tone headers: the 39-byte records in sound memory that describe a wave
// voice's tone (sample format and location, loop and end, pan, envelopes, key
// scaling, vibrato, tremolo, a filter block and a pitch envelope), and their
// decoding into named fields. The layout is drawn in wave_tone.cpp.
#pragma once

#include <cstdint>

#include "chipsim/voice/voice_filter.h"

inline constexpr uint32_t wave_tone_header_size = 39;
// Highest address a header, its sample data and their spans may reach.
inline constexpr uint32_t wave_tone_address_limit = 0x13FFF;

// Sample formats (header byte 1 bits 1-0).
inline constexpr uint8_t wave_format_adpcm = 0;
inline constexpr uint8_t wave_format_pcm16 = 1;
inline constexpr uint8_t wave_format_pcm8u = 2;
inline constexpr uint8_t wave_format_pcm8s = 3;

// A decoded header; every field holds the raw value of the header.
struct wave_tone_params {
    uint8_t pan = 0;             // 0-31
    uint8_t group_pan_only = 0;
    uint8_t pan_mode = 0;
    uint8_t ks_octave = 0;       // 0-7
    uint8_t filter_on = 0;
    uint8_t lfo_rate = 0;        // 0-3
    uint8_t format = 0;          // wave_format_*
    uint8_t ignore_key_off = 0;
    uint8_t release_at_sr = 0;
    uint8_t noise = 0;
    uint8_t ksr = 0;
    uint8_t ksl = 0;             // 0-3
    uint8_t ar = 0, dr = 0, sr = 0, rr = 0; // 5-bit rates
    uint8_t sl = 0;              // 0-15
    uint8_t tl = 0;              // 0-63
    uint8_t vib_scale = 0;       // code 0-3 (factor 1, 2, 4, 8)
    uint8_t vib_on = 0;
    uint8_t trem_add = 0;        // 0-3
    uint8_t trem_on = 0;
    uint32_t sample_address = 0; // even 17-bit address of sample 0
    uint32_t loop = 0;           // sample indices, 15 bits
    uint32_t end = 0;
    uint8_t peg_on = 0;
    uint8_t peg_ignore_key_off = 0;
    uint8_t peg_hold = 0;
    uint8_t peg_rate[4] = {};
    uint8_t peg_level[5] = {};
    voice_filter_params filter_params;
};

// Bytes that n samples of a format occupy: n / 2 rounded up for ADPCM, 2n for
// 16-bit, n for 8-bit samples.
uint32_t wave_sample_span(uint8_t format, uint32_t n);

// Reads and unpacks the header at address for a register set: 1 when out was
// filled, 0 when the header is refused (address above 0x13FFF, set 64 or more,
// sample data that would reach past 0x13FFF). Header bytes past the end of sound
// memory read as 0xFF. out is written only on success.
int decode_wave_tone(uint32_t register_set, uint32_t address, wave_tone_params* out);

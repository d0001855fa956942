// The wave engine's data model: 32 voices that play tones from sound memory
// (16-bit, 8-bit signed and unsigned, ADPCM, noise) with an amplitude envelope, a
// pitch envelope, vibrato, tremolo, key scaling and an optional voice filter; and
// the operations that the register decoders (wave_registers.cpp), the renderers
// (wave_voice.cpp) and the block render (wave_render.cpp) share. The chip core
// uses only wave_interface.h.
#pragma once

#include <cstdint>
#include <memory>

#include "chipsim/sample/adpcm_decoder.h"
#include "chipsim/sample/wave_interface.h"
#include "chipsim/sample/wave_tone.h"
#include "chipsim/voice/level_ramp.h"
#include "chipsim/voice/noise_source.h"
#include "chipsim/voice/pan_ramp.h"
#include "chipsim/voice/voice_filter.h"
#include "chipsim/voice/voice_filter_batch.h"

inline constexpr uint32_t wave_voice_count = 32;
inline constexpr uint32_t wave_block_max = 32;
// The decoded ADPCM samples of a tone: as many as a 15-bit end point can name, so
// that every loop replays the samples of its own positions.
inline constexpr uint32_t wave_adpcm_ring = 32768;

// Pending work of a voice, applied at the next block boundary.
inline constexpr uint32_t wave_pending_tone = 0x01;
inline constexpr uint32_t wave_pending_key_on = 0x02;
inline constexpr uint32_t wave_pending_key_off = 0x04; // key-off or envelope reset
inline constexpr uint32_t wave_pending_pitch = 0x08;
inline constexpr uint32_t wave_pending_lfo = 0x10;
inline constexpr uint32_t wave_pending_hold = 0x40;

// Envelope states of both envelopes.
inline constexpr int32_t wave_eg_off = 0;
inline constexpr int32_t wave_eg_release = 1;
inline constexpr int32_t wave_eg_key_on = 2;
inline constexpr int32_t wave_eg_attack = 3;  // pitch envelope: first segment
inline constexpr int32_t wave_eg_decay = 4;   // pitch envelope: second segment
inline constexpr int32_t wave_eg_sustain = 5;

inline constexpr uint32_t wave_eg_full_scale = 0x80000000u;

struct wave_voice;
// n output samples of a voice (16-bit range), one renderer step each.
using wave_render_fn = void (*)(wave_voice& v, int32_t* out, uint32_t n);

struct wave_voice {
    uint8_t active = 0;
    uint32_t flags = 0;
    uint32_t sounding = 0;
    // Sample data: the location of sample 0 and how many bytes from there lie
    // inside sound memory; reads beyond go through the bounds-checked reader.
    const uint8_t* wave_data = nullptr;
    uint32_t wave_address = 0;
    uint32_t wave_bytes = 0;
    uint32_t adpcm_pos = 0;
    adpcm_state adpcm;
    wave_render_fn render_fn = nullptr;
    // The tone.
    uint8_t pan = 0, group_pan_only = 0, pan_mode = 0, ks_octave = 0, filter_on = 0, lfo_rate = 0;
    uint8_t format = 0, ignore_key_off = 0, release_at_sr = 0, noise = 0, ksr = 0, ksl = 0;
    uint8_t ar = 0, dr = 0, sr = 0, rr = 0, sl = 0, tl = 0;
    uint8_t vib_scale = 1, vib_on = 0, trem_add = 0, trem_on = 0;
    uint32_t loop = 0, end = 0;
    uint8_t peg_on = 0, peg_ignore_key_off = 0, peg_hold = 0;
    uint8_t peg_rate[4] = {};
    uint8_t peg_level[5] = {};
    voice_filter_params filter_params;
    // Pitch.
    uint32_t block = 0, fnum = 0, freq_word = 0;
    uint32_t pitch_ratio = 0x10000, group_ratio_a = 0x10000, group_ratio_b = 0x10000; // Q16
    int32_t volume_gain = 0x8000; // Q15
    uint8_t key = 0, hold = 0, vib_depth = 0, trem_depth = 0;
    int32_t ks_rate_offset = 0;
    uint32_t lfo_phase = 0;
    // Amplitude envelope.
    int32_t eg_state = wave_eg_off;
    uint32_t base_step = 0;   // 16.16
    uint32_t phase = 0;       // 16.16 sample position
    uint32_t tl_amp = 0, ksl_amp = 0; // Q15
    uint32_t attack_inc = 0, decay_mul = 0, sustain_mul = 0, release_mul = 0;
    uint32_t sustain_level = 0, eg_level = 0;
    uint8_t vib_active = 0, vib_row = 0, trem_row = 0, release_at_sr_active = 0;
    uint32_t amp = 0;         // Q15, this block
    uint32_t cur_step = 0;    // 16.16, this block
    uint8_t mute = 0, eg_reset_pending = 0, mix_voice = 0, ratio_a_on = 0;
    uint32_t no_key_edge = 0;
    // Pitch envelope.
    int32_t peg_state = wave_eg_off;
    uint8_t peg_hold_active = 0;
    int32_t peg_value = 0;
    int32_t peg_inc[4] = {};
    int32_t peg_target[5] = {};
    // Voice parts.
    std::unique_ptr<noise_source> noise_gen;
    std::unique_ptr<voice_filter> filter;
    uint32_t filter_key = 0;
    std::unique_ptr<level_ramp> level_ramp_obj;
    std::unique_ptr<pan_ramp> pan_ramp_obj;
    uint8_t routing = 0, port = 0;
    uint32_t dry_gain = 0, send_a_gain = 0, send_b_gain = 0;
    std::unique_ptr<int16_t[]> adpcm_cache; // wave_adpcm_ring entries
};

// Work buffers of one voice's block.
struct wave_block_buffers {
    int32_t level_gains[wave_block_max];
    int32_t pan_left[wave_block_max];
    int32_t pan_right[wave_block_max];
    int32_t signal[wave_block_max];
};

struct wave_engine {
    mix_param_table* mix_table = nullptr;
    wave_voice voices[wave_voice_count];
    uint32_t out_shift = 0;
    uint32_t master = 0x7FFF;
    uint32_t rate = 48000;
    const uint32_t* attack_table = nullptr;
    const uint32_t* decay_table = nullptr;
    const int32_t* lfo_step_table = nullptr;
    const uint32_t* peg_rate_table = nullptr;
    // One set per voice, so that the filtered voices of a block wait for their batch.
    wave_block_buffers buffers[wave_voice_count];
    voice_filter_batch filters;
};

// The single engine, or null outside create_wave_engine .. free_wave_engine.
wave_engine* wave_engine_instance();

// Engine operations; every one ignores a voice of 32 or more.
bool wave_engine_construct(wave_engine* e, uint32_t rate, mix_param_table* table);
void wave_engine_release_voices(wave_engine* e);
void wave_engine_set_voice_tone(uint32_t voice, const wave_tone_params& tone);
void wave_engine_set_voice_volume(uint32_t voice, uint32_t level, uint32_t no_key_edge);
void wave_engine_set_voice_channel(uint32_t voice, uint32_t mix_voice, uint32_t ratio_a_on);
void wave_engine_set_voice_pitch(uint32_t voice, uint32_t block, uint32_t fnum);
void wave_engine_set_voice_key(uint32_t voice, uint32_t key, uint32_t reset, uint32_t mute);
void wave_engine_set_voice_filter_key(uint32_t voice, uint32_t value);
void wave_engine_set_master(uint32_t shift, uint32_t master);
void wave_engine_render(uint32_t n, mix_bus* buses);

// The renderers (wave_voice.cpp).
void wave_render_noise(wave_voice& v, int32_t* out, uint32_t n);
void wave_render_adpcm(wave_voice& v, int32_t* out, uint32_t n);
void wave_render_pcm16(wave_voice& v, int32_t* out, uint32_t n);
void wave_render_pcm8u(wave_voice& v, int32_t* out, uint32_t n);
void wave_render_pcm8s(wave_voice& v, int32_t* out, uint32_t n);
// The renderer of a tone's noise flag and format.
wave_render_fn wave_render_fn_for(const wave_voice& v);

// Per-block voice computations (wave_voice.cpp).
void wave_voice_apply_key_scaling(wave_voice& v);
void wave_voice_setup_envelopes(wave_voice& v, const wave_engine& e);
void wave_voice_setup_lfo_rows(wave_voice& v);
void wave_voice_step_lfo(wave_voice& v, const wave_engine& e, uint32_t n);

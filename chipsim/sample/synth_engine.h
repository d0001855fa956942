// The wavetable synth's data model: one voice of eight partials, each reading a
// single-cycle waveform at a fixed pitch, shaped by an amplitude grain that
// repeats at the voice pitch (or held steady); the three user waveforms, the
// engine level and the per-rate grain constants. The register decoders
// (synth_registers.cpp) call the setters (synth_engine.cpp); the set-up, the
// envelope and the block render are in synth_render.cpp. The chip core uses
// only synth_interface.h.
#pragma once

#include <cstdint>
#include <memory>

#include "chipsim/sample/synth_interface.h"
#include "chipsim/voice/level_ramp.h"
#include "chipsim/voice/noise_source.h"
#include "chipsim/voice/pan_ramp.h"
#include "chipsim/voice/user_waves.h"
#include "chipsim/voice/voice_filter.h"

inline constexpr uint32_t synth_partial_count = 8;
inline constexpr uint32_t synth_block_max = 64;
// The fixed mix source of own mode: group 8 with neutral voice values.
inline constexpr uint8_t synth_own_source = 136;
inline constexpr uint32_t synth_env_full = 0x8000; // Q15 unity
inline constexpr uint32_t synth_steady_decay = 0x40000000u; // Q30 unity

// Envelope states.
inline constexpr int32_t synth_env_off = 0;
inline constexpr int32_t synth_env_release = 1; // the short fade that ends a grain
inline constexpr int32_t synth_env_setup = 3;   // the next sample restarts the grain
inline constexpr int32_t synth_env_grain = 5;   // a decaying grain, or the steady tone

// A running oscillator, built by the set-up from its partial's registers.
struct synth_partial {
    const int16_t* wave = nullptr; // 1024 samples
    uint32_t step = 0;             // phase step; the top 10 bits of the phase index the wave
    uint32_t phase = 0;
    int32_t amplitude = 0;         // Q15, negative when inverted, 0 when silent
};

struct synth_voice {
    // Partial registers as committed by register 83.
    uint8_t partial_wave[synth_partial_count] = {};
    uint8_t partial_invert[synth_partial_count] = {};
    uint8_t partial_level[synth_partial_count] = {}; // attenuation index, 0 loudest
    uint8_t partial_block[synth_partial_count] = {};
    int32_t partial_fnum[synth_partial_count] = {};
    synth_partial partials[synth_partial_count];
    uint8_t own = 0;          // fixed source 136 and the own send levels
    uint8_t ratio_a_on = 0;   // the group's ratio A also scales the grain
    uint8_t mix_index = 0;    // mix_voice, or 136 in own mode
    uint8_t mix_voice = 0;
    uint8_t key = 0;
    uint8_t steady = 0;
    uint8_t pan_mode = 0;
    int32_t volume_gain = 0;  // Q15
    int32_t pan = 0;          // 5-bit own pan
    uint8_t stop_request = 0;
    uint8_t key_at_setup = 0;
    uint8_t steady_at_setup = 0;
    int32_t voice_block = 0;
    int32_t voice_fnum = 0;
    uint32_t decay = 0;       // Q30, taken at the last set-up
    int32_t no_key_edge = 0;  // the ramps never see a key-on edge
    uint32_t ratio = 0x10000; // last seen pitch ratios (Q16) of the mix voice and its group
    uint32_t ratio_a = 0x10000;
    uint32_t ratio_b = 0x10000;
    int32_t env_state = synth_env_off;
    int32_t count = 0;        // samples into the grain or the fade
    uint32_t grain_length = 0;
    uint32_t env = 0;         // Q15
    std::unique_ptr<noise_source> noise;
    int32_t noise_hist[4] = {};
    int32_t noise_value = 0;  // smoothed noise of the current block (steady mode)
    uint8_t filter_on = 0;
    voice_filter_params filter_params;
    std::unique_ptr<voice_filter> filter;
    std::unique_ptr<level_ramp> level_ramp_obj;
    std::unique_ptr<pan_ramp> pan_ramp_obj;
    uint8_t routing_mode = 0; // routing bits 7-6 in place
    uint8_t routing_port = 0;
    int32_t own_dry = 0x7FFF; // Q15 levels of own mode
    int32_t own_send_a = 0;
    int32_t own_send_b = 0;
};

// Work buffers of one render block.
struct synth_scratch {
    int32_t level[synth_block_max];
    int32_t pan_left[synth_block_max];
    int32_t pan_right[synth_block_max];
    int32_t voice[synth_block_max];
    int32_t dry[synth_block_max];
};

struct synth {
    int16_t user_waves[3][user_wave_samples] = {}; // waveforms 15, 23, 31; silent until loaded
    mix_param_table* mix_table = nullptr;
    synth_voice voice;
    int32_t level_gain = 0x8000;  // Q15 gain << shift of control register 29
    uint32_t rate = 48000;
    const int32_t* release_table = nullptr;
    int32_t release_length = 0;
    uint32_t decay_factor = 0;    // Q30
    // Voice registers 50 to 83 as written, gathered until register 83 commits
    // them; cleared with the synth.
    uint8_t staging[34] = {};
    synth_scratch scratch;
};

// The single synth, or null outside create_synth .. free_synth.
synth* synth_instance();

// Builds the synth for a rate; false when a voice part could not be created
// (the parts made so far are then left for synth_release).
bool synth_init(synth* s, uint32_t rate, mix_param_table* table);
// Deletes the voice parts.
void synth_release(synth* s);

// Setters of the single synth; each does nothing while there is none. The
// partial, voice pitch, mix voice and key setters only store: the next set-up
// builds the oscillators from them.
void synth_set_partial_waves(const uint8_t* waves, const uint8_t* inverts);       // 8 each
void synth_set_partial_pitch(const uint8_t* levels, const uint8_t* blocks, const int32_t* fnums);
void synth_set_voice_pitch(uint32_t steady, uint32_t block, uint32_t fnum);
void synth_set_mix_voice(uint32_t mix_voice, uint32_t ratio_a_on);
void synth_set_key(uint32_t key, uint32_t own, uint32_t stop);
void synth_set_filter(uint32_t on, uint32_t resonance);
void synth_set_cutoff_sustain(uint32_t level);
void synth_set_filter_sustain_rate(uint32_t restart, uint32_t rate);
void synth_set_filter_lfo(uint32_t depth, uint32_t random, uint32_t rate);
void synth_set_pan(uint32_t pan, uint32_t pan_mode);
void synth_set_volume(uint32_t level, uint32_t edge);
void synth_set_level(uint32_t shift, int32_t gain);
void synth_set_send1(uint32_t level);
void synth_set_send2(uint32_t level);
void synth_set_send3(uint32_t level);
// Waveform 15, 23 or 31 from 2048 bytes; any other number or null data does nothing.
void synth_load_user_wave(uint32_t waveform, const uint8_t* data);

// Rebuilds the oscillators and the grain length from the registers; with
// restart the phases go to 0 and a new grain starts at full amplitude.
void synth_setup(synth& s, bool restart);
// One envelope step.
void synth_voice_tick(synth& s);
// c (at most 64) voice samples: the key and noise steps of the block, then per
// sample the envelope, the partial sum, the optional filter and the volume.
void synth_voice_render(synth& s, int32_t* out, uint32_t c);
// n samples added into the buses from index 0.
void synth_render(synth& s, uint32_t n, mix_bus* buses);

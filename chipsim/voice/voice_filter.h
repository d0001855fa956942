// The resonant low-pass every filtered voice runs through: a two-integrator state
// variable filter whose cutoff follows an envelope of its own (start, attack, decay,
// sustain, release), plus key follow, a per-voice cutoff offset and a triangle or
// random low-frequency modulation. Cutoff levels sit on a log-frequency scale of 512
// steps per octave (8..8184); samples are on the 24-bit scale. Integer only, tables
// chosen once by the output rate.
#pragma once

#include <cstdint>
#include <memory>

#include "chipsim/voice/noise_source.h"

// The filter description of a tone or channel.
struct voice_filter_params {
    uint8_t no_release = 0;   // nonzero: key-off ignored, no release
    uint8_t hold_enabled = 0; // nonzero: the voice's hold freezes the release
    uint8_t key_follow_1 = 0; // key follow applies when this or key_follow_2 is 1
    uint8_t key_follow_2 = 0;
    uint8_t resonance = 0;    // bits 4-0: resonance index, 0 = strongest feedback
    int32_t cutoff_level[5] = {}; // 13 bits: start, attack target, decay target, sustain, release target
    uint8_t env_rate[4] = {};     // 5 bits: attack, decay, sustain, release; 0 = no movement
    uint8_t lfo_depth = 0;    // bits 2-0: 0 no modulation
    uint8_t lfo_random = 0;   // bit 0: random modulation at twice the step
    uint8_t lfo_rate = 0;     // bits 2-0
    uint8_t lfo_restart = 0;  // bit 0: a key-on sets the LFO phase to 0
};

// Unpacks the 16-byte filter block that FM tone records and wave tone headers
// carry (the layout is drawn in voice_filter.cpp); 0 for a null pointer.
int decode_voice_filter_block(voice_filter_params* out, const uint8_t* block);

// Envelope states (env_state).
enum voice_filter_env : int32_t {
    filter_env_off = 0,
    filter_env_release = 1,
    filter_env_key_on = 2, // key-on pending: the next sample starts the attack
    filter_env_attack = 3,
    filter_env_decay = 4,
    filter_env_sustain = 5,
};

// Kinds for voice_filter_key.
enum voice_filter_key_kind : int32_t {
    filter_key_reset = 0,
    filter_key_off = 1,
    filter_key_on = 2,
};

struct voice_filter {
    int32_t band = 0;      // first integrator
    int32_t low = 0;       // second integrator, the low-pass output
    int32_t env_state = 0;
    int32_t env_level = 0; // cutoff level << 17
    uint32_t lfo_phase = 0;
    const int32_t* rate_table = nullptr;     // 32 envelope steps of the rate
    const uint32_t* lfo_rate_table = nullptr; // 8 LFO phase steps of the rate
    const int32_t* lfo_wave = nullptr;       // LFO wave row of the current depth
    uint32_t lfo_step = 0;
    const uint16_t* coef_mantissa = nullptr; // cutoff coefficient columns of the rate
    const uint8_t* coef_shift = nullptr;
    uint8_t lfo_restart = 0;
    uint8_t no_release = 0;
    uint8_t hold_enabled = 0;
    int32_t key_follow_on = 0;
    int32_t resonance_offset = 0; // value - 32
    int32_t cutoff_offset = 0;    // (value - 64) * 128
    int32_t key_follow = 0;       // multiple of 8 in 0..8184
    int32_t rate_attack = 0;
    int32_t rate_decay = 0;
    int32_t rate_sustain = 0;
    int32_t rate_release = 0;
    int32_t res_coef = 0;         // Q13 feedback
    int32_t target[5] = {};       // effective cutoff levels << 17
    int32_t raw_resonance = 0;
    int32_t raw_level[5] = {};
    uint8_t hold = 0;
    int32_t lfo_random = 0;
    int32_t lfo_depth = 0;
    int32_t random_target = 0;
    int32_t random_value = 0;
    int32_t random_slew = 0;
    std::unique_ptr<noise_source> noise;

    voice_filter(); // as constructed for 48000 Hz
    explicit voice_filter(uint32_t rate);
    ~voice_filter();
    voice_filter(const voice_filter&) = delete;
    voice_filter& operator=(const voice_filter&) = delete;
};

// Picks the rate's tables and resets every field (see the field list above).
void voice_filter_construct(voice_filter* self, uint32_t rate);
// A filter for the rate, or null when it or its noise handle cannot be
// allocated. Engines make their voice parts this way: allocation failure is
// answered with null, never thrown.
std::unique_ptr<voice_filter> make_voice_filter(uint32_t rate);
// Deletes the noise handle and clears the pointer.
void voice_filter_destroy(voice_filter* self);
// Runs voice_filter_destroy and frees the object (which came from new) when bit 0
// of flags is set.
void delete_voice_filter(voice_filter* self, int32_t flags);

// Loads a parameter block; the envelope, the integrators and the LFO phase run on.
void voice_filter_set_params(voice_filter* self, const voice_filter_params& params);
// Key-follow value (masked to a multiple of 8 in 0..8184).
void voice_filter_set_key_follow(voice_filter* self, int32_t value);
// Mix resonance value, centre 32.
void voice_filter_set_resonance_offset(voice_filter* self, int32_t value);
// Mix cutoff value, centre 64; moves the sustain target by (value - 64) * 128.
void voice_filter_set_cutoff_offset(voice_filter* self, int32_t value);
// The voice's hold flag (low byte of value).
void voice_filter_set_hold(voice_filter* self, int32_t value);
// 2 key-on, 1 key-off, 0 reset; any other kind does nothing.
void voice_filter_key(voice_filter* self, int32_t kind);
// The envelope state, 0 when off.
int32_t voice_filter_state(const voice_filter* self);
// Filters one sample (24-bit scale) and advances the envelope and the modulation.
// Returns a value in [-8388608, 8388607].
int32_t voice_filter_process(voice_filter* self, int32_t x);
// The envelope and modulation of the next n samples without a signal: writes the
// cutoff coefficient (Q13) of each, as voice_filter_process would use it. The
// chain of those samples then runs through voice_filter_chain_step (or a
// voice_filter_batch, which calls this).
void voice_filter_coefficients(voice_filter* self, uint32_t n, int32_t* coef);

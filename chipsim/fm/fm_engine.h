// The FM engine's data model: 32 voices of two or four operators, three user
// waveforms, the master level and the per-rate tables; and the engine operations
// that the register decoders (fm_registers.cpp), the chunk update
// (fm_voice_update.cpp), the kernels (fm_kernels.cpp) and the block render
// (fm_render.cpp) share. The chip core uses only fm_interface.h.
#pragma once

#include <cstdint>
#include <memory>

#include "chipsim/fm/fm_interface.h"
#include "chipsim/fm/fm_tone.h"
#include "chipsim/tables/fm_tables.h"
#include "chipsim/voice/level_ramp.h"
#include "chipsim/voice/pan_ramp.h"
#include "chipsim/voice/voice_filter.h"
#include "chipsim/voice/voice_filter_batch.h"

inline constexpr uint32_t fm_voice_count = 32;
inline constexpr uint32_t fm_register_set_count = 64;
inline constexpr uint32_t fm_chunk_max = 32;

// Pending work of a voice, applied at the next chunk boundary.
inline constexpr uint32_t fm_pending_tone = 0x01;
inline constexpr uint32_t fm_pending_key_on = 0x02;
inline constexpr uint32_t fm_pending_key_off = 0x04; // key-off or envelope reset
inline constexpr uint32_t fm_pending_pitch = 0x08;
inline constexpr uint32_t fm_pending_lfo = 0x10;
inline constexpr uint32_t fm_pending_hold = 0x40;

// Operator envelope states.
inline constexpr uint32_t fm_eg_off = 0;
inline constexpr uint32_t fm_eg_release = 1;
inline constexpr uint32_t fm_eg_start = 2;
inline constexpr uint32_t fm_eg_attack = 3;
inline constexpr uint32_t fm_eg_decay = 4;
inline constexpr uint32_t fm_eg_sustain = 5;

inline constexpr uint32_t fm_eg_full_scale = 0x80000000u;

// An operator: the tone's parameters (ksl holds the row code 0-3, vibrato_depth
// the factor 1, 2, 4 or 8) followed by its running state.
struct fm_operator : fm_operator_params {
    uint32_t key_code = 0;             // block x 2 + F-number bit 9
    uint32_t eg_state = fm_eg_off;
    const int16_t* wave = nullptr;     // 1024 samples
    const int16_t* wave_doubled = nullptr; // the same samples twice in a row, for the kernels
    uint32_t increment = 0;            // phase step after detune and multiple
    uint32_t phase = 0;                // top 10 bits index the waveform
    uint32_t tl_gain = 0;              // Q15
    uint32_t amplitude = 0;            // Q15, tl_gain x key-scale gain
    uint32_t attack_step = 0;
    uint32_t decay_mult = 0;           // Q30
    uint32_t sustain_mult = 0;
    uint32_t release_mult = 0;
    uint32_t eg_level = 0;             // 0 .. 0x80000000
    uint32_t sustain_target = 0;
    uint8_t vibrato_on = 0;
    uint8_t vibrato_row = 0;           // 1-31 when on
    uint8_t tremolo_row = 0;           // 1-4
    uint8_t release_at_sustain_rate = 0;
    uint32_t effective_amplitude = 0;  // after tremolo, this chunk
    uint32_t effective_increment = 0;  // after vibrato, this chunk
};

struct fm_voice;
// Renders count (1-32) samples of a voice into its dry, send A and send B buffers.
using fm_render_fn = void (*)(fm_voice* voice, int32_t* dry, int32_t* send_a,
                              int32_t* send_b, uint32_t count);

struct fm_voice {
    uint8_t active = 0;
    uint32_t pending = 0;
    uint32_t sounding = 0;             // 2 while an envelope or the filter runs
    uint8_t tone_pan = 0;
    uint8_t group_pan_only = 0;
    uint8_t pan_mode = 0;
    uint8_t lfo_rate = 0;
    uint8_t filter_enabled = 0;
    int32_t octave_offset = 0;         // +1, 0, -1 or -2
    fm_operator ops[4];
    voice_filter_params filter_params;
    uint8_t op_count = 0;              // 2, 4, or 0 before the first tone
    fm_render_fn kernel = nullptr;
    uint8_t key_on = 0;
    uint32_t block = 0;
    uint32_t fnum = 0;
    int32_t pitch_ratio = 0x10000;     // Q16
    int32_t group_ratio_a = 0x10000;
    int32_t group_ratio_b = 0x10000;
    uint8_t vibrato_mode = 0;          // bits 6-0 depth, bit 7 wide
    uint8_t tremolo_depth = 0;
    uint8_t hold = 0;
    uint32_t no_key_edge = 0;
    uint32_t feedback_shift[2] = {};   // operators 1 and 3, 0 = none
    int32_t feedback_history[2][2] = {};
    uint32_t lfo_phase = 0;
    uint32_t volume_gain = 0;          // Q15, voice register 6
    uint8_t mute = 0;
    uint8_t eg_reset_pending = 0;
    uint8_t mix_voice = 0;
    uint8_t group_ratio_a_enabled = 0;
    std::unique_ptr<voice_filter> filter;
    uint32_t filter_key_follow = 0;
    std::unique_ptr<level_ramp> level_ramp_obj;
    std::unique_ptr<pan_ramp> pan_ramp_obj;
    uint8_t output_mode = 0;           // routing bits 7-6 in place
    uint8_t direct_port = 0;
    const int32_t* level_gains = nullptr; // per-sample volume gains of this chunk
    uint32_t dry_level = 0;            // Q15, mix gain x master level
    uint32_t send_a_level = 0;
    uint32_t send_b_level = 0;
};

// Work buffers of one voice's chunk; the engine keeps one set per voice, so that
// voices can be rendered side by side and filtered voices wait for their batch.
struct fm_chunk_buffers {
    int32_t volume[fm_chunk_max];
    int32_t pan_left[fm_chunk_max];
    int32_t pan_right[fm_chunk_max];
    int32_t dry[fm_chunk_max];
    int32_t send_a[fm_chunk_max];
    int32_t send_b[fm_chunk_max];
};

struct fm_engine {
    int16_t user_waves[3][fm_wave_length] = {}; // waveforms 15, 23, 31; silent until loaded
    int16_t user_waves_doubled[3][2 * fm_wave_length] = {}; // each written twice in a row
    mix_param_table* mix_params = nullptr;
    fm_voice voices[fm_voice_count];
    uint32_t output_shift = 0;         // 0-3
    uint32_t master_level = 0x8000;    // Q15
    uint32_t output_rate = 32000;
    const uint32_t* attack_table = nullptr;
    const uint32_t* decay_table = nullptr;
    const int32_t* lfo_step_table = nullptr;
    fm_chunk_buffers chunk[fm_voice_count];
    voice_filter_batch filters;        // the filtered voices of a chunk
};

// The single engine, or null outside create_fm_engine .. free_fm_engine.
fm_engine* fm_engine_instance();

// Engine operations.
// Builds the engine for a rate; false when a voice part could not be created.
bool fm_engine_construct(fm_engine* e, uint32_t rate, mix_param_table* table);
void fm_engine_release_voices(fm_engine* e);
void fm_engine_load_user_wave(uint32_t waveform, const uint8_t* data);
void fm_engine_set_voice_tone(uint32_t voice, const fm_tone_params& tone);
void fm_engine_set_voice_volume(uint32_t voice, uint32_t level, uint32_t edge);
void fm_engine_set_voice_pitch(uint32_t voice, uint32_t block, uint32_t fnum);
void fm_engine_set_voice_mix(uint32_t voice, uint32_t mix_voice, uint32_t ratio_a_enabled);
void fm_engine_set_voice_key(uint32_t voice, uint32_t key, uint32_t reset, uint32_t mute);
void fm_engine_set_voice_filter_key(uint32_t voice, uint32_t value);
void fm_engine_set_master(uint32_t shift, uint32_t level);
uint32_t fm_engine_render(uint32_t n, mix_bus* buses);

// Chunk update (before the kernel of each active voice and chunk).
void fm_voice_update_block(uint32_t voice, uint32_t n);
void fm_voice_apply_tone(fm_voice* v);
void fm_voice_apply_key_scaling(fm_voice* v);
void fm_operator_apply_key_scaling(fm_operator* op, uint32_t key_scale_index, int32_t octave_offset);
void fm_operator_set_pitch(fm_operator* op, uint32_t base, uint32_t detune_key_code);

// One operator sample: envelope, output for a raw modulation input, phase advance.
int32_t fm_operator_step(fm_operator* op, int32_t modulation);

// The 16 kernels, by algorithm + 8 x filter bit. A filtered kernel writes the
// voice's carrier sums into dry only; after the filter has run on them,
// fm_filtered_outputs turns them into the three outputs.
void fm_filtered_outputs(const fm_voice& v, fm_chunk_buffers& buf, uint32_t count);
fm_render_fn fm_kernel_for(uint32_t algorithm, uint32_t filtered);
// Runs the kernels of two voices for one chunk, each into its own buffers: in one
// sample loop when they share a kernel and its feedback variant, else one after
// the other. The outputs are those of the voices' own kernels.
void fm_render_pair(fm_voice* a, fm_chunk_buffers& ba, fm_voice* b, fm_chunk_buffers& bb,
                    uint32_t count);
void fm_render_alg0(fm_voice*, int32_t*, int32_t*, int32_t*, uint32_t);
void fm_render_alg1(fm_voice*, int32_t*, int32_t*, int32_t*, uint32_t);
void fm_render_alg2(fm_voice*, int32_t*, int32_t*, int32_t*, uint32_t);
void fm_render_alg3(fm_voice*, int32_t*, int32_t*, int32_t*, uint32_t);
void fm_render_alg4(fm_voice*, int32_t*, int32_t*, int32_t*, uint32_t);
void fm_render_alg5(fm_voice*, int32_t*, int32_t*, int32_t*, uint32_t);
void fm_render_alg6(fm_voice*, int32_t*, int32_t*, int32_t*, uint32_t);
void fm_render_alg7(fm_voice*, int32_t*, int32_t*, int32_t*, uint32_t);
void fm_render_alg0_filtered(fm_voice*, int32_t*, int32_t*, int32_t*, uint32_t);
void fm_render_alg1_filtered(fm_voice*, int32_t*, int32_t*, int32_t*, uint32_t);
void fm_render_alg2_filtered(fm_voice*, int32_t*, int32_t*, int32_t*, uint32_t);
void fm_render_alg3_filtered(fm_voice*, int32_t*, int32_t*, int32_t*, uint32_t);
void fm_render_alg4_filtered(fm_voice*, int32_t*, int32_t*, int32_t*, uint32_t);
void fm_render_alg5_filtered(fm_voice*, int32_t*, int32_t*, int32_t*, uint32_t);
void fm_render_alg6_filtered(fm_voice*, int32_t*, int32_t*, int32_t*, uint32_t);
void fm_render_alg7_filtered(fm_voice*, int32_t*, int32_t*, int32_t*, uint32_t);

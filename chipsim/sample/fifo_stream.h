// The FIFO stream unit's data model: four channels, each a 2048-byte FIFO fed by
// a data port, a fetcher that decodes ADPCM, 16-bit or 8-bit PCM from it and
// resamples by a pitch step, a filter pair, level and pan ramps; and the unit
// operations shared by the register decoders (fifo_stream_registers.cpp), the
// fetchers (fifo_fetch.cpp) and the block render (fifo_stream_render.cpp). The
// chip core uses only fifo_stream_interface.h.
#pragma once

#include <cstdint>
#include <memory>

#include "chipsim/sample/adpcm_decoder.h"
#include "chipsim/sample/fifo_stream_interface.h"
#include "chipsim/voice/level_ramp.h"
#include "chipsim/voice/pan_ramp.h"
#include "chipsim/voice/voice_filter.h"

inline constexpr uint32_t fifo_channel_count = 4;
inline constexpr uint32_t fifo_block_max = 64;
// The ring always has room for a stereo FIFO; a mono one uses its first half.
inline constexpr uint32_t fifo_ring_bytes = 2048;
inline constexpr uint32_t fifo_mask_mono = 0x3FF;
inline constexpr uint32_t fifo_mask_stereo = 0x7FF;
// Threshold of a channel whose request is disabled: above any fill of a mono FIFO.
inline constexpr uint32_t fifo_threshold_off = 0x401;
// The fixed mix source of channel k in own mode.
inline constexpr uint32_t fifo_own_source = 132;

// Pending changes, applied at the next block.
inline constexpr uint32_t fifo_pending_format = 0x01;
inline constexpr uint32_t fifo_pending_key_on = 0x02;
inline constexpr uint32_t fifo_pending_key_off = 0x04;
inline constexpr uint32_t fifo_pending_pitch = 0x08;

// Channel states.
inline constexpr uint8_t fifo_idle = 0;
inline constexpr uint8_t fifo_playing = 1;
inline constexpr uint8_t fifo_silenced = 2;   // key-on and key-off in one block

// Formats (voice register 94 bits 1-0).
inline constexpr uint8_t fifo_format_adpcm = 0;
inline constexpr uint8_t fifo_format_pcm16 = 1;
inline constexpr uint8_t fifo_format_pcm8u = 2;
inline constexpr uint8_t fifo_format_pcm8s = 3;

struct fifo_stream_channel;
// A frame is {left, right}. With a frame: the interpolated frame at the current
// position, then the position advances by the step. With null: primes the history.
using fifo_fetch_fn = void (*)(fifo_stream_channel& c, int32_t* frame);

struct fifo_stream_channel {
    uint8_t state = fifo_idle;
    uint32_t flags = 0;
    uint32_t mix_index = 0;
    uint32_t no_key_edge = 0;
    adpcm_state adpcm_left;
    adpcm_state adpcm_right;      // stereo ADPCM only
    uint8_t adpcm_dry = 0;        // mono ADPCM: the FIFO was empty at the last byte boundary
    uint8_t adpcm_byte = 0;       // mono ADPCM: the byte whose nibbles are being decoded
    int32_t history_left[2] = {};
    int32_t history_right[2] = {};
    fifo_fetch_fn fetch = nullptr;
    uint8_t fill = 0x80;          // read in place of a byte of an empty FIFO
    uint8_t stereo = 0;
    uint8_t voice_level_off = 0;
    uint8_t format = fifo_format_adpcm;
    uint32_t pan = 0;
    uint32_t pan_flag = 0;
    uint32_t block = 0;
    uint32_t fnum = 0;
    int32_t volume_gain = 0;      // Q15
    uint32_t mix_voice = 0;
    uint32_t key = 0;
    uint32_t own = 0;
    uint32_t stop = 0;
    uint8_t filter_on = 0;
    voice_filter_params filter_params;
    uint32_t freq_word = 0;
    uint32_t ratio = 0x10000;     // Q16
    uint32_t step = 0;            // 16.16 stream samples per output sample
    uint32_t phase = 0;           // bit 16 parity of the position, bits 15-0 fraction
    std::unique_ptr<voice_filter> filter_left;
    std::unique_ptr<voice_filter> filter_right;
    std::unique_ptr<level_ramp> level_ramp_obj;
    std::unique_ptr<pan_ramp> pan_ramp_obj;
    uint8_t routing = 0;          // routing bits 7-6 in place
    uint8_t port = 0;
    uint32_t read_index = 0;
    uint32_t write_index = 0;
    uint32_t fill_count = 0;
    uint32_t mask = fifo_mask_mono;
    uint32_t threshold = fifo_threshold_off;
    uint32_t irq_level = 0;       // the pair last given by set_fifo_stream_irq
    uint32_t irq_enable = 0;
    uint8_t fifo[fifo_ring_bytes] = {};
    uint32_t out_shift = 0;
    int32_t master = 0x8000;      // Q15
    int32_t own_dry = 0x7FFF;
    int32_t own_send_a = 0;
    int32_t own_send_b = 0;
    uint32_t dry_gain = 0;        // this block's effective gains, Q15
    uint32_t send_a_gain = 0;
    uint32_t send_b_gain = 0;
};

// Work arrays of one block, shared by the four channels.
struct fifo_block_buffers {
    int32_t level_gains[fifo_block_max];
    int32_t pan_left[fifo_block_max];
    int32_t pan_right[fifo_block_max];
    int32_t dry[fifo_block_max][2];
    int32_t send_a[fifo_block_max];
    int32_t send_b[fifo_block_max][2];
};

struct fifo_stream_unit {
    mix_param_table* mix_table = nullptr;
    fifo_stream_channel channels[fifo_channel_count];
    uint32_t rate = 48000;
    fifo_block_buffers work;
};

// The single unit, or null outside create_fifo_stream_unit .. free_fifo_stream_unit.
fifo_stream_unit* fifo_stream_instance();
// Channel k of the unit, or null when there is no unit or k is 4 or more.
fifo_stream_channel* fifo_stream_channel_at(uint32_t k);

// Unit operations; every one ignores k of 4 or more.
// Builds the unit for a rate; false when a channel's part could not be allocated.
bool fifo_stream_construct(fifo_stream_unit* u, uint32_t rate, mix_param_table* table);
void fifo_stream_release_channels(fifo_stream_unit* u);
void fifo_stream_set_format(uint32_t k, uint32_t stereo, uint32_t voice_level_off, uint32_t format);
void fifo_stream_set_pan(uint32_t k, uint32_t pan, uint32_t pan_flag);
void fifo_stream_set_volume(uint32_t k, uint32_t level, uint32_t no_key_edge);
void fifo_stream_set_channel(uint32_t k, uint32_t mix_voice);
void fifo_stream_set_pitch(uint32_t k, uint32_t block, uint32_t fnum);
void fifo_stream_set_key(uint32_t k, uint32_t key, uint32_t own, uint32_t stop);
void fifo_stream_set_filter(uint32_t k, uint32_t on, uint32_t resonance);
// Cutoff levels 1-4: start, attack, decay, sustain (13 bits).
void fifo_stream_set_cutoff(uint32_t k, uint32_t which, uint32_t level);
// Envelope rates 1-3: attack, decay, sustain (5 bits).
void fifo_stream_set_filter_rate(uint32_t k, uint32_t which, uint32_t rate);
void fifo_stream_set_lfo_restart(uint32_t k, uint32_t restart);
void fifo_stream_set_filter_lfo(uint32_t k, uint32_t depth, uint32_t random, uint32_t rate);
void fifo_stream_set_threshold(uint32_t k, uint32_t level, uint32_t enable);
void fifo_stream_write_data(uint32_t k, uint8_t byte);
uint32_t fifo_stream_get_count(uint32_t k);
void fifo_stream_reset_fifo(uint32_t k);
void fifo_stream_set_output(uint32_t k, uint32_t shift, int32_t master);
// Own-mode gains from a 5-bit level: send1 the dry level (register 163), send2
// send A (161), send3 send B (162).
void fifo_stream_set_send1(uint32_t k, uint32_t level);
void fifo_stream_set_send2(uint32_t k, uint32_t level);
void fifo_stream_set_send3(uint32_t k, uint32_t level);
// Channel k's decoder state; an odd channel also sets the right state of its even
// partner, where the right side of a stereo pair decodes.
void fifo_stream_set_adpcm_state(uint32_t k, int32_t predictor, int32_t step);
uint32_t fifo_stream_render(uint32_t n, mix_bus* buses);

// Fetchers (fifo_fetch.cpp).
// The fetcher of a format (0-3) and stereo flag.
fifo_fetch_fn fifo_fetcher_for(uint32_t format, uint32_t stereo);
// One byte out of the FIFO, or the fill byte when it is empty.
uint8_t fifo_stream_read_byte(fifo_stream_channel& c);

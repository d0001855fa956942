// The engine glue: the one place where the chip's engines join the core. The
// lifecycle creates and frees them here, the render driver renders them here, and
// the register decoders reach every engine setter through these functions.
#pragma once

#include <cstdint>

#include "chipsim/core/chipsim.h"
#include "chipsim/core/mix_buses.h"

class mix_param_table;

// Creates every engine in chip order (FM, wave, FIFO stream, synth, tone
// generator, effect unit, stream player); on the first failure frees those made
// so far and answers -1.
int engines_create(uint32_t rate, mix_param_table* table);
// Frees every engine in the order of creation.
void engines_free();

// The sources of one render block, in chip order; answers the FIFO stream unit's
// four data-request bits.
uint32_t engines_render_sources(uint32_t n, mix_bus* buses);
// The effect unit: master gains (Q15), then the fold of the buses into the
// output buses, clamped to +-32767.
void engines_render_output(uint32_t n, mix_bus* buses, int multi, int32_t gain_left, int32_t gain_right);

// Voice register decoders.
void engine_fm_voice_reg(uint32_t set, uint32_t reg, uint8_t value, int init);
void engine_wave_voice_reg(uint32_t set, uint32_t reg, uint8_t value, int init);
void engine_user_wave_reg(uint32_t reg, uint8_t value);
void engine_synth_reg(uint32_t reg, uint8_t value);
void engine_fifo_stream_reg(uint32_t channel, uint32_t reg, uint8_t value);
void engine_effect_reg(uint32_t reg, uint8_t value);   // control 44-76, voice 122-127

// Control register decoders.
void engine_set_fm_level(uint32_t shift, int32_t level);
void engine_set_wave_level(uint32_t shift, int32_t level);
void engine_set_synth_level(uint32_t shift, int32_t level);
void engine_synth_send_reg(uint32_t reg, uint8_t value);
void engine_tone_generator_reg(uint32_t reg, uint8_t value);
void engine_stream_player_reg(uint32_t reg, uint8_t value);
void engine_fifo_stream_preset_reg(uint32_t reg, uint8_t value);
void engine_fifo_stream_send_reg(uint32_t reg, uint8_t value);
void engine_fifo_stream_output(uint32_t reg, uint32_t shift, int32_t level);
void engine_request_effect_clear(int arm);

// FIFO stream unit: data ports, fill count, request thresholds, stop.
void engine_fifo_stream_port(uint32_t channel, uint8_t value);
uint32_t engine_fifo_stream_level(uint32_t channel);
void engine_fifo_stream_irq(uint32_t channel, uint32_t level, uint32_t enable);
void engine_stop_fifo_stream(uint32_t channel);

// Stream player: buffer hand-over (Hw_SetInfo) and the info query (Hw_GetInfo 5).
int engine_store_stream_buffers(uint32_t channel, const stream_buffer_info* info);
int engine_query_stream_player(int arg);

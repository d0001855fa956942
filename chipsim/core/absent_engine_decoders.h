// Stand-ins for the register decoders of engines that have not joined the chip
// yet. Each keeps the register images exactly as the engine's own decoder would
// (same masks, same selection and commit rules), so that reads return what was
// written and the chip reset rewrites them; none of them makes a sound.
#pragma once

#include <cstdint>

#include "chipsim/core/chipsim.h"

void absent_user_wave_reg(uint32_t reg, uint8_t value);
void absent_synth_reg(uint32_t reg, uint8_t value);
void absent_synth_send_reg(uint32_t reg, uint8_t value);
void absent_fifo_stream_reg(uint32_t channel, uint32_t reg, uint8_t value);
void absent_fifo_stream_preset_reg(uint32_t reg, uint8_t value);
void absent_fifo_stream_send_reg(uint32_t reg, uint8_t value);
void absent_tone_generator_reg(uint32_t reg, uint8_t value);
void absent_stream_player_reg(uint32_t reg, uint8_t value);
int absent_store_stream_buffers(uint32_t channel, const stream_buffer_info* info);

// The FIFO stream unit as the chip core sees it: create and free with the device,
// render one block (answering the four data-request bits), and the decoders that
// the voice and control register dispatchers and the data ports call. Everything
// else about the unit is in fifo_stream.h.
#pragma once

#include <cstdint>

#include "chipsim/core/mix_buses.h"

class mix_param_table;

// -1 when the table is null or the unit (or a channel's part) cannot be
// allocated, else 0.
int create_fifo_stream_unit(uint32_t rate, mix_param_table* table);
void free_fifo_stream_unit();
// Adds the four channels into the buses; bit k set when channel k plays and its
// FIFO holds no more than its request threshold.
uint32_t render_fifo_stream_unit(uint32_t n, mix_bus* buses);

// Voice registers 94-113 of channel 0-3 (7-bit value).
void route_fifo_stream_regs(uint32_t channel, uint32_t reg, uint8_t value);
// Data ports 6-9: one byte into channel port - 6.
void write_fifo_stream_port(uint32_t channel, uint8_t value);
// The channel's fill count in bytes, 0 for a channel of 4 or more.
uint32_t fifo_stream_level(uint32_t channel);
// Request level 0-7 (control register 41) and the channel's interrupt enable.
void set_fifo_stream_irq(uint32_t channel, uint32_t level, uint32_t enable);
// Control registers 142-158 (ADPCM state presets) and 160-163 (own-mode sends).
void route_fifo_stream_presets(uint32_t reg, uint8_t value);
void route_fifo_stream_sends(uint32_t reg, uint8_t value);
// Control registers 168-171: shift = value & 3, master = level_table[(value >> 2) & 31].
void set_fifo_stream_output(uint32_t reg, uint32_t shift, int32_t master);
// Empties the channel's FIFO (the voice register reset and a stop).
void stop_fifo_stream_channel(uint32_t channel);
// Clears what voice registers 101-113 set, fields and register images (a stop).
void clear_fifo_stream_channel(uint32_t channel);

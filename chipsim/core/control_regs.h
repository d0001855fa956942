// The control register file: 256 registers reached through the index/data port
// pair. Writes store a masked image and call the owner of each range; reads
// answer the image, a few with side effects.
#pragma once

#include <cstdint>

void handle_control_write(uint32_t reg, uint8_t value);
uint8_t handle_control_read(uint32_t reg);

// Timers in tempo mode run only while their run bit and bit 0 of register 11
// (sequencer channel 0 running) are both set: called after every change of 11,
// whether the host writes it or a sequencer stop or end clears its bit.
void gate_tempo_timers();

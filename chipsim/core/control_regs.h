// The control register file: 256 registers reached through the index/data port
// pair. Writes store a masked image and call the owner of each range; reads
// answer the image, a few with side effects.
#pragma once

#include <cstdint>

void handle_control_write(uint32_t reg, uint8_t value);
uint8_t handle_control_read(uint32_t reg);

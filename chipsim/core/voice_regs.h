// The voice register file: the dispatcher of voice registers 0 to 127 that the
// burst write machine, the sequencer and the register reset call, and the read
// side used by the burst read machine and the indicator scan.
#pragma once

#include <cstdint>

// reg 0 to 255 (128 and above are ignored); value is the whole byte (bit 7 may be
// set, it ends a burst field); init is 1 only for the chip's register reset.
void handle_voice_write(uint32_t reg, uint8_t value, int init);
// The byte that reads back for voice register reg (0xFF for 128 and above).
uint8_t handle_voice_read(uint32_t reg);

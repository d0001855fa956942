// The two indicator outputs: line A (3 bits) and line B (1 bit), each off, a
// static value, an OR of the indicator bits the host keeps in the voices' key
// registers, optionally gated by a blink clock, and for line A a stepped pattern.
#pragma once

#include <cstdint>

// The blink clocks live in device_state (blink_a_acc, blink_a_length,
// blink_a_state, blink_step, blink_b_acc, blink_b_length, blink_b_state), counted
// in rendered samples; each length is a half period.

// Render driver, once per block of n samples: toggles each clock once per half
// period reached; a blink A toggle also steps the pattern while control
// register 136 bit 7 is set. A half period of 0 stops that clock instead of
// toggling for ever.
void blink_advance(uint32_t n);

// Half periods in samples for blink rate k (bits 6-4 of control register 135 or
// 141): rate / 36, 32, 24, 16, 8 for line A and 2 x rate / 9, 8, 6, 4, 2 for line
// B, k = 0 to 4; k of 5 to 7 counts as 0.
uint32_t blink_a_period(uint32_t rate, uint32_t k);
uint32_t blink_b_period(uint32_t rate, uint32_t k);

// mode 0: line A scan of the key registers (or the pattern, stepping it);
// mode 1: line A static value or pattern (not stepping); mode 2: line B scan.
// The scans leave voice register 0 at 127 and voice register 93 at 3.
uint32_t read_indicators(uint32_t mode);

// Hw_GetInfo type 4: line A in bits 2-0, line B in bit 4.
int indicator_outputs();

// The event FIFO: 16-bit events for the host (user events of voice registers 24
// to 37, sequencer stops and end positions), read byte by byte through port 4.
#pragma once

#include <cstdint>

inline constexpr uint32_t event_fifo_slots = 65;      // 64 usable, one always free
inline constexpr uint8_t event_fifo_overflow = 0x40;  // status byte bit 6

// Event codes that the chip core pushes itself.
inline constexpr uint16_t event_seq0_end = 0xF000;
inline constexpr uint16_t event_seq1_end = 0xF001;
inline constexpr uint16_t event_seq_stop = 0xF100;    // OR the stopped channel bits

// event_fifo_status bits.
inline constexpr uint32_t event_fifo_empty_bit = 1;
inline constexpr uint32_t event_fifo_full_bit = 2;

// Answers 0, or event_fifo_overflow when the FIFO was full: then the newest
// entry is replaced by code and the older ones are kept.
uint8_t event_fifo_push(uint16_t code);

// Port 4: the high byte of the oldest entry, then its low byte (which removes
// it); 0 when empty.
uint8_t event_fifo_read();

uint32_t event_fifo_status();

// Both indices and the byte phase 0 (control register 1 bit 4, the chip reset).
void event_fifo_reset();
// The same, at Hw_Initialize.
void event_fifo_init();

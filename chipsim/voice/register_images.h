// Byte images of every register the host can write, so that reads return what
// was written and the engines can re-read their register bytes. All images are
// global, cleared when the library is loaded; the record accessors answer null
// for an index out of range.
#pragma once

#include <cstdint>

inline constexpr uint32_t control_reg_count = 256;
inline constexpr uint32_t voice_reg_count = 128;

inline constexpr uint32_t voice_set_count = 64;          // FM and wave register sets
inline constexpr uint32_t voice_set_record_size = 10;    // voice registers 1 to 10
inline constexpr uint32_t fifo_stream_channel_count = 4;
inline constexpr uint32_t fifo_stream_record_size = 20;  // voice registers 94 to 113
inline constexpr uint32_t mix_voice_count = 64;
inline constexpr uint32_t mix_voice_record_size = 12;    // voice registers 12 to 23
inline constexpr uint32_t mix_group_count = 16;
inline constexpr uint32_t mix_group_record_size = 7;     // voice registers 115 to 121
inline constexpr uint32_t stream_readback_set_count = 4;
inline constexpr uint32_t stream_readback_record_size = 5;

// Per-set records: byte i holds the first register of the record plus i.
uint8_t* fm_voice_regs(uint32_t set);
uint8_t* wave_voice_regs(uint32_t set);
uint8_t* fifo_stream_regs(uint32_t channel);
uint8_t* mix_voice_regs(uint32_t voice);
uint8_t* mix_group_regs(uint32_t group);
uint8_t* stream_readback_regs(uint32_t set);
// The byte of a read-back record that control register reg (95 to 99) reads and
// writes: bytes 1, 0, 2, 3, 4 in register order.
constexpr uint32_t stream_readback_offset(uint32_t reg) { return reg == 95 ? 1 : reg == 96 ? 0 : reg - 95; }

// The 256-byte control image; a register of 256 or more is ignored / reads 0xFF.
void control_reg_write(uint32_t reg, uint8_t value);
uint8_t control_reg_read(uint32_t reg);

// The 128-byte voice image; a register of 128 or more is ignored / reads 0xFF.
void voice_reg_write(uint32_t reg, uint8_t value);
uint8_t voice_reg_read(uint32_t reg);

// The register values of a freshly reset mix voice or group record (volume 0x60,
// pan centre, pitch ratio 1.0, dry level 31); out-of-range indices are ignored.
void mix_voice_regs_reset(uint32_t voice);
void mix_group_regs_reset(uint32_t group);

// Control images 44 to 76 become 0 (the effect unit's registers).
void control_regs_clear_range();

// The whole control image and the whole voice image become 0; the per-set
// records are left for the chip reset to rewrite through their registers.
void control_regs_init();

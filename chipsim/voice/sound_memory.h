// The chip's sound memory: 64 KB of built-in sample data (read-only) followed by
// 16 KB of RAM that the host fills through burst blocks and the sequencer. Every
// access is bounds-checked: reads beyond the RAM answer 0xFF, writes outside the
// RAM are dropped, and runs that engines read never step past the array.
#pragma once

#include <cstdint>

inline constexpr uint32_t sound_rom_size = 0x10000;   // 0x00000 .. 0x0FFFF, read-only
inline constexpr uint32_t sound_ram_base = 0x10000;   // 0x10000 .. 0x13FFF, RAM
inline constexpr uint32_t sound_ram_size = 0x4000;
inline constexpr uint32_t sound_memory_end = sound_ram_base + sound_ram_size;  // 0x14000

// Copies the built-in image into the read-only area and clears the RAM.
void sound_memory_init();

// Stores the byte when 0x10000 <= address <= 0x13FFF, else nothing.
void sound_memory_write(uint32_t address, uint8_t value);

// The byte at address, 0xFF at and beyond 0x14000. The one reader every engine
// uses for single bytes (tone records, headers).
uint8_t sound_memory_read(uint32_t address);

// Two bytes, big-endian (the built-in samples' order), each read as above.
uint16_t sound_memory_read_be16(uint32_t address);

// The location of the byte at address, or null at and beyond 0x14000. A run read
// through it must stay below sound_memory_end: see sound_memory_span.
const uint8_t* sound_memory_ptr(uint32_t address);

// Bytes from address up to the end of the memory; 0 at and beyond 0x14000.
uint32_t sound_memory_bytes_left(uint32_t address);

// The location of a run of length bytes at address when the whole run lies
// inside the memory, else null.
const uint8_t* sound_memory_span(uint32_t address, uint32_t length);

// Copies length bytes from address into dst; bytes beyond the end read 0xFF.
void sound_memory_copy(uint32_t address, uint8_t* dst, uint32_t length);

// The three user waveforms (numbers 15, 23 and 31) that the host loads from
// sound memory for the FM engine and the synth alike. Voice registers 41-43,
// 44-46 and 47-49 hold their addresses; a write of the last register of a group
// (43, 46, 49) loads the 1024 samples at that address into both engines.
#pragma once

#include <cstdint>

inline constexpr uint32_t user_wave_samples = 1024;
inline constexpr uint32_t user_wave_bytes = 2 * user_wave_samples;

// A waveform to load: its number and its 2048 bytes in sound memory.
struct user_wave_source {
    uint32_t waveform = 0;
    const uint8_t* data = nullptr;
};

// The load that a write of voice register reg (41 to 49) asks for, once the
// register's image holds the new byte: the address of the group, first << 15 |
// second << 8 | third << 1, must lie wholly in RAM (0x10000 to 0x137FF). Any
// other register, or an address outside, answers an empty source (null data).
user_wave_source user_wave_source_for_reg(uint32_t reg);

// Slot 0, 1 or 2 of waveform 15, 23 or 31; -1 for any other number.
int user_wave_slot(uint32_t waveform);

// Reads 1024 samples of two bytes each, high byte first, as signed 16-bit numbers.
void user_wave_decode(const uint8_t* data, int16_t* out);

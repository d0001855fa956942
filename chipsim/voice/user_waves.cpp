/*
 * Turns a completed three-byte address in the voice register image into a pointer to waveform
 * bytes, maps waveform numbers to slots, and decodes the bytes to samples.
 */
#include "chipsim/voice/user_waves.h"

#include "chipsim/voice/register_images.h"
#include "chipsim/voice/sound_memory.h"

namespace {

// User waveforms lie wholly in RAM: 2048 bytes from 0x10000 up to 0x137FF.
constexpr uint32_t user_wave_first = 0x10000;
// A run starting here ends at 0x13FFE, so the span lookup succeeds for each accepted address.
constexpr uint32_t user_wave_last = 0x137FF;

} // namespace

user_wave_source user_wave_source_for_reg(uint32_t reg)
{
    if (reg < 41 || reg > 49) {
        return {};
    }
    const uint32_t group = (reg - 41) / 3;
    // For reg 46, group is 5 / 3 = 1 and 43 + 3 = 46 matches, giving waveform 23.
    if (reg != 43 + 3 * group) {
        return {};
    }
    const uint32_t first = 41 + 3 * group;
    // Bytes 2, 0, 0 give 0x10000.
    const uint32_t address = (static_cast<uint32_t>(voice_reg_read(first)) << 15) |
                             (static_cast<uint32_t>(voice_reg_read(first + 1)) << 8) |
                             (static_cast<uint32_t>(voice_reg_read(first + 2)) << 1);
    if (address < user_wave_first || address > user_wave_last) {
        return {};
    }
    return {15 + 8 * group, sound_memory_span(address, user_wave_bytes)};
}

int user_wave_slot(uint32_t waveform)
{
    switch (waveform) {
    case 15: return 0;
    case 23: return 1;
    case 31: return 2;
    default: return -1;
    }
}

void user_wave_decode(const uint8_t* data, int16_t* out)
{
    for (uint32_t i = 0; i < user_wave_samples; ++i) {
        out[i] = static_cast<int16_t>((data[2 * i] << 8) | data[2 * i + 1]);
    }
}

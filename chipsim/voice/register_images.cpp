/*
 * Keeps the last byte stored for each register in static arrays and serves them in two ways. The
 * flat control and voice images are reached only through bounds-checked read and write functions,
 * while the per-set records are handed out as raw pointers through which callers read and write
 * directly. Nothing here copies bytes between the voice image and the records, so storing in one
 * leaves the other as it was.
 */
#include "chipsim/voice/register_images.h"

#include <cstring>

namespace {

uint8_t control_image[control_reg_count];
uint8_t voice_image[voice_reg_count];
uint8_t fm_records[voice_set_count][voice_set_record_size];
uint8_t wave_records[voice_set_count][voice_set_record_size];
uint8_t fifo_stream_records[fifo_stream_channel_count][fifo_stream_record_size];
uint8_t mix_voice_records[mix_voice_count][mix_voice_record_size];
uint8_t mix_group_records[mix_group_count][mix_group_record_size];
uint8_t stream_readback_records[stream_readback_set_count][stream_readback_record_size];

// Register values of a reset record: volume 0x60, pan centre, pitch ratio 1.0,
// no filter offsets, group 0, no sends, dry level 31.
constexpr uint8_t mix_voice_reset_bytes[mix_voice_record_size] = {
    0x60, 0x40, 0, 0, 0x08, 0, 0, 0, 0, 0, 0, 0x7C};
// Volume 0x60, pan centre, ratios A and B 1.0, main output.
constexpr uint8_t mix_group_reset_bytes[mix_group_record_size] = {
    0x60, 0x40, 0x08, 0, 0x08, 0, 0};

// Both ends are inclusive, hence the + 1 in the clear: 76 - 44 + 1 = 33 bytes.
constexpr uint32_t effect_regs_first = 44;
constexpr uint32_t effect_regs_last = 76;

// N and S are deduced from the array, so the bound cannot drift from its declaration. Only the
// index is checked: a caller must keep its byte offset below S.
template <uint32_t N, uint32_t S>
uint8_t* record(uint8_t (&records)[N][S], uint32_t index)
{
    return index < N ? records[index] : nullptr;
}

}  // namespace

uint8_t* fm_voice_regs(uint32_t set) { return record(fm_records, set); }
uint8_t* wave_voice_regs(uint32_t set) { return record(wave_records, set); }
uint8_t* fifo_stream_regs(uint32_t channel) { return record(fifo_stream_records, channel); }
uint8_t* mix_voice_regs(uint32_t voice) { return record(mix_voice_records, voice); }
uint8_t* mix_group_regs(uint32_t group) { return record(mix_group_records, group); }
uint8_t* stream_readback_regs(uint32_t set) { return record(stream_readback_records, set); }

void control_reg_write(uint32_t reg, uint8_t value)
{
    if (reg < control_reg_count)
        control_image[reg] = value;
}

uint8_t control_reg_read(uint32_t reg)
{
    // 0xFF is also a value a register can hold, so the result alone does not reveal a bad index.
    return reg < control_reg_count ? control_image[reg] : 0xFF;
}

void voice_reg_write(uint32_t reg, uint8_t value)
{
    if (reg < voice_reg_count)
        voice_image[reg] = value;
}

uint8_t voice_reg_read(uint32_t reg)
{
    return reg < voice_reg_count ? voice_image[reg] : 0xFF;
}

void mix_voice_regs_reset(uint32_t voice)
{
    if (uint8_t* r = mix_voice_regs(voice))
        std::memcpy(r, mix_voice_reset_bytes, mix_voice_record_size);
}

void mix_group_regs_reset(uint32_t group)
{
    if (uint8_t* r = mix_group_regs(group))
        std::memcpy(r, mix_group_reset_bytes, mix_group_record_size);
}

void control_regs_clear_range()
{
    std::memset(control_image + effect_regs_first, 0, effect_regs_last - effect_regs_first + 1);
}

void control_regs_init()
{
    // These names are arrays, not pointers, so sizeof covers all 256 and 128 bytes.
    std::memset(control_image, 0, sizeof control_image);
    std::memset(voice_image, 0, sizeof voice_image);
}

/*
 * Cuts each register write down to the bits its register keeps, then stores it in the voice
 * images, the control images, a channel's stream block or a read-back record. Most writes land at
 * once, but the synth partials wait in device.synth_staging until register 83 arrives. Order also
 * matters for the stream player, where register 94 selects the record that later writes to the
 * registers above it fill. A few writes act on an edge, comparing the new value with the stored
 * image before replacing it.
 */
#include "chipsim/core/absent_engine_decoders.h"

#include <algorithm>

#include "chipsim/core/device_state.h"
#include "chipsim/voice/register_images.h"

namespace {

bool control_bit7(uint32_t reg) { return (control_reg_read(reg) & 0x80) != 0; }

// Image masks of the staged synth partial registers 50 to 83.
uint8_t synth_staging_mask(uint32_t reg)
{
    if (reg <= 57)
        return 0x3F;
    // From 58 to 81 the registers run in threes and the middle one keeps six bits: 59 gives (59 -
    // 58) % 3 == 1 and so 0x3F, while 58 and 60 get 0x7F.
    if (reg <= 81)
        return (reg - 58) % 3 == 1 ? 0x3F : 0x7F;
    return 0x7F;
}

uint8_t fifo_stream_mask(uint32_t reg)
{
    switch (reg) {
    case 95:
    case 96: return 0x7D;
    case 97:
    case 99: return 0x3F;
    case 101:
    case 112: return 0x5F;
    case 110:
    case 111: return 0x1F;
    default: break;
    }
    if (reg >= 102 && reg <= 109)
        return (reg % 2 == 0) ? 0x3F : 0x7F;
    return 0x7F;
}

uint8_t tone_generator_mask(uint32_t reg)
{
    static constexpr uint8_t masks[9] = {0x7C, 0x3F, 0x7F, 0x7C, 0x3F, 0x7F, 0xFC, 0x7C, 0x4F};
    // There is no range check, so reg must be 77 to 85; 83 picks masks[6], 0xFC.
    return masks[reg - 77];
}

stream_buffer_info stream_buffer_slots[2] = {};

} // namespace

void absent_user_wave_reg(uint32_t reg, uint8_t v)
{
    voice_reg_write(reg, v & 0x7F);
}

// Partial registers are gathered and reach the images only when 83 commits them.
void absent_synth_reg(uint32_t reg, uint8_t v)
{
    if (reg < 50 || reg > 92)
        return;
    if (reg <= 83) {
        device.synth_staging[reg - 50] = v & synth_staging_mask(reg);
        // Register 83 is staged first, so its own value is part of the commit. Staging is not
        // cleared afterwards, so partials not written again are committed again unchanged.
        if (reg == 83)
            for (uint32_t r = 50; r <= 83; ++r)
                voice_reg_write(r, device.synth_staging[r - 50]);
        return;
    }
    switch (reg) {
    case 85:
        // A rising key arms the filter LFO restart, whatever register 2 says.
        if ((voice_reg_read(85) & 0x40) == 0 && (v & 0x40))
            voice_reg_write(89, static_cast<uint8_t>((voice_reg_read(89) & 0x1F) | 0x40));
        // Stored only after the edge test, which needs the previous bit 6.
        voice_reg_write(85, v & 0x7F);
        break;
    case 86:
    case 89: voice_reg_write(reg, v & 0x5F); break;
    case 87: voice_reg_write(reg, v & 0x3F); break;
    case 91:
    case 92: voice_reg_write(reg, v & 0x7D); break;
    default: voice_reg_write(reg, v & 0x7F); break;
    }
}

void absent_synth_send_reg(uint32_t reg, uint8_t v)
{
    control_reg_write(reg, v & 0x7C);
}

void absent_fifo_stream_reg(uint32_t k, uint32_t reg, uint8_t v)
{
    uint8_t* regs = fifo_stream_regs(k);
    if (!regs || reg < 94 || reg > 113)
        return;
    // The odd channel of a stereo pair takes no register writes.
    if (k & 1) {
        const uint8_t* pair = fifo_stream_regs(k - 1);
        if (pair && (pair[0] & 0x40))
            return;
    }
    uint8_t& image = regs[reg - 94];
    if (reg == 94) {
        // Bit 6 of register 94 makes the pair stereo, so only the even channel can hold it: 0xFF
        // is kept as 0x63 there and as 0x23 on the odd one.
        image = v & ((k & 1) ? 0x23 : 0x63);
        return;
    }
    if (reg != 100) {
        image = v & fifo_stream_mask(reg);
        return;
    }
    const uint8_t old_value = image;
    uint8_t key = (v >> 6) & 1;
    const uint8_t stop = (v >> 4) & 1;
    // Edges have side effects only while bit 7 of control register 2 is clear, and a rising stop
    // wins over a rising key. With an old value of 0, writing 0x50 clears 101 to 113 and stores
    // 0x10.
    if (!control_bit7(2)) {
        if ((old_value & 0x10) == 0 && stop) {
            // A stop clears the filter registers and drops the key.
            std::fill(regs + (101 - 94), regs + (113 - 94) + 1, uint8_t{0});
            key = 0;
        } else if ((old_value & 0x40) == 0 && key) {
            regs[112 - 94] |= 0x40;
        }
    }
    image = static_cast<uint8_t>((v & 0x2F) | (key << 6) | (stop << 4));
}

void absent_fifo_stream_preset_reg(uint32_t reg, uint8_t v)
{
    if (reg == 142)
        control_reg_write(reg, v & 0x0F);
    else
        control_reg_write(reg, (reg - 143) % 4 == 2 ? v & 0x7F : v);
}

void absent_fifo_stream_send_reg(uint32_t reg, uint8_t v)
{
    control_reg_write(reg, reg == 160 ? v & 0x03 : v & 0x7C);
}

void absent_tone_generator_reg(uint32_t reg, uint8_t v)
{
    control_reg_write(reg, v & tone_generator_mask(reg));
}

void absent_stream_player_reg(uint32_t reg, uint8_t v)
{
    if (reg <= 89) {
        control_reg_write(reg, v);
    } else if (reg <= 91) {
        control_reg_write(reg, v & 0x7F);
    } else if (reg <= 93) {
        control_reg_write(reg, v & 0x87);
    } else if (reg == 94) {
        control_reg_write(reg, v & 3);
    } else {
        // Sets 1 and 3 name no channel; 95 to 99 fill the read-back record.
        const uint32_t set = control_reg_read(94) & 3u;
        uint8_t* record = stream_readback_regs(set);
        if (!record || (set & 1))
            return;
        record[stream_readback_offset(reg)] = v & (reg == 95 ? 0xFC : 0x7C);
    }
}

int absent_store_stream_buffers(uint32_t channel, const stream_buffer_info* info)
{
    if (channel > 1)
        return -1;
    // A null info empties the slot.
    stream_buffer_slots[channel] = info ? *info : stream_buffer_info{nullptr, nullptr, 0};
    return 0;
}

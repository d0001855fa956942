// Voice register dispatch. The chip core keeps the selection registers, the user
// events and the sequencer stop itself; every other range goes to its owner.
#include "chipsim/core/voice_regs.h"

#include "chipsim/core/control_regs.h"
#include "chipsim/core/device_state.h"
#include "chipsim/core/engines.h"
#include "chipsim/core/event_fifo.h"
#include "chipsim/core/sequencer.h"
#include "chipsim/voice/mix_param_table.h"
#include "chipsim/voice/register_images.h"

namespace {

// Registers 24 to 37: seven pairs of channel nibble and data byte. The odd
// register of a pair queues an event shaped like a MIDI channel message.
void write_user_event(uint32_t reg, uint8_t v)
{
    if ((reg & 1) == 0) {
        voice_reg_write(reg, v & 0x0F);
        return;
    }
    voice_reg_write(reg, v & 0x7F);
    const uint32_t k = (reg - 25) / 2;
    const uint32_t c = voice_reg_read(reg - 1);
    const uint16_t code = static_cast<uint16_t>(((0x80u + 16u * k + c) << 8) | (v & 0x7Fu));
    device.status |= event_fifo_push(code);
}

// Register 38: stops the sequencer channels named by bits 0 and 1 that run, and
// tells the host through the event FIFO. The register keeps no image of its own.
void sequencer_stop(uint8_t v)
{
    if ((v & 3) == 0)
        return;
    for (uint32_t ch = 0; ch < 2; ++ch) {
        const uint8_t bit = static_cast<uint8_t>(1u << ch);
        const uint8_t r11 = control_reg_read(11);
        if ((v & bit) && (r11 & bit)) {
            seq_start_stop(ch, 0, 0, device.ms_count);
            control_reg_write(11, static_cast<uint8_t>(r11 & ~bit));
        }
    }
    gate_tempo_timers();
    device.status |= event_fifo_push(static_cast<uint16_t>(0xF100u | (v & 3u)));
}

uint8_t record_byte(const uint8_t* record, uint32_t offset)
{
    return record ? record[offset] : 0xFF;
}

} // namespace

void handle_voice_write(uint32_t reg, uint8_t v, int init)
{
    const uint8_t v7 = v & 0x7F;
    if (reg == 0) {
        voice_reg_write(0, v7);
    } else if (reg <= 10) {
        const uint8_t select = voice_reg_read(0);
        if (select & 0x40)
            engine_wave_voice_reg(select & 0x3Fu, reg, v7, init);
        else
            engine_fm_voice_reg(select & 0x3Fu, reg, v7, init);
    } else if (reg == 11) {
        const uint32_t voice = v & 0x3Fu;
        voice_reg_write(11, static_cast<uint8_t>(voice));
        if (v & 0x40) {
            mix_voice_regs_reset(voice);
            reset_mix_voice(voice);
        }
    } else if (reg <= 23) {
        write_mix_voice_reg(voice_reg_read(11) & 0x3Fu, reg, v7);
    } else if (reg <= 37) {
        write_user_event(reg, v);
    } else if (reg == 38) {
        sequencer_stop(v);
    } else if (reg <= 40) {
        // not used
    } else if (reg <= 49) {
        engine_user_wave_reg(reg, v7);
    } else if (reg <= 92) {
        engine_synth_reg(reg, v7);
    } else if (reg == 93) {
        voice_reg_write(93, v & 3);
    } else if (reg <= 113) {
        engine_fifo_stream_reg(voice_reg_read(93) & 3u, reg, v7);
    } else if (reg == 114) {
        const uint32_t group = v & 0x0Fu;
        voice_reg_write(114, static_cast<uint8_t>(group));
        if (v & 0x40) {
            mix_group_regs_reset(group);
            reset_mix_group(group);
        }
    } else if (reg <= 121) {
        write_mix_group_reg(voice_reg_read(114) & 0x0Fu, reg, v7);
    } else if (reg <= 127) {
        const uint8_t mask = reg == 123 ? 0x07 : reg == 125 ? 0x03 : 0x7F;
        voice_reg_write(reg, v & mask);
        engine_effect_reg(reg, v);
    }
}

uint8_t handle_voice_read(uint32_t reg)
{
    if (reg >= 128)
        return 0xFF;
    if (reg >= 1 && reg <= 10) {
        const uint8_t select = voice_reg_read(0);
        const uint8_t* record = (select & 0x40) ? wave_voice_regs(select & 0x3Fu) : fm_voice_regs(select & 0x3Fu);
        return record_byte(record, reg - 1);
    }
    if (reg >= 12 && reg <= 23)
        return record_byte(mix_voice_regs(voice_reg_read(11) & 0x3Fu), reg - 12);
    if (reg == 39 || reg == 40)
        return 0;
    if (reg >= 94 && reg <= 113)
        return record_byte(fifo_stream_regs(voice_reg_read(93) & 3u), reg - 94);
    if (reg >= 115 && reg <= 121)
        return record_byte(mix_group_regs(voice_reg_read(114) & 0x0Fu), reg - 115);
    return voice_reg_read(reg);
}

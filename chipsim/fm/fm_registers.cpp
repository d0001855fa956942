// Register decoders of the FM engine: voice registers 1-10 of the 64 FM register
// sets, the user waveform registers 41-49 and the engine level of control
// register 26. Each stores its masked byte in the register image, then calls the
// engine's setter; registers 1, 2, 4 and 7 only latch, 3, 5 and 8 commit.
#include "chipsim/fm/fm_engine.h"
#include "chipsim/voice/register_images.h"
#include "chipsim/voice/user_waves.h"

namespace {

// Image masks of voice registers 1-10.
constexpr uint8_t fm_reg_mask[11] = {0, 0x03, 0x7F, 0x7F, 0x3F, 0x7F, 0x7D, 0x3F, 0x7F, 0x7F, 0x7F};

} // namespace

void write_fm_voice_reg(uint32_t set, uint32_t reg, uint32_t value, int reset_write)
{
    if (set >= fm_register_set_count || reg < 1 || reg > 10) {
        return;
    }
    uint8_t* regs = fm_voice_regs(set);
    if (regs == nullptr) {
        return;
    }
    const uint32_t v = value & 0x7F;
    if (reg != 10) {
        regs[reg - 1] = static_cast<uint8_t>(v & fm_reg_mask[reg]);
    }
    switch (reg) {
    case 3:
        if (!reset_write) {
            const uint32_t address = (static_cast<uint32_t>(regs[0]) << 15) |
                                     (static_cast<uint32_t>(regs[1]) << 8) | (v << 1);
            fm_tone_params tone;
            if (decode_fm_tone(set, address, &tone)) {
                fm_engine_set_voice_tone(set, tone);
            }
        }
        break;
    case 5:
        fm_engine_set_voice_filter_key(set, ((static_cast<uint32_t>(regs[3]) << 7) | v) & 0x1FFF);
        break;
    case 6:
        fm_engine_set_voice_volume(set, (v >> 2) & 31, v & 1);
        break;
    case 8:
        fm_engine_set_voice_pitch(set, (regs[6] >> 3) & 7,
                                  ((static_cast<uint32_t>(regs[6]) << 7) | v) & 0x3FF);
        break;
    case 9:
        fm_engine_set_voice_mix(set, v & 63, (v >> 6) & 1);
        break;
    case 10:
        fm_engine_set_voice_key(set, (v >> 6) & 1, (v >> 4) & 1, (v >> 5) & 1);
        regs[9] = static_cast<uint8_t>(v & fm_reg_mask[10]);
        break;
    default: // 1, 2, 4, 7 latch only
        break;
    }
}

void load_fm_user_wave(uint32_t reg, uint32_t value)
{
    if (reg < 41 || reg > 49) {
        return;
    }
    voice_reg_write(reg, static_cast<uint8_t>(value & 0x7F));
    const user_wave_source source = user_wave_source_for_reg(reg);
    fm_engine_load_user_wave(source.waveform, source.data);
}

void set_fm_level(uint32_t shift, uint32_t level)
{
    fm_engine_set_master(shift, level);
}

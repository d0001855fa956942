#include "chipsim/core/absent_engine_decoders.h"

#include "chipsim/core/device_state.h"
#include "chipsim/voice/register_images.h"

namespace {

// Image masks of the staged synth partial registers 50 to 83.
uint8_t synth_staging_mask(uint32_t reg)
{
    if (reg <= 57)
        return 0x3F;
    if (reg <= 81)
        return (reg - 58) % 3 == 1 ? 0x3F : 0x7F;
    return 0x7F;
}

} // namespace

void absent_voice_set_reg(uint8_t* record, uint32_t set, uint32_t reg, uint8_t v)
{
    static constexpr uint8_t masks[10] = {0x03, 0x7F, 0x7F, 0x3F, 0x7F, 0x7D, 0x3F, 0x7F, 0x7F, 0x7F};
    if (!record || set >= 64 || reg < 1 || reg > 10)
        return;
    record[reg - 1] = v & masks[reg - 1];
}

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

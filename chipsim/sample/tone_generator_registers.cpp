// Register decoders of the tone generator.
//
// Control registers (values as written, 8 bits):
//   77  -xxxxx-- Oscillator 0 level
//   78  --xxx--- Oscillator 0 block
//       -----xxx Oscillator 0 F-number bits 9-7
//   79  -xxxxxxx Oscillator 0 F-number bits 6-0 (commits the pitch)
//       x------- or-ed into F-number bit 7
//   80  -xxxxx-- Oscillator 1 level
//   81  --xxx--- Oscillator 1 block
//       -----xxx Oscillator 1 F-number bits 9-7
//   82  -xxxxxxx Oscillator 1 F-number bits 6-0 (commits the pitch)
//       x------- or-ed into F-number bit 7
//   83  x------- Pan bypass: both sides at full gain
//       -xxxxx-- Pan
//   84  -xxxxx-- Master level
//   85  -x------ Key (not passed while control register 2 bit 7 is set)
//       ----xxxx kept in the image only
#include "chipsim/sample/tone_generator.h"

#include "chipsim/voice/register_images.h"

namespace {

constexpr uint8_t image_mask[9] = {0x7C, 0x3F, 0x7F, 0x7C, 0x3F, 0x7F, 0xFC, 0x7C, 0x4F};

// A value's bit 7 also sets F-number bit 7, as the chip does.
void commit_pitch(uint32_t osc, uint32_t high_reg, uint8_t v)
{
    const uint32_t high = control_reg_read(high_reg);
    tone_generator_set_frequency(osc, (high >> 3) & 7u, ((high << 7) | v) & 0x3FFu);
}

} // namespace

void route_tone_generator_regs(uint32_t reg, uint8_t v)
{
    if (reg < 77 || reg > 85)
        return;
    control_reg_write(reg, v & image_mask[reg - 77]);
    const uint32_t level = (v >> 2) & 31u;
    switch (reg) {
    case 77: tone_generator_set_level(0, level); break;
    case 79: commit_pitch(0, 78, v); break;
    case 80: tone_generator_set_level(1, level); break;
    case 82: commit_pitch(1, 81, v); break;
    case 83: tone_generator_set_pan(level, (v >> 7) & 1u); break;
    case 84: tone_generator_set_master_volume(level); break;
    case 85:
        if ((control_reg_read(2) & 0x80) == 0)
            tone_generator_key((v >> 6) & 1u);
        break;
    default: break;   // 78 and 81 latch only
    }
}

// Register decoders of the wave engine: voice registers 1-10 of the 64 wave
// register sets (voice register 0 bit 6 set) and the engine level of control
// register 27. Each stores its masked byte in the register image, then calls the
// engine's setter; registers 1, 2, 4 and 7 only latch, 3, 5 and 8 commit.
//
//   1   -----xx  tone address bits 16-15
//   2   xxxxxxx  tone address bits 14-8
//   3   xxxxxxx  tone address bits 7-1; loads the tone (not during the chip reset)
//   4   -xxxxxx  filter key follow bits 12-7
//   5   xxxxxxx  filter key follow bits 6-0; commits the key follow
//   6   xxxxx--  volume level
//   6   ------x  no key edge (the ramps do not restart at key-on)
//   7   -xxx---  block
//   7   ----xxx  F-number bits 9-7
//   8   xxxxxxx  F-number bits 6-0; commits the pitch
//   9   x------  group ratio A on
//   9   -xxxxxx  mix voice
//   10  x------  key
//   10  -x-----  mute
//   10  --x----  envelope reset
//   control 27  -xxxxx--  engine level
//               ------xx  output shift
//
// Register 10 reaches sets 32-63 only while control register 2 bit 7 is set;
// sets 32-63 keep their images but never sound.
#include "chipsim/sample/wave_engine.h"
#include "chipsim/voice/register_images.h"

namespace {

// Image masks of voice registers 1-10.
constexpr uint8_t wave_reg_mask[11] = {0, 0x03, 0x7F, 0x7F, 0x3F, 0x7F, 0x7D, 0x3F, 0x7F, 0x7F, 0x7F};

} // namespace

void write_wave_voice_reg(uint32_t set, uint32_t reg, uint32_t value, int reset_write)
{
    if (set >= 64 || reg < 1 || reg > 10) {
        return;
    }
    uint8_t* regs = wave_voice_regs(set);
    if (regs == nullptr) {
        return;
    }
    const uint32_t v = value & 0x7F;
    regs[reg - 1] = static_cast<uint8_t>(v & wave_reg_mask[reg]);
    switch (reg) {
    case 3:
        if (!reset_write) {
            const uint32_t address = (static_cast<uint32_t>(regs[0]) << 15) |
                                     (static_cast<uint32_t>(regs[1]) << 8) | (v << 1);
            wave_tone_params tone;
            if (decode_wave_tone(set, address, &tone)) {
                wave_engine_set_voice_tone(set, tone);
            }
        }
        break;
    case 5:
        wave_engine_set_voice_filter_key(set, ((static_cast<uint32_t>(regs[3]) << 7) | v) & 0x1FFF);
        break;
    case 6:
        wave_engine_set_voice_volume(set, (v >> 2) & 31, v & 1);
        break;
    case 8:
        wave_engine_set_voice_pitch(set, (regs[6] >> 3) & 7,
                                    ((static_cast<uint32_t>(regs[6]) << 7) | v) & 0x3FF);
        break;
    case 9:
        wave_engine_set_voice_channel(set, v & 0x3F, (v >> 6) & 1);
        break;
    case 10:
        if (set < 32 || (control_reg_read(2) & 0x80)) {
            wave_engine_set_voice_key(set, (v >> 6) & 1, (v >> 4) & 1, (v >> 5) & 1);
        }
        break;
    default: // 1, 2, 4, 7 latch only
        break;
    }
}

void set_wave_level(uint32_t shift, uint32_t master)
{
    wave_engine_set_master(shift, master);
}

// Decoding of the effect registers: control registers 44 to 76 and voice
// registers 122 to 127. Control values are stored into the control image with
// their masks first; the decoder then reads the other bytes it needs from the
// images, so a multi-byte value takes effect with the write of its last byte.
//
// Control registers (8-bit values):
//   44-46  xxxxxxxx Port word bytes 3, 2, 1
//   47     xxxxxxxx Port word byte 0; sends the word while 48 bit 6 is set
//   48     x------- Hold (its release resets the core and the converter)
//          -x------ Run
//          -------x Memory: 0 coefficients, 1 program
//   49     ------xx Write address bits 9-8
//   50     xxxxxxxx Write address bits 7-0 (sets the address)
//   51-52  xxxxxxxx Program word high part, bits 15-8 and 7-0
//   53-55  xxxxxxxx Program word low part bits 31-8 (55: coefficient bits 15-8)
//   56     xxxxxxxx Word bits 7-0 (writes the word, the address advances)
//   57     -------- not stored
//   58     --xxxx-- Memory split k: area A 8192 - 1024 k words, area B 1024 k
//          ------xx Memory split mode (kept only)
//   59     -------x Memory split flag (applies 58 and 59)
//   60     x------- kept only
//          ------xx Update range start bits 9-8
//   61     xxxxxxxx Update range start bits 7-0 (applies the range)
//   62     -----xxx Output filter set (bits 1-0 used)
//   63     -------- not stored
//   64-73  xxxxxxxx Output filter coefficients 0-4, high byte first (73 stores the set)
//   74     -------x Output swap
//   75     ------xx Update range end bits 9-8
//   76     xxxxxxxx Update range end bits 7-0 (applies the range)
//
// Voice registers (7-bit values):
//   122    -xxxxxxx kept only
//   123    -----xxx Coefficient address bits 9-7
//   124    -xxxxxxx Coefficient address bits 6-0 (sets the address)
//   125    ------xx Coefficient bits 15-14
//   126    -xxxxxxx Coefficient bits 13-7
//   127    -xxxxxxx Coefficient bits 6-0 (writes the word, then the address
//                   one past 123/124)
#include "chipsim/effects/effect_unit.h"
#include "chipsim/voice/register_images.h"

namespace {

uint32_t creg(uint32_t reg) { return control_reg_read(reg); }
uint32_t vreg(uint32_t reg) { return voice_reg_read(reg); }

uint16_t creg_pair(uint32_t high_reg) { return static_cast<uint16_t>(creg(high_reg) << 8 | creg(high_reg + 1)); }

// Mask the effect unit keeps of each control register 44 to 76; 0: not stored.
uint8_t control_mask(uint32_t reg)
{
    switch (reg) {
    case 48: return 0xC1;
    case 49: return 0x03;
    case 57: return 0x00;
    case 58: return 0x3F;
    case 59: return 0x01;
    case 60: return 0x83;
    case 62: return 0x07;
    case 63: return 0x00;
    case 74: return 0x01;
    case 75: return 0x03;
    default: return 0xFF;
    }
}

void update_range(effect_unit& unit)
{
    const int32_t start = static_cast<int32_t>((creg(60) << 8 | creg(61)) & 0x3FF);
    const int32_t end = static_cast<int32_t>((creg(75) << 8 | creg(76)) & 0x3FF);
    if (start <= end)
        effect_unit_set_update_range(unit, start, end);
}

void route_control_reg(effect_unit& unit, uint32_t reg, uint8_t v)
{
    const uint8_t mask = control_mask(reg);
    if (mask != 0)
        control_reg_write(reg, static_cast<uint8_t>(v & mask));
    switch (reg) {
    case 47:
        if (creg(48) & 0x40)
            effect_unit_write_port47(unit, creg(44) << 24 | creg(45) << 16 | creg(46) << 8 | v);
        break;
    case 48: {
        const uint32_t r48 = creg(48);
        effect_unit_control(unit, (r48 >> 7) & 1, (r48 >> 6) & 1, r48 & 1);
        break;
    }
    case 50:
        effect_unit_set_address(unit, static_cast<int32_t>((creg(49) << 8 | v) & 0x3FF));
        break;
    case 56:
        if (creg(48) & 0x01)
            effect_unit_write_word(unit, creg_pair(51), creg(53) << 24 | creg(54) << 16 | creg(55) << 8 | v);
        else
            effect_unit_write_word(unit, 0, creg(55) << 8 | v);
        break;
    case 59: {
        const uint32_t r58 = creg(58);
        effect_unit_set_memory_split(unit, static_cast<int32_t>((r58 >> 2) & 0xF), static_cast<int32_t>(r58 & 3),
                                     static_cast<int32_t>(creg(59) & 1));
        break;
    }
    case 61:
    case 76:
        update_range(unit);
        break;
    case 73:
        effect_unit_set_filter_coefs(unit, static_cast<int32_t>(creg(62) & 3), creg_pair(64), creg_pair(66),
                                     creg_pair(68), creg_pair(70), creg_pair(72));
        break;
    case 74:
        effect_unit_set_swap(unit, static_cast<int32_t>(creg(74) & 1));
        break;
    default:
        break;
    }
}

void route_voice_reg(effect_unit& unit, uint32_t reg, uint8_t v)
{
    if (reg == 124) {
        effect_unit_set_address(unit, static_cast<int32_t>((vreg(123) << 7 | (v & 0x7Fu)) & 0x3FF));
    } else if (reg == 127) {
        // A 16-bit coefficient in three 7-bit groups: bits 15-14, 13-7, 6-0.
        const uint32_t word = (vreg(125) << 14 | vreg(126) << 7 | (v & 0x7Fu)) & 0xFFFF;
        effect_unit_write_word(unit, 0, word);
        effect_unit_set_address(unit, static_cast<int32_t>((vreg(123) << 7 | vreg(124)) + 1));
    }
}

} // namespace

void effect_unit_route_reg(effect_unit& unit, uint32_t reg, uint8_t value)
{
    if (reg >= 44 && reg <= 76)
        route_control_reg(unit, reg, value);
    else if (reg >= 122 && reg <= 127)
        route_voice_reg(unit, reg, value);
}

#include "chipsim/core/absent_engine_decoders.h"


void absent_voice_set_reg(uint8_t* record, uint32_t set, uint32_t reg, uint8_t v)
{
    static constexpr uint8_t masks[10] = {0x03, 0x7F, 0x7F, 0x3F, 0x7F, 0x7D, 0x3F, 0x7F, 0x7F, 0x7F};
    if (!record || set >= 64 || reg < 1 || reg > 10)
        return;
    record[reg - 1] = v & masks[reg - 1];
}

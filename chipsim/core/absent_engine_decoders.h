// Stand-ins for the register decoders of engines that have not joined the chip
// yet. Each keeps the register images exactly as the engine's own decoder would
// (same masks, same selection and commit rules), so that reads return what was
// written and the chip reset rewrites them; none of them makes a sound.
#pragma once

#include <cstdint>

#include "chipsim/core/chipsim.h"

void absent_voice_set_reg(uint8_t* record, uint32_t set, uint32_t reg, uint8_t value);   // FM and wave sets

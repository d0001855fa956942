// Effect programs through the host ports: a program laid out from the effect
// data sheet, downloaded, given coefficients, committed and run, all through the
// control register index/data pair.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "chip_fixture.h"
#include "chipsim/effects/effect_download.h"
#include "chipsim/tables/effect_sheet.h"

namespace chip_test {

inline void write_effect_coefficient(uint32_t word, uint16_t value)
{
    effect_download::write_coefficient(write_control, word, value);
}

// Class 0 with block [2] variant 2, block [3] variant 8, block [5] variant 2 and
// block [1] variant 0: the main pair passes through the mixes of words 209-210
// (parameters 7, 8) and the block outputs of words 762 and 765 (1118, 1119).
inline void download_pass_program(const std::vector<std::pair<uint32_t, uint16_t>>& coefficients)
{
    const int32_t variants[6] = {0, 0, 2, 8, 0, 2};
    effect_sheet_word words[effect_program_words] = {};
    effect_sheet_place_templates(variants, words);
    effect_download::write_program(write_control, words);
    for (auto [word, value] : coefficients)
        write_effect_coefficient(word, value);
    write_effect_coefficient(0, 0xFFFF); // commit
    write_control(48, 0x40);              // run
}

} // namespace chip_test

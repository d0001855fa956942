// Effect programs through the host ports: a program laid out from the effect
// data sheet, downloaded, given coefficients, committed and run, all through the
// control register index/data pair.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "chip_fixture.h"
#include "chipsim/tables/effect_sheet.h"

namespace chip_test {

inline void write_effect_coefficient(uint32_t word, uint16_t value)
{
    write_control(49, static_cast<uint8_t>(word >> 8));
    write_control(50, static_cast<uint8_t>(word));
    write_control(55, static_cast<uint8_t>(value >> 8));
    write_control(56, static_cast<uint8_t>(value));
}

// Class 0 with block [2] variant 2, block [3] variant 8, block [5] variant 2 and
// block [1] variant 0: the main pair passes through the mixes of words 209-210
// (parameters 7, 8) and the block outputs of words 762 and 765 (1118, 1119).
inline void download_pass_program(const std::vector<std::pair<uint32_t, uint16_t>>& coefficients)
{
    const int32_t variants[6] = {0, 0, 2, 8, 0, 2};
    effect_sheet_word words[effect_program_words] = {};
    effect_sheet_place_templates(variants, words);
    write_control(48, 0x80); // hold, then its release: a clean core
    write_control(48, 0x00);
    write_control(48, 0x01); // program memory from address 0
    write_control(49, 0);
    write_control(50, 0);
    for (const effect_sheet_word& w : words) {
        const uint8_t bytes[6] = {static_cast<uint8_t>(w.high >> 8), static_cast<uint8_t>(w.high),
                                  static_cast<uint8_t>(w.low >> 24),  static_cast<uint8_t>(w.low >> 16),
                                  static_cast<uint8_t>(w.low >> 8),   static_cast<uint8_t>(w.low)};
        for (uint8_t r = 0; r < 6; ++r)
            write_control(static_cast<uint8_t>(51 + r), bytes[r]);
    }
    write_control(48, 0x00); // coefficient memory
    for (auto [word, value] : coefficients)
        write_effect_coefficient(word, value);
    write_effect_coefficient(0, 0xFFFF); // commit
    write_control(48, 0x40);              // run
}

} // namespace chip_test

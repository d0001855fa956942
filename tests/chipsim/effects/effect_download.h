// The effect program download protocol, shared by the tests and benchmarks,
// through whatever writes the effect unit's control registers (the unit's own
// decoder or the chip's ports): control(reg, value) writes one register.
#pragma once

#include <cstdint>
#include <random>

#include "chipsim/tables/effect_sheet.h"

namespace effect_download {

// The heaviest class-0 program: block [1] feeds, block [2] reverb, block [3]
// variant 4 and block [5] delay lines.
inline constexpr int32_t heaviest_block3 = 4;
inline constexpr int32_t heaviest_variants[6] = {0, 1, 0, heaviest_block3, 2, 0};

// One coefficient word; word 0 = 0xFFFF commits.
template <class Control>
void write_coefficient(Control control, uint32_t word, uint16_t value)
{
    control(49, static_cast<uint8_t>(word >> 8));
    control(50, static_cast<uint8_t>(word));
    control(55, static_cast<uint8_t>(value >> 8));
    control(56, static_cast<uint8_t>(value));
}

// Hold and its release (a clean core), then every program word from address
// 0, leaving the coefficient memory selected.
template <class Control>
void write_program(Control control, const effect_sheet_word (&words)[effect_program_words])
{
    control(48, 0x80);
    control(48, 0x00);
    control(48, 0x01); // program memory
    control(49, 0);
    control(50, 0);
    for (const effect_sheet_word& w : words) {
        const uint8_t bytes[6] = {static_cast<uint8_t>(w.high >> 8), static_cast<uint8_t>(w.high),
                                  static_cast<uint8_t>(w.low >> 24),  static_cast<uint8_t>(w.low >> 16),
                                  static_cast<uint8_t>(w.low >> 8),   static_cast<uint8_t>(w.low)};
        for (uint8_t r = 0; r < 6; ++r)
            control(static_cast<uint8_t>(51 + r), bytes[r]);
    }
    control(48, 0x00); // coefficient memory
}

// Downloads the program of a variant set with modest random coefficients on
// every word (delay addresses random too), commits and runs it.
template <class Control>
void download_program(Control control, const int32_t variants[6], std::mt19937& gen)
{
    effect_sheet_word words[effect_program_words];
    for (effect_sheet_word& w : words)
        w = {static_cast<uint32_t>(gen()), static_cast<uint16_t>(gen() & 0xBFFF)};
    effect_sheet_place_templates(variants, words);
    write_program(control, words);
    std::uniform_int_distribution<int32_t> coef(-6000, 6000);
    for (uint32_t w = 1; w < effect_program_words; ++w)
        write_coefficient(control, w, static_cast<uint16_t>(coef(gen)));
    write_coefficient(control, 0, 0xFFFF);
    control(48, 0x40);
}

} // namespace effect_download

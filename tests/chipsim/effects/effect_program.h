// Effect programs for the tests, built from the effect data sheet the way a
// host builds them: the templates placed where recognition looks for the wanted
// variants, delay addresses written into the program words that give delay
// lengths, and the whole download protocol spoken through the effect registers.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

#include "chipsim/effects/effect_core.h"
#include "chipsim/effects/effect_unit.h"
#include "chipsim/tables/effect_sheet.h"
#include "chipsim/voice/register_images.h"
#include "unit_buses.h"

namespace fx_test {

using program_image = std::array<effect_program_word, effect_memory_words>;

// The variant set a test asks for: class, [1], [2], [3], [4], [5].
struct variants {
    int32_t cls = 0, block1 = 0, block2 = 2, block3 = 8, block1_sub = 0, block5 = 2;
};

inline void place(program_image& p, int id)
{
    const effect_template& t = effect_templates[id];
    for (int k = 0; k < t.count; ++k)
        p[static_cast<size_t>(t.first_word + k)] = {t.words[k].low, t.words[k].high};
}

inline program_image build_program(const variants& v)
{
    const int32_t set[6] = {v.cls, v.block1, v.block2, v.block3, v.block1_sub, v.block5};
    effect_sheet_word words[effect_program_words] = {};
    effect_sheet_place_templates(set, words);
    program_image p{};
    for (size_t w = 0; w < p.size(); ++w)
        p[w] = {words[w].low, words[w].high};
    return p;
}

// Sets the 13-bit delay address of a program word (and its area bit).
inline void set_delay_address(program_image& p, int word, int32_t address, bool area_b = false)
{
    effect_program_word& w = p[static_cast<size_t>(word)];
    w.low = (w.low & 0x0FFFFFFFu) | (static_cast<uint32_t>(address & 0xF) << 28);
    w.high = static_cast<uint16_t>((w.high & ~0x41FFu) | ((address >> 4) & 0x1FF) | (area_b ? 0x4000 : 0));
}

inline int32_t delay_address_of(const program_image& p, int word)
{
    return effect_delay_address(p[static_cast<size_t>(word)].low, p[static_cast<size_t>(word)].high);
}

// Whether a program word holds the word of a template that covers it.
inline bool holds_template_word(const program_image& p, int word)
{
    for (const effect_template& t : effect_templates) {
        const int k = word - t.first_word;
        if (k >= 0 && k < t.count && p[static_cast<size_t>(word)].low == t.words[k].low &&
            p[static_cast<size_t>(word)].high == t.words[k].high)
            return true;
    }
    return false;
}

// Delay length k := f(first) - f(second): addresses for a wanted length (in area
// A of 8192 words). A first word that belongs to a template keeps its address
// and the second word follows it.
inline void set_delay_length(program_image& p, effect_delay_table table, int length_index, int32_t length)
{
    const effect_delay_rows rows = effect_delay_lengths(table);
    for (int32_t k = 0; k < rows.count; ++k) {
        const effect_delay_row& row = rows.rows[k];
        if (row.length != length_index)
            continue;
        if (holds_template_word(p, row.first)) {
            set_delay_address(p, row.second, (delay_address_of(p, row.first) - length + 8192) % 8192);
        } else {
            set_delay_address(p, row.second, 0x100);
            set_delay_address(p, row.first, 0x100 + length);
        }
    }
}

// The coefficient that a map-A row turns into the parameter value wanted.
inline uint16_t coefficient_for(int32_t value, uint16_t shift, int16_t convert)
{
    const uint16_t c = static_cast<uint16_t>(value >> shift);
    if (!convert)
        return c;
    for (uint32_t x = 0; x < 0x10000; ++x) // the permutation's inverse
        if (static_cast<uint16_t>(effect_coef_convert(static_cast<uint16_t>(x))) == c)
            return static_cast<uint16_t>(x);
    return 0;
}

// An effect unit spoken to through its registers.
class host {
public:
    explicit host(int32_t rate = 48000) : unit(make_unit(rate))
    {
        control_regs_init();
        effect_unit_set_master_gains(*unit, 32768, 32768);
    }

    void control(uint32_t reg, uint8_t v) { effect_unit_route_reg(*unit, reg, v); }

    void address(uint32_t a)
    {
        control(49, static_cast<uint8_t>(a >> 8));
        control(50, static_cast<uint8_t>(a));
    }

    void program_word(const effect_program_word& w)
    {
        control(51, static_cast<uint8_t>(w.high >> 8));
        control(52, static_cast<uint8_t>(w.high));
        control(53, static_cast<uint8_t>(w.low >> 24));
        control(54, static_cast<uint8_t>(w.low >> 16));
        control(55, static_cast<uint8_t>(w.low >> 8));
        control(56, static_cast<uint8_t>(w.low));
    }

    void coefficient(uint32_t word, uint16_t value)
    {
        address(word);
        control(55, static_cast<uint8_t>(value >> 8));
        control(56, static_cast<uint8_t>(value));
    }

    // Hold release, then the 768 words from address 0 with program memory
    // selected, ending with coefficient memory selected and the core stopped.
    void download(const program_image& p)
    {
        control(48, 0x80);
        control(48, 0x00);
        download_words(p);
    }

    // The same without the hold release before it.
    void download_words(const program_image& p)
    {
        control(48, 0x01);
        address(0);
        for (const effect_program_word& w : p)
            program_word(w);
        control(48, 0x00);
    }

    // Parameter k through the map-A word that the recognised program gives it.
    void param(int32_t k, int32_t value)
    {
        for (int32_t w = 0; w < effect_memory_words; ++w) {
            const effect_map_a_entry& e = unit->core.map_a[w];
            if (e.index == k) {
                const int32_t step = int32_t{1} << e.shift;
                if (value % step != 0 || value / step < -32768 || value / step > 32767)
                    ADD_FAILURE() << "parameter " << k << " cannot take " << value;
                coefficient(static_cast<uint32_t>(w), coefficient_for(value, e.shift, e.convert));
                return;
            }
        }
        ADD_FAILURE() << "no coefficient word maps to parameter " << k;
    }

    // Scaled parameter k (coefficient x 256 at scale 32768) through map B.
    void scaled(int32_t k, int16_t coef)
    {
        for (int32_t w = 0; w < effect_memory_words; ++w) {
            if (unit->core.map_b[w].index == k) {
                coefficient(static_cast<uint32_t>(w), static_cast<uint16_t>(coef));
                return;
            }
        }
        ADD_FAILURE() << "no coefficient word maps to scaled parameter " << k;
    }

    void commit() { coefficient(0, 0xFFFF); }
    void run() { control(48, 0x40); }
    void stop() { control(48, 0x00); }

    effect_core& core() { return unit->core; }

    std::unique_ptr<effect_unit> unit;
};

// One bus fed with an impulse (or any samples) and the output collected.
inline std::array<std::vector<int32_t>, mix_bus_count> render_with(effect_unit& unit, uint32_t count, int bus,
                                                                   const std::vector<int32_t>& input, int multi = 0)
{
    return render_blocks(unit, count, multi, [&](unit_buses& buses, uint32_t first, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            if (first + i < input.size())
                buses.data[bus][i] = input[first + i];
    });
}

inline std::vector<int32_t> impulse(int32_t height, uint32_t width = 1)
{
    return std::vector<int32_t>(width, height);
}

} // namespace fx_test

/*
 * Turns coefficient words into parameter targets and program words into delay lengths. The
 * recognised variants select tables whose rows are copied into two maps indexed by coefficient
 * word, one for ramped and one for scaled parameters. A coefficient write then needs only a lookup
 * in each map. After a program change, recognition has to run before the maps are built, and the
 * maps have to exist before words are remapped through them.
 */
#include "chipsim/effects/effect_param_maps.h"

#include <cstdlib>

#include "chipsim/effects/effect_ramps.h"
#include "chipsim/effects/effect_recognition.h"

namespace {

const effect_variant_set& rec(const effect_core& core) { return core.recognised; }

// Rows overwrite what an earlier table set for the same word, so the order of the calls decides
// which table wins.
void copy_rows(effect_core& core, effect_map_a_table table)
{
    const effect_map_a_rows t = effect_map_a(table);
    for (int32_t k = 0; k < t.count; ++k) {
        const effect_map_a_row& row = t.rows[k];
        core.map_a[row.word] = effect_map_a_entry{row.index, row.shift, row.convert};
    }
}

void copy_rows(effect_core& core, effect_map_b_table table)
{
    const effect_map_b_rows t = effect_map_b(table);
    for (int32_t k = 0; k < t.count; ++k) {
        const effect_map_b_row& row = t.rows[k];
        // The convert flag is 0 in every row, so scaled parameters use the coefficient as stored.
        core.map_b[row.word] = effect_map_b_entry{row.index, row.scale, 0};
    }
}

int32_t coefficient(const effect_core& core, int32_t word, int16_t convert)
{
    const int16_t c = core.coef[word];
    return convert ? effect_coef_convert(static_cast<uint16_t>(c)) : c;
}

void map_a_word(effect_core& core, int32_t w)
{
    const effect_map_a_entry& e = core.map_a[w];
    if (e.index >= 0) {
        // Multiplied rather than shifted because the coefficient can be negative: -3 with a shift
        // of 4 gives -48.
        core.target[e.index] = coefficient(core, w, e.convert) * (int32_t{1} << e.shift);
        // The ramp is retargeted after the new target is stored.
        effect_ramp_retarget(core, e.index);
    }
}

void map_b_word(effect_core& core, int32_t w)
{
    const effect_map_b_entry& e = core.map_b[w];
    // A scale of 128 passes the coefficient unchanged; a scale of 64 turns 100 into 6400 >> 7 =
    // 50.
    if (e.index >= 0)
        core.scaled_target[e.index] = (e.scale * coefficient(core, w, e.convert)) >> 7;
}

int32_t delay_address(const effect_core& core, int32_t word)
{
    return effect_delay_address(core.program[word].low, core.program[word].high);
}

} // namespace

// Each input bit has its own output bit, so no two coefficients give the same result. For example,
// 0x0001 sets bit 11 and gives 0x0800.
int16_t effect_coef_convert(uint16_t c)
{
    // Output bit of each input bit, bit 0 first.
    static constexpr int to[16] = {11, 1, 6, 2, 13, 12, 5, 4, 10, 8, 9, 0, 7, 3, 15, 14};
    uint32_t out = 0;
    for (int bit = 0; bit < 16; ++bit)
        if (c & (1u << bit))
            out |= 1u << to[bit];
    return static_cast<int16_t>(out);
}

void effect_build_param_map(effect_core& core)
{
    // Everything is unmapped first, so that no word keeps a parameter of the previous variants.
    for (effect_map_a_entry& e : core.map_a)
        e = effect_map_a_entry{-1, 0, 0};
    const int32_t cls = rec(core).v[variant_class];
    if (cls == 0) {
        copy_rows(core, map_a_class0_sends);
        const int32_t b3 = rec(core).v[variant_block3];
        // The table is found by adding the variant number, so the enumerators for variants 0 to 7
        // must stay consecutive and in order. Variants 8 and 9 get no table.
        if (b3 >= 0 && b3 <= 7)
            copy_rows(core, static_cast<effect_map_a_table>(map_a_block3_v0 + b3));
        copy_rows(core, map_a_class0_returns);
        const int32_t b2 = rec(core).v[variant_block2];
        if (b2 == 0)
            copy_rows(core, map_a_block2_v0);
        else if (b2 == 1)
            copy_rows(core, map_a_block2_v1);
    } else if (cls == 1) {
        copy_rows(core, map_a_class1);
    }
    copy_rows(core, map_a_mix);
    const int32_t b5 = rec(core).v[variant_block5];
    // Variant 3 has a table that replaces the common one; every other number, the unrecognised 5
    // included, gets the common rows.
    if (b5 == 3) {
        copy_rows(core, map_a_block5_v3);
    } else {
        copy_rows(core, map_a_block5_common);
        // The entry at index 3 only fills the place of variant 3, which the test below keeps from
        // being used.
        const effect_map_a_table own[5] = {map_a_block5_v0, map_a_block5_v1, map_a_block5_v2, map_a_table_count,
                                           map_a_block5_v4};
        if (b5 >= 0 && b5 <= 4 && b5 != 3)
            copy_rows(core, own[b5]);
    }
    const int32_t b1 = rec(core).v[variant_block1];
    if (b1 == 0)
        copy_rows(core, rec(core).v[variant_block1_sub] != 0 ? map_a_block1_v0_wide : map_a_block1_v0);
    else if (b1 == 1)
        copy_rows(core, map_a_block1_v1);
    copy_rows(core, map_a_outputs);
    copy_rows(core, map_a_extra);
}

void effect_build_scaled_map(effect_core& core)
{
    for (effect_map_b_entry& e : core.map_b)
        e = effect_map_b_entry{-1, 0, 0};
    const int32_t cls = rec(core).v[variant_class];
    if (cls == 0) {
        const int32_t b3 = rec(core).v[variant_block3];
        // Only variants 0 to 2 have scaled parameters here, and their enumerators must be
        // consecutive too.
        if (b3 >= 0 && b3 <= 2)
            copy_rows(core, static_cast<effect_map_b_table>(map_b_block3_v0 + b3));
        if (rec(core).v[variant_block2] == 1)
            copy_rows(core, map_b_block2_v1);
    } else if (cls == 1) {
        copy_rows(core, map_b_class1);
    }
    if (rec(core).v[variant_block5] != 3)
        copy_rows(core, map_b_block5_common);
}

void effect_fixed_delay_lengths(effect_core& core)
{
    // Any other class leaves the previous fixed lengths in place.
    if (rec(core).v[variant_class] != 0)
        return;
    // The absolute difference makes the order of the two addresses irrelevant, and no area size is
    // added as it is in effect_fill_delay_lengths.
    core.fixed_delay_v0 = std::abs(delay_address(core, 80) - delay_address(core, 68));
    core.fixed_delay_v1 = std::abs(delay_address(core, 78) - delay_address(core, 62));
}

void effect_remap_param_words(effect_core& core, int32_t a, int32_t b)
{
    // Both ends are included, so the last word of a memory-wide remap is effect_memory_words - 1.
    for (int32_t w = a; w <= b; ++w)
        map_a_word(core, w);
}

void effect_remap_scaled_words(effect_core& core, int32_t a, int32_t b)
{
    for (int32_t w = a; w <= b; ++w)
        map_b_word(core, w);
}

void effect_map_coef_word(effect_core& core, int32_t word)
{
    map_a_word(core, word);
    map_b_word(core, word);
}

void effect_fill_delay_lengths(effect_core& core, effect_delay_table table)
{
    const effect_delay_rows t = effect_delay_lengths(table);
    for (int32_t k = 0; k < t.count; ++k) {
        const effect_delay_row& row = t.rows[k];
        const int32_t fa = delay_address(core, row.first);
        const int32_t fb = delay_address(core, row.second);
        int32_t d = fa - fb;
        // A negative distance has wrapped around its delay area, so that area's size is added. Bit
        // 0x4000 of the first instruction's high part selects area B. In an area of 8192 words,
        // addresses 100 and 8000 give 100 - 8000 + 8192 = 292.
        if (fa < fb)
            d += (core.program[row.first].high & 0x4000) ? core.delay_b_size : core.delay_a_size;
        // Only the target length is written; the current length is not changed here.
        core.delay_target[row.length] = static_cast<int16_t>(d);
    }
}

// Both maps are built before the words are run through them. The table-driven delay lengths are
// not filled here; effect_core_remap_range does that.
void effect_map_whole_program(effect_core& core)
{
    effect_build_param_map(core);
    effect_build_scaled_map(core);
    effect_fixed_delay_lengths(core);
    effect_remap_param_words(core, 0, effect_memory_words - 1);
    effect_remap_scaled_words(core, 0, effect_memory_words - 1);
}

void effect_core_remap_range(effect_core& core, int32_t a, int32_t b)
{
    // Recognition comes first because the choices below depend on the variants it finds.
    effect_core_recognise(core);
    auto map_words = [&](int32_t first, int32_t last) {
        effect_remap_param_words(core, first, last);
        effect_remap_scaled_words(core, first, last);
    };
    const int32_t cls = rec(core).v[variant_class];
    // Touching any part of a block remaps the whole block: a change to word 100 alone maps words
    // 19 to 204 again.
    if (effect_range_meets(a, b, 19, 204)) {
        if (cls != 0) {
            effect_fill_delay_lengths(core, delay_class1);
        } else if (effect_range_meets(a, b, 118, 204)) {
            const int32_t b2 = rec(core).v[variant_block2];
            if (b2 == 0)
                effect_fill_delay_lengths(core, delay_block2_v0);
            else if (b2 == 1)
                effect_fill_delay_lengths(core, delay_block2_v1);
        }
        map_words(19, 204);
    }
    // This range contains block 5's words 548 to 639, so an update there maps them here and once
    // more below, from the same coefficients.
    if (effect_range_meets(a, b, 257, 669))
        map_words(257, 669);
    if (effect_range_meets(a, b, 548, 639)) {
        if (rec(core).v[variant_block5] == 0)
            effect_fill_delay_lengths(core, delay_block5_v0);
        map_words(548, 639);
    }
    // Words outside these ranges, such as 0 to 18, are not remapped here; effect_map_whole_program
    // covers them.
    if (effect_range_meets(a, b, 670, 762))
        map_words(670, 762);
}

/*
 * Serves the effect reference data as pointer-and-count views and lays chosen templates into a
 * program image. The map-A tables share one row array that an index cuts into slices, while the
 * map-B and delay tables are separate arrays gathered in lookup arrays. Placement turns the six
 * variant numbers into template ids and copies those words over what the image holds. All the data
 * is constant, so calls need no setup or order.
 */
#include "chipsim/tables/effect_sheet.h"

#include <cstddef>
#include <iterator>

namespace {

const effect_map_a_row map_a_rows[] = {
#include "chipsim/tables/effect_map_a_rows.inc"
};

// Entries must follow the order of effect_map_a_table, which indexes them; the assert below checks
// only how many there are, so two swapped entries would still build.
const struct {
    int32_t first;
    int32_t count;
} map_a_index[] = {
#include "chipsim/tables/effect_map_a_index.inc"
};
static_assert(std::size(map_a_index) == map_a_table_count);

// Takes the count from the array's type, so adding a row needs no second edit. The view keeps a
// pointer, so the array must outlive it.
template <size_t n>
constexpr effect_map_b_rows rows_of(const effect_map_b_row (&rows)[n])
{
    return {rows, static_cast<int32_t>(n)};
}

template <size_t n>
constexpr effect_delay_rows rows_of(const effect_delay_row (&rows)[n])
{
    return {rows, static_cast<int32_t>(n)};
}

// Across the six map-B tables each index from 0 to 29 occurs once, so no two tables name the same
// parameter.
const effect_map_b_row b_block3_v0[] = {{31, 2, 32768}, {33, 1, 32768}, {34, 3, 32768}, {36, 0, 32768}};
const effect_map_b_row b_block3_v1[] = {{55, 4, 32768}, {72, 5, 32768}};
const effect_map_b_row b_block3_v2[] = {{49, 6, 32768}, {51, 7, 32768}, {70, 8, 32768}, {72, 9, 32768}};
// With the header's (scale x value) >> 7, a value of 1 gives 255 here, against 256 for a scale of
// 32768.
const effect_map_b_row b_block2_v1[] = {{125, 23, 32767}, {126, 22, 32767}};
const effect_map_b_row b_class1[] = {{44, 25, 32768}, {45, 26, 32768}, {46, 27, 32768},
                                     {47, 28, 32768}, {48, 29, 32768}, {49, 24, 32768}};
const effect_map_b_row b_block5_common[] = {{273, 10, 32768}, {274, 11, 32768}, {275, 12, 32768},
                                            {276, 13, 32768}, {277, 14, 32768}, {278, 15, 32768},
                                            {322, 16, 32768}, {323, 17, 32768}, {324, 18, 32768},
                                            {325, 19, 32768}, {326, 20, 32768}, {327, 21, 32768}};

const effect_map_b_rows map_b_tables[] = {
    rows_of(b_block3_v0), rows_of(b_block3_v1),
    rows_of(b_block3_v2), rows_of(b_block2_v1),
    rows_of(b_class1),       rows_of(b_block5_common),
};
static_assert(std::size(map_b_tables) == map_b_table_count);

// Row {62, 105, 20} derives length 20 from word 62's address minus word 105's.
const effect_delay_row d_class1[] = {{62, 105, 20}, {63, 106, 21}};
const effect_delay_row d_block2_v0[] = {
    {175, 199, 0},  {178, 193, 1},  {179, 198, 2},  {180, 204, 3},  {140, 162, 4},  {141, 163, 5},
    {142, 164, 6},  {143, 165, 7},  {118, 199, 8},  {119, 162, 9},  {120, 163, 10}, {121, 164, 11},
    {122, 165, 12}, {129, 199, 13}, {130, 162, 14}, {131, 163, 15}, {132, 164, 16}, {133, 165, 17}};
const effect_delay_row d_block2_v1[] = {{127, 150, 18}, {128, 151, 19}};
const effect_delay_row d_block5_v0[] = {{557, 554, 63}, {593, 590, 64}};

const effect_delay_rows delay_tables[] = {
    rows_of(d_class1),
    rows_of(d_block2_v0),
    rows_of(d_block2_v1),
    rows_of(d_block5_v0),
};
static_assert(std::size(delay_tables) == delay_table_count);

} // namespace

const effect_template effect_templates[effect_template_count] = {
#include "chipsim/tables/effect_templates.inc"
};

effect_map_a_rows effect_map_a(effect_map_a_table table)
{
    // An out-of-range table yields count 0, so a loop over the rows does nothing.
    if (table < 0 || table >= map_a_table_count)
        return {nullptr, 0};
    return {map_a_rows + map_a_index[table].first, map_a_index[table].count};
}

effect_map_b_rows effect_map_b(effect_map_b_table table)
{
    if (table < 0 || table >= map_b_table_count)
        return {nullptr, 0};
    return map_b_tables[table];
}

effect_delay_rows effect_delay_lengths(effect_delay_table table)
{
    if (table < 0 || table >= delay_table_count)
        return {nullptr, 0};
    return delay_tables[table];
}

namespace {

void place(int id, effect_sheet_word* program)
{
    const effect_template& t = effect_templates[id];
    for (int k = 0; k < t.count; ++k)
        program[t.first_word + k] = t.words[k];
}

} // namespace

void effect_sheet_place_templates(const int32_t variants[6], effect_sheet_word program[effect_program_words])
{
    const int32_t cls = variants[0], block1 = variants[1], block2 = variants[2], block3 = variants[3];
    const int32_t block1_sub = variants[4], block5 = variants[5];
    // block2 and block3 matter only in class 0; a class other than 0 or 1 places nothing in this
    // step.
    if (cls == 1) {
        place(effect_t0, program);
    } else if (cls == 0) {
        place(effect_s0, program);
        // Values 0 to 7 run through T3 to T10 (5 picks T8); 8 has its own template outside that
        // run.
        if (block3 >= 0 && block3 <= 7)
            place(effect_t0 + 3 + block3, program);
        else if (block3 == 8)
            place(effect_s2, program);
        if (block2 == 0)
            place(effect_t0 + 1, program);
        else if (block2 == 1)
            place(effect_t0 + 2, program);
        else if (block2 == 2)
            place(effect_s1, program);
    }
    if (block5 >= 0 && block5 <= 4)
        place(effect_t0 + 11 + block5, program);
    // block1_sub counts only when block1 is 0: zero picks T16, anything else T17.
    if (block1 == 0)
        place(effect_t0 + (block1_sub == 0 ? 16 : 17), program);
    else if (block1 == 1)
        place(effect_t0 + 18, program);
}

// Recognition of downloaded programs against the data sheet's templates, and
// the moments of the download protocol at which it happens.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "effect_program.h"
#include "tone_measure.h"

namespace {

using fx_test::build_program;
using fx_test::variants;

// The element order must match the array that build_program hands to the sheet: class, [1], [2],
// [3], [4], [5], where [4] is block1_sub. The same positions are read through the variant_
// indices.
effect_variant_set as_set(const variants& v)
{
    return {{v.cls, v.block1, v.block2, v.block3, v.block1_sub, v.block5}};
}

::testing::AssertionResult same_set(const effect_variant_set& got, const effect_variant_set& want)
{
    // Stops at the first difference, so a failure names the lowest element that differs even when
    // several do.
    for (int k = 0; k < variant_count; ++k)
        if (got.v[k] != want.v[k])
            return ::testing::AssertionFailure() << "element " << k << " is " << got.v[k] << ", not " << want.v[k];
    return ::testing::AssertionSuccess();
}

// Recognition compares program words with templates, so a word of all zeros would also match
// cleared program memory, and a repeated word would be weaker evidence of one template.
TEST(EffectSheet, TemplatesAreNonZeroAndDistinct)
{
    std::set<std::pair<uint32_t, uint16_t>> seen;
    int words = 0;
    for (const effect_template& t : effect_templates) {
        for (int k = 0; k < t.count; ++k) {
            // Only a word whose low and high parts are both zero fails; either part may be zero
            // alone.
            EXPECT_FALSE(t.words[k].low == 0 && t.words[k].high == 0);
            seen.insert({t.words[k].low, t.words[k].high});
            ++words;
        }
    }
    // The set spans all templates and drops repeats, so its size equals the running count only
    // when no word occurs twice, within a template or between two.
    EXPECT_EQ(static_cast<int>(seen.size()), words);
    // The sum is 206 words. Adding or removing a template word in the sheet means changing this
    // number too.
    EXPECT_EQ(words, 19 * 10 + 2 + 7 + 7);
}

TEST(EffectSheet, TheRowsTheNetworksNameAreWhereTheyBelong)
{
    struct row {
        effect_map_a_table table;
        int16_t word, index;
        uint16_t shift;
        int16_t convert;
    };
    // Columns are table, program word, parameter index, shift and convert flag. A shift of 2 makes
    // the parameter four times the coefficient: coefficient 250 gives 1000.
    const row telling[] = {{map_a_class0_sends, 10, 0, 0, 0},   {map_a_class0_sends, 11, 1, 0, 0},
                           {map_a_outputs, 762, 1118, 0, 0},    {map_a_outputs, 763, 1120, 0, 0},
                           {map_a_outputs, 765, 1119, 0, 0},    {map_a_outputs, 766, 1121, 0, 0},
                           {map_a_block5_v0, 548, 451, 1, 1},   {map_a_block5_v0, 549, 478, 1, 1},
                           {map_a_block5_v0, 550, 453, 1, 1},   {map_a_block3_v7, 27, 1122, 2, 0},
                           {map_a_block3_v7, 26, 1123, 2, 0},   {map_a_block3_v7, 28, 1124, 2, 0}};
    // The table is scanned for a single row matching in all four fields, so the order of rows
    // within a table does not matter.
    for (const row& r : telling) {
        const effect_map_a_rows t = effect_map_a(r.table);
        bool found = false;
        for (int32_t k = 0; k < t.count; ++k)
            found |= t.rows[k].word == r.word && t.rows[k].index == r.index && t.rows[k].shift == r.shift &&
                     t.rows[k].convert == r.convert;
        EXPECT_TRUE(found) << "word " << r.word;
    }
    // Each table fills its own parameter range and nothing else.
    const std::tuple<effect_map_a_table, int, int, int> ranges[] = {
        {map_a_block3_v0, 40, 819, 858},  {map_a_block3_v1, 45, 859, 903},   {map_a_block3_v2, 37, 904, 940},
        {map_a_block3_v3, 36, 941, 976},  {map_a_block3_v4, 41, 977, 1017},  {map_a_block3_v5, 40, 1018, 1057},
        {map_a_block3_v6, 30, 1058, 1087}, {map_a_block3_v7, 32, 1122, 1153}, {map_a_block2_v0, 53, 742, 794},
        {map_a_block2_v1, 24, 795, 818},  {map_a_class1, 41, 701, 741},      {map_a_mix, 16, 7, 22},
        {map_a_block5_v0, 54, 451, 504},  {map_a_block5_v1, 98, 505, 602},   {map_a_block5_v2, 98, 603, 700},
        {map_a_block5_v4, 32, 1154, 1185}, {map_a_block1_v0_wide, 88, 157, 244}, {map_a_block1_v0, 84, 73, 156},
        {map_a_block1_v1, 10, 23, 32},    {map_a_extra, 30, 1088, 1117}};
    // Each count equals the width of its range, such as 858 - 819 + 1 = 40 for block [3] variant
    // 0, so a table with distinct indices fills its range without gaps.
    for (const auto& [table, count, first, last] : ranges) {
        const effect_map_a_rows t = effect_map_a(table);
        EXPECT_EQ(t.count, count) << table;
        for (int32_t k = 0; k < t.count; ++k) {
            EXPECT_GE(t.rows[k].index, first) << table;
            EXPECT_LE(t.rows[k].index, last) << table;
        }
    }
}

// The maps of every runnable program: no coefficient word is named twice by the
// tables that are active together (a later row would silently replace another).
TEST(EffectSheet, TablesActiveTogetherUseWordsOfTheirOwn)
{
    // One host takes all the programs in turn, so the row count also depends on each download
    // removing the mappings of the program before it.
    fx_test::host h;
    int programs = 0;
    for (int cls = 0; cls <= 1; ++cls)
        for (int b3 = 0; b3 <= 8; ++b3)
            for (int b2 = 0; b2 <= 2; ++b2)
                for (int b5 = 0; b5 <= 4; ++b5)
                    for (int b1 : {0, 1, 2}) {
                        // Class 1 uses neither the [2] nor the [3] tables, so it is tried with one
                        // setting of them instead of 27 that would map alike.
                        if (cls == 1 && (b3 > 0 || b2 > 0))
                            continue;
                        // The loop value 2 is not a [1] variant: it stands for [1] variant 0 with
                        // [4] set to 1, which selects the wide table of 88 rows instead of 84.
                        variants v{cls, b1 == 2 ? 0 : b1, b2, b3, b1 == 2 ? 1 : 0, b5};
                        h.download(build_program(v));
                        ASSERT_EQ(h.core().active, 1);
                        // A word holds one map entry, and a negative index marks it unmapped. Two
                        // rows naming the same word leave one entry, so mapped falls below rows.
                        int mapped = 0;
                        for (const effect_map_a_entry& e : h.core().map_a)
                            mapped += e.index >= 0;
                        // Count the rows the tables of this program hold.
                        int rows = 16 + 4 + 30; // mix, outputs, extra
                        const int b3_rows[9] = {40, 45, 37, 36, 41, 40, 30, 32, 0};
                        if (cls == 0)
                            rows += 2 + 3 + b3_rows[b3] + (b2 == 0 ? 53 : b2 == 1 ? 24 : 0);
                        else
                            rows += 41;
                        const int b5_rows[5] = {54, 98, 98, 0, 32};
                        // Variant 3 of [5] replaces the 200 shared rows with 10 of its own. With
                        // every variant 0 in class 0 the total is 50 + 5 + 40 + 53 + 254 + 84 =
                        // 486.
                        rows += b5 == 3 ? 10 : 200 + b5_rows[b5];
                        rows += b1 == 0 ? 84 : b1 == 1 ? 10 : 88;
                        EXPECT_EQ(mapped, rows) << cls << " " << b3 << " " << b2 << " " << b5 << " " << b1;
                        ++programs;
                    }
    // 405 class-0 programs and 15 class-1 programs, 420 in all, which guards against the skip
    // above dropping more than intended.
    EXPECT_EQ(programs, 9 * 3 * 5 * 3 + 5 * 3);
}

TEST(EffectRecognition, EveryVariantSetBuiltFromTheSheetIsRecognised)
{
    const variants cases[] = {
        {0, 0, 0, 0, 0, 0}, {0, 0, 1, 1, 1, 1}, {0, 1, 2, 2, 2, 2}, {0, 0, 0, 3, 0, 3}, {0, 0, 1, 4, 0, 4},
        {0, 0, 2, 5, 1, 0}, {0, 1, 0, 6, 2, 1}, {0, 0, 1, 7, 0, 2}, {0, 0, 2, 8, 0, 3}, {1, 0, 3, 9, 0, 4},
        {1, 1, 3, 9, 2, 0}, {1, 0, 3, 9, 1, 2},
    };
    for (const variants& v : cases) {
        // A fresh host per case matters: a class-1 program leaves [2] and [3] as they were, so the
        // expected 3 and 9 hold only when no class-0 program came before.
        fx_test::host h;
        h.download(build_program(v));
        EXPECT_TRUE(same_set(h.core().recognised, as_set(v)));
        EXPECT_EQ(h.core().runnable, 1);
        EXPECT_EQ(h.core().complete, 1);
        EXPECT_EQ(h.core().active, 1);
    }
}

// A tone on every input bus, rendered with a program that should not run.
std::array<std::vector<int32_t>, mix_bus_count> render_tones(fx_test::host& h)
{
    // Each bus has its own frequency, 300 Hz upwards in steps of 100, so exchanged or mixed buses
    // show in the output as well as changed levels.
    return render_blocks(*h.unit, 960, 0, [](unit_buses& buses, uint32_t first, uint32_t n) {
        for (int b = 0; b < mix_bus_count; ++b)
            buses.set(b, tone::sine(300.0 + 100 * b, 48000, 5000, first, n));
    });
}

TEST(EffectRecognition, AnAllZeroProgramOrOneAlteredWordRunsNothing)
{
    // This host receives no program, so its render is the output without an effect. The later
    // comparison is exact, sample by sample on every bus.
    fx_test::host reference;
    const auto pass_through = render_tones(reference);

    const variants v{0, 0, 0, 0, 0, 0};
    // Words of each recognised stretch of this program; any one of them altered
    // leaves a block unrecognised.
    const int words[] = {10, 11, 19, 24, 28, 144, 153, 548, 557, 670, 679};
    // The all-zero image is entry 0, so a failure reported for program k above 0 concerns words[k
    // - 1]; program 3 is the one with word 19 altered.
    std::vector<fx_test::program_image> programs{fx_test::program_image{}};
    for (int w : words) {
        fx_test::program_image p = build_program(v);
        // A single flipped bit must be enough to break a match. Its position varies with the word:
        // bit 10 for word 10, bit 16 for word 144.
        p[static_cast<size_t>(w)].low ^= 1u << (w % 32);
        programs.push_back(p);
    }
    for (size_t k = 0; k < programs.size(); ++k) {
        fx_test::host h;
        h.download(programs[k]);
        // Written by word number because param() finds its word through the map of a recognised
        // program.
        h.coefficient(209, 8192); // parameter 7 of every program: would change the output if anything ran
        h.commit();
        h.run();
        EXPECT_EQ(h.core().runnable, 0) << k;
        EXPECT_EQ(h.core().active, 0) << k;
        EXPECT_EQ(render_tones(h), pass_through) << "program " << k;
    }
}

TEST(EffectRecognition, OrderOfTheComparisons)
{
    // The host is kept through the whole test, since the class-1 step checks values left by an
    // earlier download.
    fx_test::host h;
    // T1 at 144-153 wins over T2 at 118-127.
    fx_test::program_image p = build_program({0, 0, 1, 0, 0, 0});
    // The image already holds T2 from [2] variant 1, so after this both templates match and only
    // the order of comparison decides.
    fx_test::place(p, effect_t0 + 1);
    h.download(p);
    EXPECT_EQ(h.core().recognised.v[variant_block2], 0);
    // T0 at 19-28 is class 1 even with S0 at 10-11.
    p = build_program({0, 0, 0, 0, 0, 0});
    fx_test::place(p, effect_t0);
    h.download(p);
    EXPECT_EQ(h.core().recognised.v[variant_class], 1);
    // That class-1 program kept the class-0 program's [2] and [3].
    EXPECT_EQ(h.core().recognised.v[variant_block2], 0);
    // These zeros come from the first download of this test; the plain class-0 image was overlaid
    // with T0 before it was sent.
    EXPECT_EQ(h.core().recognised.v[variant_block3], 0);
    // [4] is 2 whenever [1] is 1 or 2.
    p = build_program({0, 1, 0, 0, 0, 0});
    h.download(p);
    // The image was built with [4] as 0, so the 2 comes from recognition and not from the
    // requested set.
    EXPECT_EQ(h.core().recognised.v[variant_block1_sub], 2);
    // Word 670 lies in the stretch compared for [1]. With one bit changed neither variant matches,
    // and [1] becomes 2, which is not runnable.
    p[670].low ^= 1;
    h.download(p);
    EXPECT_EQ(h.core().recognised.v[variant_block1], 2);
    EXPECT_EQ(h.core().recognised.v[variant_block1_sub], 2);
    EXPECT_EQ(h.core().runnable, 0);
}

TEST(EffectDownload, TheWholeProgramIsRecognisedOnceAtItsLastWord)
{
    fx_test::host h;
    const fx_test::program_image p = build_program({0, 0, 0, 0, 0, 0});
    h.control(48, 0x01);
    h.address(0);
    // Sends words 0 to 766. The address is set once and advances after each word, so the next
    // write lands on 767.
    for (int w = 0; w < effect_memory_words - 1; ++w)
        h.program_word(p[static_cast<size_t>(w)]);
    EXPECT_EQ(h.core().complete, 0);
    EXPECT_EQ(h.core().active, 0);
    h.program_word(p[767]);
    EXPECT_EQ(h.core().complete, 1);
    EXPECT_EQ(h.core().active, 1);
    // The address wraps from 767 to 0, ready for another download.
    EXPECT_EQ(h.core().program_address, 0);
}

TEST(EffectDownload, WordsWrittenWhileRunningWaitForAnUpdateRange)
{
    fx_test::host h;
    h.download(build_program({0, 0, 0, 0, 0, 0}));
    h.control(48, 0x41); // run, program memory
    fx_test::program_image other = build_program({0, 0, 1, 3, 0, 0});
    // Words 19 to 153 include both places searched for [2]. Stopping before 144-153 would leave
    // the old T1 there, and it would win over the new T2 at 118-127.
    h.address(19);
    for (int w = 19; w <= 153; ++w)
        h.program_word(other[static_cast<size_t>(w)]);
    h.address(767);
    h.program_word(other[767]); // while running: stored, nothing recognised
    EXPECT_EQ(h.core().recognised.v[variant_block3], 0);
    // Update range (20, 30) then (0, 0) recognises again.
    h.control(60, 0);
    // Registers 60 and 61 carry the high and low byte of the range start, 75 and 76 those of its
    // end. A nonzero range alone changes nothing; recognition waits for the zero range.
    h.control(61, 20);
    h.control(75, 0);
    h.control(76, 30);
    EXPECT_EQ(h.core().recognised.v[variant_block3], 0);
    h.control(60, 0);
    h.control(61, 0);
    h.control(76, 0);
    EXPECT_EQ(h.core().recognised.v[variant_block3], 3);
    // The words of [2] lie outside 20-30, yet its new variant is found, so recognition is not
    // limited to the range given.
    EXPECT_EQ(h.core().recognised.v[variant_block2], 1);
    EXPECT_EQ(h.core().active, 1);
}

TEST(EffectDownload, CoefficientsMapAtOnceAndOnlyZeroFFFFAtWordZeroCommits)
{
    fx_test::host h;
    h.download(build_program({0, 0, 2, 8, 0, 2}));
    h.coefficient(209, 0x1234); // word 209 -> parameter 7
    EXPECT_EQ(h.core().target[7], 0x1234);
    EXPECT_EQ(h.core().current[7], 0);
    h.coefficient(1, 0xFFFF); // an ordinary coefficient
    EXPECT_EQ(h.core().current[7], 0);
    h.commit();
    EXPECT_EQ(h.core().current[7], 0x1234); // stopped: at once
    // The commit value is also stored as the coefficient of word 0. The cast compares its bit
    // pattern regardless of sign.
    EXPECT_EQ(static_cast<uint16_t>(h.core().coef[0]), 0xFFFF);
    h.address(767);
    h.control(55, 0);
    // The low byte completes the coefficient and advances the address, which wraps from 767 to 0
    // as the program address does.
    h.control(56, 1);
    EXPECT_EQ(h.core().coef_address, 0);
}

TEST(EffectDownload, AClearRequestLeavesRunButMakesTheCoreIdle)
{
    fx_test::host h;
    h.download(build_program({0, 0, 0, 0, 0, 0}));
    h.run();
    ASSERT_TRUE(effect_core_live(h.core()));
    effect_unit_arm_clear(*h.unit, 1);
    effect_unit_arm_clear(*h.unit, 0);
    // The run flag survives while active drops, so a set run flag alone does not mean that a
    // program is being executed.
    EXPECT_EQ(h.core().run, 1);
    EXPECT_EQ(h.core().active, 0);
    EXPECT_TRUE(same_set(h.core().recognised, effect_default_variants));
    for (const effect_map_a_entry& e : h.core().map_a)
        EXPECT_EQ(e.index, -1);
}

TEST(EffectDownload, AHoldReleaseKeepsTheProgram)
{
    fx_test::host h;
    h.download(build_program({0, 0, 2, 8, 0, 2}));
    h.param(7, 8192);
    h.commit();
    h.run();
    // The hold and its release stop the core and zero the parameters but keep the recognised
    // program and its map, which the param() calls below need.
    h.control(48, 0x80);
    h.control(48, 0x00);
    EXPECT_EQ(h.core().run, 0);
    EXPECT_EQ(h.core().current[7], 0);
    EXPECT_EQ(h.core().active, 1);
    // New coefficients, a commit and run: the same variant runs again.
    h.param(7, 16384);
    h.param(1118, 16384); // 4 x 0.5 x 0.5: the input level
    // Committing before run() makes both gains jump to 16384. On a running core they would glide
    // from 0 by 16384 / 256 = 64 per step, and the impulse at sample 0 would come out far below
    // 1000.
    h.commit();
    h.run();
    const auto out = fx_test::render_with(*h.unit, 48, bus_main_left, fx_test::impulse(1000));
    EXPECT_EQ(out[bus_main_left][0], 1000);
}

} // namespace

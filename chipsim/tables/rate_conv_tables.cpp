/*
 * Keeps conversion tables for four sample rates and finds a rate's set by exact match. Each set
 * pairs an up and a down table with the integer ratios between that rate and 48000 Hz; the lookup
 * returns a pointer into static data, which the caller must not free.
 */
#include "chipsim/tables/rate_conv_tables.h"

#include <iterator>

namespace {

const int32_t up_22050[] = {
#include "chipsim/tables/rate_conv_up_22050.inc"
};
const int32_t down_22050[] = {
#include "chipsim/tables/rate_conv_down_22050.inc"
};
const int32_t up_24000[] = {
#include "chipsim/tables/rate_conv_up_24000.inc"
};
const int32_t down_24000[] = {
#include "chipsim/tables/rate_conv_down_24000.inc"
};
const int32_t up_32000[] = {
#include "chipsim/tables/rate_conv_up_32000.inc"
};
const int32_t down_32000[] = {
#include "chipsim/tables/rate_conv_down_32000.inc"
};
const int32_t up_44100[] = {
#include "chipsim/tables/rate_conv_up_44100.inc"
};
const int32_t down_44100[] = {
#include "chipsim/tables/rate_conv_down_44100.inc"
};

// Each size must equal the product of the two dimensions given in sets, so a data file of the
// wrong length stops the build.
static_assert(std::size(up_22050) == 320 * 16);
static_assert(std::size(down_22050) == 147 * 29);
static_assert(std::size(up_24000) == 2 * 2);
static_assert(std::size(down_24000) == 1 * 1);
static_assert(std::size(up_32000) == 3 * 13);
static_assert(std::size(down_32000) == 2 * 20);
static_assert(std::size(up_44100) == 160 * 16);
static_assert(std::size(down_44100) == 147 * 15);

// The ratios are in lowest terms: 22050 x 320 / 147 = 48000.
const rate_conv_table_set sets[] = {
    {22050, 147, 320, 320, 147, {up_22050, 320, 16}, {down_22050, 147, 29}},
    {24000, 1, 2, 2, 1, {up_24000, 2, 2}, {down_24000, 1, 1}},
    {32000, 2, 3, 3, 2, {up_32000, 3, 13}, {down_32000, 2, 20}},
    {44100, 147, 160, 160, 147, {up_44100, 160, 16}, {down_44100, 147, 15}},
};

} // namespace

const rate_conv_table_set* rate_conv_tables_for(int32_t rate)
{
    for (const rate_conv_table_set& set : sets)
        if (set.rate == rate)
            return &set;
    // 48000 Hz has no set either, so callers must handle null.
    return nullptr;
}

// The converter's output over a long render, held against the output of the
// one-bus-at-a-time filter walk it replaced: the same bits at every rate, in
// both output modes, for buses that are loud, in bursts, silent or missing.
#include <gtest/gtest.h>

#include <random>

#include "unit_buses.h"

namespace {

// FNV-1a over the output buses of a render of blocks of varying length.
uint64_t render_digest(int32_t rate, int multi)
{
    auto unit = make_unit(rate);
    effect_unit_set_master_gains(*unit, 30000, 20000);
    std::mt19937 gen(static_cast<uint32_t>(rate + multi));
    std::uniform_int_distribution<int32_t> value(-30000, 30000);
    std::uniform_int_distribution<uint32_t> length(0, 1500);
    uint64_t h = 1469598103934665603ull;
    for (int call = 0; call < 60; ++call) {
        const uint32_t n = length(gen);
        unit_buses buses(n);
        for (int b = 0; b < mix_bus_count; ++b) {
            const bool silent = (b + call) % 4 == 0 || (b == bus_direct_2 && call % 7 != 0);
            if (!silent)
                for (uint32_t i = 0; i < n; ++i)
                    buses.data[b][i] = value(gen);
        }
        if (call % 5 == 1)
            buses.ptr[bus_alt_right] = nullptr;
        effect_unit_render(*unit, n, buses.ptr, multi);
        for (int b = 0; b < mix_bus_count; ++b)
            for (int32_t v : buses.data[b]) {
                h ^= static_cast<uint32_t>(v);
                h *= 1099511628211ull;
            }
    }
    return h;
}

TEST(RateConverterGolden, OutputMatchesTheOneBusAtATimeWalk)
{
    struct golden {
        int32_t rate;
        int multi;
        uint64_t digest;
    };
    const golden cases[] = {
        {22050, 0, 8859487610629947763ull}, {22050, 1, 16613095487650115544ull}, {24000, 0, 1305963814824002495ull},  {24000, 1, 1132687831762201888ull},
        {32000, 0, 14887544411347316547ull}, {32000, 1, 10828723914498549242ull}, {44100, 0, 3497811271874998829ull}, {44100, 1, 491746884183486572ull},
    };
    for (const golden& g : cases)
        EXPECT_EQ(render_digest(g.rate, g.multi), g.digest) << g.rate << " Hz, multi " << g.multi;
}

} // namespace

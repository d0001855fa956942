// The effect unit's render path while no effect program runs: the output mix
// (master gains, swap, tone buses), the eight-output mode, the final clamp, and
// the trip through the rate converter at the rates below 48 kHz.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "chipsim/effects/effect_unit.h"
#include "tone_measure.h"
#include "unit_buses.h"

namespace {

constexpr int32_t unity = 32768;

struct mix_case {
    const char* what;
    int32_t b0, b1, b9, b10;
    int32_t gain_left, gain_right;
    int32_t swap;
    int32_t out_left, out_right;
};

TEST(EffectUnitOutputMix, TwoOutputsAt48k)
{
    const mix_case cases[] = {
        {"unity gains add the tone buses", 1000, -2000, 300, -400, unity, unity, 0, 1300, -2400},
        {"half gain halves bus 0 before the tone bus", 1001, 0, 0, 0, 16384, unity, 0, 500, 0},
        {"a negative product rounds down", -1, -1, 0, 0, 16384, 16384, 0, -1, -1},
        {"gains 0 leave the tone buses", 1000, 1000, 3, 4, 0, 0, 0, 3, 4},
        {"swap exchanges the results after the gains", 1000, 2000, 5, 7, 16384, unity, 1, 2007, 505},
        {"clamped at -32767, not -32768", -40000, -32768, 0, 0, unity, unity, 0, -32767, -32767},
        {"clamped at +32767", 40000, 32767, 0, 0, unity, unity, 0, 32767, 32767},
        {"gains above unity, then the clamp", 10000, -4000, 0, 0, 262144, 262144, 0, 32767, -32000},
        {"the sum wraps in 32 bits before the clamp", 1, 0, INT32_MAX, 0, unity, unity, 0, -32767, 0},
        {"the product is truncated to 32 bits", INT32_MIN, 0, 12, 0, 262144, 0, 0, 12, 0},
    };
    for (const mix_case& c : cases) {
        auto unit = make_unit(48000);
        unit_buses buses(3);
        for (int b = 0; b < mix_bus_count; ++b)
            buses.set(b, {100 + b, 200 + b, 300 + b});
        buses.data[0][1] = c.b0;
        buses.data[1][1] = c.b1;
        buses.data[9][1] = c.b9;
        buses.data[10][1] = c.b10;
        const auto before = buses.data;
        effect_unit_set_master_gains(*unit, c.gain_left, c.gain_right);
        effect_unit_set_swap(*unit, c.swap);
        effect_unit_render(*unit, 3, buses.ptr, 0);
        EXPECT_EQ(buses.data[0][1], c.out_left) << c.what;
        EXPECT_EQ(buses.data[1][1], c.out_right) << c.what;
        for (int b = 2; b < mix_bus_count; ++b)
            EXPECT_EQ(buses.data[b], before[b]) << c.what << ", bus " << b;
    }
}

TEST(EffectUnitOutputMix, EightOutputsPassUnchangedApartFromTheClamp)
{
    for (int32_t rate : {48000, 8000}) { // any rate without tables runs at 48 kHz
        auto unit = make_unit(rate);
        EXPECT_EQ(unit->rate, 48000);
        effect_unit_set_master_gains(*unit, 16384, 0);
        effect_unit_set_swap(*unit, 1);
        unit_buses buses(4);
        for (int b = 0; b < mix_bus_count; ++b)
            buses.set(b, {1000 * b - 5000, -40000 - b, 40000 + b, INT32_MIN + b});
        const auto before = buses.data;
        effect_unit_render(*unit, 4, buses.ptr, 1);
        for (int b = 0; b < mix_bus_count; ++b) {
            const bool output = b <= 1 || (b >= 5 && b <= 8) || b >= 11;
            for (int i = 0; i < 4; ++i) {
                const int32_t expect = output ? std::clamp(before[b][i], -32767, 32767) : before[b][i];
                EXPECT_EQ(buses.data[b][i], expect) << "bus " << b << ", sample " << i;
            }
        }
    }
}

TEST(EffectUnitRender, ZeroSamplesChangeNothing)
{
    for (int32_t rate : {44100, 48000}) {
        auto unit = make_unit(rate);
        effect_unit_set_master_gains(*unit, unity, unity);
        unit_buses buses(1);
        buses.data[0][0] = 50000;
        buses.data[9][0] = 7;
        const uint32_t remainder = static_cast<uint32_t>(unit->converter.count_remainder);
        const uint32_t write = unit->converter.in_write;
        effect_unit_render(*unit, 0, buses.ptr, 0);
        EXPECT_EQ(buses.data[0][0], 50000) << rate;
        EXPECT_EQ(buses.data[9][0], 7) << rate;
        EXPECT_EQ(static_cast<uint32_t>(unit->converter.count_remainder), remainder) << rate;
        EXPECT_EQ(unit->converter.in_write, write) << rate;
    }
}

TEST(EffectUnitRender, SilenceStaysExactSilenceAtEveryRate)
{
    for (int32_t rate : {22050, 24000, 32000, 44100, 48000}) {
        for (int multi : {0, 1}) {
            auto unit = make_unit(rate);
            effect_unit_set_master_gains(*unit, 262144, 262144);
            // Blocks of the chip's size and one long call of more than a pass.
            for (uint32_t n : {block_size(rate), block_size(rate), 3000u, 1u}) {
                unit_buses buses(n);
                effect_unit_render(*unit, n, buses.ptr, multi);
                for (int b = 0; b < mix_bus_count; ++b)
                    for (uint32_t i = 0; i < n; ++i)
                        ASSERT_EQ(buses.data[b][i], 0) << rate << " Hz, multi " << multi << ", bus " << b;
            }
        }
    }
}

// Renders sine tones through the unit in chip-sized blocks and measures them.
struct tone_run {
    int32_t rate;
    std::array<std::vector<int32_t>, mix_bus_count> out;

    double level_db(int bus, double f) const
    {
        const std::vector<int32_t> window(out[bus].end() - 8192, out[bus].end());
        return tone::db(tone::amplitude_at(window, f, rate) / 16384.0);
    }
};

tone_run run_tones(effect_unit& unit, int multi, const std::vector<std::pair<int, double>>& tones)
{
    const int32_t rate = unit.rate;
    tone_run run{rate, {}};
    run.out = render_blocks(unit, 8192 + 256, multi, [&](unit_buses& buses, uint32_t first, uint32_t n) {
        for (const auto& [bus, f] : tones)
            buses.set(bus, tone::sine(f, rate, 16384.0, first, n));
    });
    return run;
}

// Through up and down conversion the level of a tone moves a little: the 22050
// and 44100 Hz filters keep it within 0.2 dB and the 32000 Hz ones ripple by
// up to about 0.45 dB. At 24000 Hz there is no ripple: the round trip is the
// average of two neighbouring samples (pinned below), whose gain cos(pi f /
// 24000) falls smoothly with frequency, -0.07 dB at 1000 Hz, -0.74 dB at the
// 3100 Hz used here and -3 dB at 6000 Hz.
constexpr double level_tolerance_db = 0.8;

class EffectUnitConverted : public ::testing::TestWithParam<int32_t> {};

TEST_P(EffectUnitConverted, TwoOutputsApplyGainsSwapAndToneBusesBeforeComingDown)
{
    auto unit = make_unit(GetParam());
    effect_unit_set_master_gains(*unit, 16384, unity);
    effect_unit_set_swap(*unit, 1);
    // A tone on bus 0 at half gain and another on tone bus 9 both end on the
    // right output.
    const tone_run run = run_tones(*unit, 0, {{bus_main_left, 1000.0}, {bus_tone_left, 3100.0}});
    EXPECT_NEAR(run.level_db(bus_main_right, 1000.0), -6.02, level_tolerance_db);
    EXPECT_NEAR(run.level_db(bus_main_right, 3100.0), 0.0, level_tolerance_db);
    for (int32_t v : run.out[bus_main_left])
        ASSERT_EQ(v, 0); // bus 1 and tone bus 10 were silent

    // Without a program the sends reach no output.
    auto again = make_unit(GetParam());
    effect_unit_set_master_gains(*again, 16384, unity);
    effect_unit_set_swap(*again, 1);
    const tone_run with_sends = run_tones(*again, 0,
                                          {{bus_main_left, 1000.0}, {bus_tone_left, 3100.0}, {bus_send_a, 2000.0},
                                           {bus_send_b_left, 500.0}, {bus_send_b_right, 600.0}});
    EXPECT_EQ(with_sends.out[bus_main_left], run.out[bus_main_left]);
    EXPECT_EQ(with_sends.out[bus_main_right], run.out[bus_main_right]);
}

TEST_P(EffectUnitConverted, EightOutputsPassTheirBusesWithoutGainsSwapOrToneBuses)
{
    auto unit = make_unit(GetParam());
    effect_unit_set_master_gains(*unit, 8192, 0);
    effect_unit_set_swap(*unit, 1);
    const tone_run run = run_tones(*unit, 1,
                                   {{bus_main_left, 1000.0}, {bus_direct_2, 1500.0}, {bus_alt_right, 700.0},
                                    {bus_tone_left, 3100.0}, {bus_tone_right, 3100.0}});
    EXPECT_NEAR(run.level_db(bus_main_left, 1000.0), 0.0, level_tolerance_db);
    EXPECT_LT(run.level_db(bus_main_left, 3100.0), -90.0);
    EXPECT_NEAR(run.level_db(bus_direct_2, 1500.0), 0.0, level_tolerance_db);
    EXPECT_NEAR(run.level_db(bus_alt_right, 700.0), 0.0, level_tolerance_db);
    for (int b : {bus_main_right, bus_direct_0, bus_direct_1, bus_direct_3, bus_alt_left})
        for (int32_t v : run.out[b])
            ASSERT_EQ(v, 0) << "bus " << b;
}

TEST_P(EffectUnitConverted, TheClampFollowsTheConversion)
{
    auto unit = make_unit(GetParam());
    effect_unit_set_master_gains(*unit, unity, unity);
    for (int multi : {0, 1}) {
        const auto out = render_blocks(*unit, 600, multi, [](unit_buses& buses, uint32_t, uint32_t) {
            for (int b = 0; b < mix_bus_count; ++b)
                if (b != bus_tone_left && b != bus_tone_right)
                    std::fill(buses.data[b].begin(), buses.data[b].end(), b % 2 ? -60000 : 60000);
        });
        for (int b : {bus_main_left, bus_main_right})
            EXPECT_EQ(out[b].back(), b % 2 ? -32767 : 32767) << "multi " << multi;
        if (multi) {
            for (int b : {bus_direct_0, bus_direct_3, bus_alt_left, bus_alt_right})
                EXPECT_EQ(out[b].back(), b % 2 ? -32767 : 32767) << "bus " << b;
        }
    }
}

// Two units get the same tones on every bus for three passes, except that in
// the middle pass one finds direct output 1 and send B left missing and the
// other finds them present and silent. A missing bus must be converted as that
// silence: the rings hold the same samples, and every bus that is there comes
// out the same, in the middle pass and in the next, whose first samples come
// from the filter history of the middle one. Nothing is written in place of the
// missing bus: the buses beside it keep their own tones.
TEST_P(EffectUnitConverted, AMissingBusIsSilenceAndReceivesNothing)
{
    const int32_t rate = GetParam();
    auto missing = make_unit(rate);
    auto silent = make_unit(rate);
    const uint32_t n = 1500; // more than one pass
    const int gaps[] = {bus_direct_1, bus_send_b_left};
    const auto is_gap = [&](int b) { return std::find(std::begin(gaps), std::end(gaps), b) != std::end(gaps); };
    for (uint32_t pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(testing::Message() << "pass " << pass);
        unit_buses with_gaps(n), with_silence(n);
        for (int b = 0; b < mix_bus_count; ++b) {
            if (pass == 1 && is_gap(b)) {
                with_gaps.ptr[b] = nullptr;
                continue;
            }
            const std::vector<int32_t> x = tone::sine(300.0 + 250.0 * b, rate, 10000.0, uint64_t{pass} * n, n);
            with_gaps.set(b, x);
            with_silence.set(b, x);
        }
        effect_unit_render(*missing, n, with_gaps.ptr, 1);
        effect_unit_render(*silent, n, with_silence.ptr, 1);
        const rate_converter &gapped = missing->converter, &filled = silent->converter;
        EXPECT_EQ(std::memcmp(gapped.in_ring, filled.in_ring, sizeof gapped.in_ring), 0) << "the input rings";
        EXPECT_EQ(std::memcmp(gapped.out_ring, filled.out_ring, sizeof gapped.out_ring), 0) << "the output rings";
        for (int b = 0; b < mix_bus_count; ++b) {
            if (with_gaps.ptr[b]) {
                EXPECT_EQ(with_gaps.data[b], with_silence.data[b]) << "bus " << b;
            }
        }
        // The converted tones come out, delayed.
        EXPECT_GT(*std::max_element(with_gaps.data[bus_direct_2].begin(), with_gaps.data[bus_direct_2].end()), 9000);
        EXPECT_GT(*std::max_element(with_gaps.data[bus_direct_0].begin(), with_gaps.data[bus_direct_0].end()), 9000);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, EffectUnitConverted, ::testing::Values(22050, 24000, 32000, 44100));

// At 24000 Hz the trip through 48 kHz and back is exactly the average of each
// sample and the one before, out[n] = (x[n] + x[n - 1]) / 2 rounded down, with
// silence before the first: the way up puts the midpoint of two samples before
// each sample, and the way down keeps those midpoints.
TEST(EffectUnitRender, RoundTripAt24000AveragesEachSampleWithTheOneBefore)
{
    std::mt19937 rng(24000);
    std::uniform_int_distribution<int32_t> sample(-32767, 32767);
    const uint32_t count = 3000; // 6000 samples at 48 kHz: the rings wrap
    std::array<std::vector<int32_t>, mix_bus_count> in;
    for (auto& x : in) {
        x.resize(count);
        for (int32_t& v : x)
            v = sample(rng);
    }
    for (int multi : {0, 1}) {
        auto unit = make_unit(24000);
        effect_unit_set_master_gains(*unit, unity, unity);
        const auto out = render_blocks(*unit, count, multi, [&](unit_buses& buses, uint32_t first, uint32_t n) {
            for (int b = 0; b < mix_bus_count; ++b)
                if (b != bus_tone_left && b != bus_tone_right)
                    buses.set(b, std::vector<int32_t>(in[b].begin() + first, in[b].begin() + first + n));
        });
        for (int r = 0; r < (multi ? rate_conv_output_rings : 2); ++r) {
            const int b = rate_conv_output_buses[r];
            for (uint32_t i = 0; i < count; ++i)
                ASSERT_EQ(out[b][i], (in[b][i] + (i ? in[b][i - 1] : 0)) >> 1)
                    << "multi " << multi << ", bus " << b << ", sample " << i;
        }
    }
}

TEST(EffectUnitEntryPoints, OneGlobalUnitFromCreateToFree)
{
    ASSERT_EQ(create_effect_unit(44100), 0);
    ASSERT_NE(the_effect_unit(), nullptr);
    EXPECT_EQ(the_effect_unit()->rate, 44100);
    set_master_gains(unity, 16384);
    EXPECT_EQ(the_effect_unit()->output.gain_right, 16384);
    unit_buses buses(45);
    render_effect_unit(45, buses.ptr, 1);
    EXPECT_EQ(the_effect_unit()->multi_output, 1);
    free_effect_unit();
    EXPECT_EQ(the_effect_unit(), nullptr);
    // Without a unit the entry points do nothing.
    buses.data[0][0] = 99999;
    render_effect_unit(45, buses.ptr, 0);
    set_master_gains(1, 1);
    request_effect_clear(1);
    route_effect_unit_regs(48, 0xC0);
    EXPECT_EQ(buses.data[0][0], 99999);
}

} // namespace

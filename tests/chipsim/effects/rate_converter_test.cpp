// The rate converter between the output rate and 48 kHz: sample counts, exact
// fixed-point results, and the pass and stop bands of each rate's filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "chipsim/effects/rate_converter.h"
#include "chipsim/tables/rate_conv_tables.h"
#include "tone_measure.h"

namespace {

// At 22050 Hz a pass of this length becomes up to 2230 samples at 48 kHz, so buffers on that side
// are sized from rate_converter_count48 and not from this limit.
constexpr uint32_t pass_limit = 1024; // output samples per pass, as the effect unit uses

// Init comes before setup, which picks the rate's tables. Each call starts with empty history and
// a zero remainder, so tests don't affect each other.
std::unique_ptr<rate_converter> make_converter(int32_t rate)
{
    auto rc = std::make_unique<rate_converter>();
    rate_converter_init(*rc);
    rate_converter_setup(*rc, rate);
    return rc;
}

// The up path for one bus: output-rate samples in, 48 kHz samples out.
std::vector<int32_t> up_convert(rate_converter& rc, const std::vector<int32_t>& in)
{
    std::vector<int32_t> out;
    for (size_t pos = 0; pos < in.size(); pos += pass_limit) {
        const uint32_t c = static_cast<uint32_t>(std::min<size_t>(pass_limit, in.size() - pos));
        std::vector<int32_t> chunk(in.begin() + static_cast<std::ptrdiff_t>(pos),
                                   in.begin() + static_cast<std::ptrdiff_t>(pos + c));
        // Only one bus is supplied; the null entries count as silence.
        mix_bus src[mix_bus_count] = {};
        src[bus_main_left] = chunk.data();
        // Called once per pass, because it advances the remainder as well as returning the count.
        // The same m must then size the result and drive the up call.
        const uint32_t m = rate_converter_count48(rc, c);
        rate_converter_push_in(rc, c, src);
        // The filler makes a sample that the converter fails to write stand out, where a zero
        // could pass for silence.
        std::vector<int32_t> result(m, 0x5A5A5A5A);
        mix_bus dst[mix_bus_count] = {};
        dst[bus_main_left] = result.data();
        rate_converter_up(rc, m, dst);
        out.insert(out.end(), result.begin(), result.end());
    }
    return out;
}

// The down path for one bus: 48 kHz samples in, out_count output-rate samples out.
std::vector<int32_t> down_convert(rate_converter& rc, const std::vector<int32_t>& in48, uint32_t out_count)
{
    std::vector<int32_t> out;
    size_t used = 0;
    while (out.size() < out_count) {
        const uint32_t c = std::min<uint32_t>(pass_limit, out_count - static_cast<uint32_t>(out.size()));
        // The down path also counts from output-rate samples: c is what the pass must deliver, m
        // is how many 48 kHz samples that uses up.
        const uint32_t m = rate_converter_count48(rc, c);
        std::vector<int32_t> chunk(m, 0);
        // Past the end of in48 the chunk keeps its zeros, so a short input is followed by silence.
        for (uint32_t i = 0; i < m && used + i < in48.size(); ++i)
            chunk[i] = in48[used + i];
        used += m;
        mix_bus src[mix_bus_count] = {};
        src[bus_main_left] = chunk.data();
        rate_converter_push_out(rc, m, src, 0);
        std::vector<int32_t> result(c, 0x5A5A5A5A);
        mix_bus dst[mix_bus_count] = {};
        dst[bus_main_left] = result.data();
        rate_converter_down(rc, c, dst, 0);
        out.insert(out.end(), result.begin(), result.end());
    }
    return out;
}

TEST(RateConverterCount, FortyEightKilohertzSamplesPerCall)
{
    struct count_case {
        int32_t rate;
        uint32_t n;
        uint32_t samples48;
        int32_t remainder;
    };
    // The count is n * modulus / step, and the remainder is what the division leaves. One sample
    // at 22050 Hz gives 320 / 147 = 2, remainder 26. At 48000 Hz, which has no tables, samples
    // count one to one.
    const count_case cases[] = {
        {44100, 147, 160, 0}, {44100, 1, 1, 13}, {22050, 147, 320, 0}, {22050, 1, 2, 26},
        {32000, 2, 3, 0},     {32000, 1, 1, 1},  {24000, 7, 14, 0},    {48000, 45, 45, 0},
    };
    for (const count_case& c : cases) {
        auto rc = make_converter(c.rate);
        EXPECT_EQ(rate_converter_count48(*rc, c.n), c.samples48) << c.rate << " Hz, " << c.n << " samples";
        EXPECT_EQ(rc->count_remainder, c.remainder) << c.rate << " Hz, " << c.n << " samples";
    }
}

TEST(RateConverterCount, RemainderCarriesSoTheTotalIsExact)
{
    // 1024-sample passes at 22050 Hz take 2229 or 2230 samples at 48 kHz, and
    // 147 of them add up to exactly 1024 x 320.
    auto rc = make_converter(22050);
    uint32_t total = 0;
    for (int pass = 0; pass < 147; ++pass) {
        const uint32_t m = rate_converter_count48(*rc, 1024);
        // 1024 * 320 / 147 is 2229 with 17 left over. The 17s add up across passes, so 17 of the
        // 147 passes yield one sample more.
        EXPECT_TRUE(m == 2229 || m == 2230) << m;
        EXPECT_LE(m, 2240u);
        total += m;
    }
    EXPECT_EQ(total, 1024u * 320u);
    EXPECT_EQ(rc->count_remainder, 0);

    // Uneven calls at 44100 Hz still sum to n x 160 / 147.
    auto rc44 = make_converter(44100);
    uint32_t n = 0, m = 0;
    // Equal calls may give different counts: the first 45 samples make 48 and leave 144, the next
    // 45 make 49. The zero-length call must change nothing.
    for (uint32_t c : {45u, 45u, 10u, 1024u, 3u, 0u, 1u, 700u}) {
        m += rate_converter_count48(*rc44, c);
        n += c;
        EXPECT_EQ(m, n * 160u / 147u) << "after " << n;
    }
}

// A plain reading of the filter rule, one ring entry at a time, to hold the
// converter's fast paths against.
struct reference_ring {
    std::vector<int32_t> ring = std::vector<int32_t>(rate_conv_ring_size, 0);
    uint32_t write = 0, read = 0;
    int32_t phase = 0;

    void push(int32_t v)
    {
        ring[write] = v;
        write = (write + 1) % rate_conv_ring_size;
    }
    // Computes one output and then steps the position. Each product is shifted right by 8 and cut
    // to 32 bits before it is added, and the sum is shifted by 7, 15 bits in all. Shifting only
    // once at the end would give different low bits. For example, 1000 * 16384 >> 8 is 64000, and
    // 64000 >> 7 is 500.
    int32_t next(const rate_conv_table& table, int32_t step)
    {
        // Unsigned, because the sum is meant to wrap on loud input and signed overflow would be
        // undefined.
        uint32_t acc = 0;
        for (int32_t j = 0; j < table.taps; ++j) {
            // Tap 0 meets the sample at read and later taps go back in time. Adding the ring size
            // first keeps the unsigned index from going below zero.
            const int64_t x = ring[(read + rate_conv_ring_size - static_cast<uint32_t>(j)) % rate_conv_ring_size];
            acc += static_cast<uint32_t>(static_cast<int32_t>((x * table.coefs[phase * table.taps + j]) >> 8));
        }
        // The whole part of the step moves read and the rest becomes the next phase. Going down to
        // 22050 Hz, step 320 over 147 phases moves read by 2 and leaves phase 26, then moves it by
        // 2 again and leaves 52.
        const int32_t t = phase + step;
        read = (read + static_cast<uint32_t>(t / table.phases)) % rate_conv_ring_size;
        phase = t % table.phases;
        return static_cast<int32_t>(acc) >> 7;
    }
};

// Loud bursts (large enough to wrap the 32-bit sums) between stretches of
// silence long enough for the filters to run empty.
std::vector<int32_t> bursty_signal(std::mt19937& gen, size_t count)
{
    // At 2^30, a product with the largest up coefficient, 31162, exceeds 32 bits even after the
    // shift by 8, so the wrapping itself is put to the test.
    std::uniform_int_distribution<int32_t> value(-(1 << 30), 1 << 30);
    // The longest filter has 29 taps, so many silent stretches outlast it while others end with
    // old samples still inside.
    std::uniform_int_distribution<int> stretch(1, 120);
    std::vector<int32_t> x(count, 0);
    size_t pos = 0;
    bool loud = true;
    while (pos < count) {
        const size_t len = static_cast<size_t>(stretch(gen));
        for (size_t i = pos; i < std::min(count, pos + len); ++i)
            x[i] = loud ? value(gen) : 0;
        pos += len;
        loud = !loud;
    }
    return x;
}

class RateConverterExact : public ::testing::TestWithParam<int32_t> {};

TEST_P(RateConverterExact, UpAndDownFollowTheFilterRuleSampleBySample)
{
    const int32_t rate = GetParam();
    const rate_conv_table_set& set = *rate_conv_tables_for(rate);
    auto rc = make_converter(rate);
    // Seeding with the rate makes each run repeat the same signals.
    std::mt19937 gen(static_cast<uint32_t>(rate));
    std::uniform_int_distribution<uint32_t> long_pass(0, pass_limit), short_pass(0, 40);

    // Up: bus 0 loud throughout, bus 5 in bursts every third pass and silent
    // otherwise, bus 12 missing (silence). Down, in eight-output mode: the output
    // rings likewise, ring 3 silent throughout and ring 7 (bus 12) missing.
    // Short passes alternate with long ones, so that some passes find their
    // filters still filled with older samples and some find them empty.
    const int up_buses[] = {bus_main_left, bus_direct_0, bus_alt_right};
    // The references live across all the passes, so an error in carried phase, history or ring
    // position shows up in a later pass.
    reference_ring up_ref[3], down_ref[rate_conv_output_rings];
    uint64_t produced = 0;
    for (int pass = 0; pass < 30; ++pass) {
        // Either distribution can return 0, so an empty pass must also leave the state intact.
        const uint32_t c = pass % 2 ? short_pass(gen) : long_pass(gen);
        const bool burst = pass % 3 == 0;
        std::vector<int32_t> in0 = bursty_signal(gen, c);
        std::vector<int32_t> in5 = burst ? bursty_signal(gen, c) : std::vector<int32_t>(c, 0);
        for (auto& v : in0)
            v = v ? v : 77;
        mix_bus src[mix_bus_count] = {};
        src[bus_main_left] = in0.data();
        src[bus_direct_0] = in5.data();
        const uint32_t m = rate_converter_count48(*rc, c);
        rate_converter_push_in(*rc, c, src);
        std::vector<std::vector<int32_t>> mid(mix_bus_count, std::vector<int32_t>(m, 0x5A5A5A5A));
        mix_bus dst[mix_bus_count];
        for (int b = 0; b < mix_bus_count; ++b)
            dst[b] = mid[b].data();
        rate_converter_up(*rc, m, dst);

        for (uint32_t i = 0; i < c; ++i) {
            up_ref[0].push(in0[i]);
            up_ref[1].push(in5[i]);
            // A missing bus still moves on in time: zeros enter its history, and its output must
            // be written as zeros over the filler.
            up_ref[2].push(0);
        }
        for (uint32_t i = 0; i < m; ++i)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(mid[up_buses[k]][i], up_ref[k].next(set.up, set.up_step))
                    << "up, bus " << up_buses[k] << ", pass " << pass << ", sample " << i;

        // Give every output ring its own bursty signal at 48 kHz.
        std::vector<std::vector<int32_t>> back(rate_conv_output_rings);
        mix_bus back_src[mix_bus_count] = {};
        for (int r = 0; r < rate_conv_output_rings; ++r) {
            // Rings 0 and 1 get a signal in every pass, ring 3 in none, and the others only in
            // burst passes.
            back[r] = r == 3 || (r > 1 && !burst) ? std::vector<int32_t>(m, 0) : bursty_signal(gen, m);
            // Rings are numbered without gaps, so rate_conv_output_buses translates a ring number
            // into its bus index.
            back_src[rate_conv_output_buses[r]] = r == 7 ? nullptr : back[r].data(); // bus 12 missing
        }
        rate_converter_push_out(*rc, m, back_src, 1);
        std::vector<std::vector<int32_t>> out(mix_bus_count, std::vector<int32_t>(c, 0x5A5A5A5A));
        mix_bus out_buses[mix_bus_count];
        for (int b = 0; b < mix_bus_count; ++b)
            out_buses[b] = out[b].data();
        rate_converter_down(*rc, c, out_buses, 1);
        for (int r = 0; r < rate_conv_output_rings; ++r) {
            // Ring 7 may have data in back, but the converter was given null for it, so the
            // reference gets zeros.
            for (uint32_t i = 0; i < m; ++i)
                down_ref[r].push(r == 7 ? 0 : back[r][i]);
        }
        for (uint32_t i = 0; i < c; ++i)
            for (int r = 0; r < rate_conv_output_rings; ++r)
                ASSERT_EQ(out[rate_conv_output_buses[r]][i], down_ref[r].next(set.down, set.down_step))
                    << "down, ring " << r << ", pass " << pass << ", sample " << i;
        // Buses that do not come back down are left alone.
        for (int b : {2, 3, 4, 9, 10})
            for (uint32_t i = 0; i < c; ++i)
                ASSERT_EQ(out[b][i], 0x5A5A5A5A) << "bus " << b;
        produced += c;
    }
    // Counting output-rate samples is enough for both directions, since at these rates the 48 kHz
    // side takes at least as many.
    EXPECT_GT(produced, rate_conv_ring_size); // the rings have wrapped
}

// Only rates with tables may be listed, because the test dereferences the looked-up set without a
// null check.
INSTANTIATE_TEST_SUITE_P(AllRates, RateConverterExact, ::testing::Values(22050, 24000, 32000, 44100));

TEST(RateConverter, ConstantAt24000IsLinearlyInterpolatedAndComesBack)
{
    auto rc = make_converter(24000);
    const std::vector<int32_t> up = up_convert(*rc, std::vector<int32_t>(64, 1000));
    ASSERT_EQ(up.size(), 128u);
    // The first output weighs the first sample equally with the zero before it: (0 + 1000) / 2.
    EXPECT_EQ(up[0], 500); // halfway from the silence before
    for (size_t i = 1; i < up.size(); ++i)
        ASSERT_EQ(up[i], 1000) << i;
    const std::vector<int32_t> down = down_convert(*rc, up, 64);
    // Going down, the single tap keeps every second sample, so down[0] is up[0] and down[1] is
    // up[2], already 1000.
    EXPECT_EQ(down[0], 500);
    for (size_t i = 1; i < down.size(); ++i)
        ASSERT_EQ(down[i], 1000) << i;
}

TEST(RateConverter, ResetForgetsTheHistoryButKeepsTheRate)
{
    auto rc = make_converter(44100);
    // The output is thrown away; the call only fills the history with a loud tone, which would
    // leak into the zeros below if the reset left it there.
    up_convert(*rc, tone::sine(1000, 44100, 20000, 0, 300));
    rate_converter_reset(*rc);
    EXPECT_EQ(rc->rate, 44100);
    EXPECT_EQ(rc->count_remainder, 0);
    for (int32_t v : up_convert(*rc, std::vector<int32_t>(100, 0)))
        ASSERT_EQ(v, 0);
    // 147 samples make 160 at 44100 Hz whatever remainder the previous 100 left, so this shows
    // that the ratio survived the reset.
    EXPECT_EQ(rate_converter_count48(*rc, 147), 160u);
}

TEST(RateConverter, RatesWithoutTablesPassNothing)
{
    auto rc = make_converter(48000);
    EXPECT_EQ(rc->up_taps, 0);
    EXPECT_EQ(rc->down_taps, 0);
    std::vector<int32_t> out(8, 7);
    mix_bus dst[mix_bus_count] = {};
    dst[bus_main_left] = out.data();
    // Even a null bus array is allowed here, as without tables there is nothing to store.
    rate_converter_push_in(*rc, 8, nullptr);
    rate_converter_up(*rc, 8, dst);
    rate_converter_down(*rc, 8, dst, 0);
    // The buffer keeps its 7s, so neither direction writes to a bus when the rate has no tables.
    EXPECT_EQ(out, std::vector<int32_t>(8, 7));
}

// ---- pass and stop bands, measured with sine tones ----

constexpr double test_amplitude = 16384.0;
// Must stay a power of two, because worst_spur_db runs a radix-2 transform over the window.
constexpr uint32_t measure_count = 8192; // samples analysed, after the filters have filled
// Covers the longest start-up: 16 taps at 22050 Hz span about 35 samples at 48 kHz.
constexpr uint32_t settle = 64;

// Pass and reject levels are measured against test_amplitude, spurs against the tone itself. An
// empty reject_hz skips that loop.
struct band_case {
    int32_t rate;
    std::vector<double> pass_hz;    // tones that must keep their level
    double pass_tolerance_db;
    double spur_limit_db;           // images and aliases of those tones
    std::vector<double> reject_hz;  // 48 kHz tones above the output band (down only)
    double reject_limit_db;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its rate instead
// of dumping its bytes.
void PrintTo(const band_case& c, std::ostream* os) { *os << c.rate << " Hz"; }

// The output band folds any frequency back into 0 .. rate/2.
double folded(double f, double rate)
{
    // At 22050 Hz, 13500 folds to 22050 - 13500 = 8550, and 23500 first wraps to 1450 and stays
    // there.
    const double m = std::fmod(f, rate);
    return std::min(m, rate - m);
}

class UpConverterBands : public ::testing::TestWithParam<band_case> {};

TEST_P(UpConverterBands, TonesKeepTheirLevelAndImagesStayDown)
{
    const band_case& c = GetParam();
    for (double f : c.pass_hz) {
        auto rc = make_converter(c.rate);
        // Converts the wanted 48 kHz length back to input samples, with a little spare for the
        // rounding down. At 44100 Hz that is 7644 + 2, which gives 8322 samples, above the 8256
        // needed.
        const uint32_t in_count = (measure_count + 2 * settle) * static_cast<uint32_t>(c.rate) / 48000 + 2;
        std::vector<int32_t> out = up_convert(*rc, tone::sine(f, c.rate, test_amplitude, 0, in_count));
        ASSERT_GE(out.size(), measure_count + settle);
        // Skips the start-up, where the filters still mix in the silence before the tone, and
        // keeps exactly measure_count samples.
        const std::vector<int32_t> window(out.begin() + settle, out.begin() + settle + measure_count);
        const double level = tone::db(tone::amplitude_at(window, f, 48000) / test_amplitude);
        EXPECT_NEAR(level, 0.0, c.pass_tolerance_db) << f << " Hz";
        EXPECT_LT(tone::worst_spur_db(window, f, 48000), c.spur_limit_db) << f << " Hz";
    }
}

// The 24000 Hz case has only low tones because linear interpolation dulls the treble: 1000 Hz
// loses about 0.04 dB, but 6000 Hz would lose about 1.4.
INSTANTIATE_TEST_SUITE_P(
    Rates, UpConverterBands,
    ::testing::Values(band_case{44100, {100, 1000, 5000, 10000, 15000, 17600}, 0.3, -65, {}, 0},
                      band_case{22050, {100, 1000, 4000, 7000, 8800}, 0.3, -65, {}, 0},
                      band_case{32000, {100, 1000, 6000, 10000, 12000}, 0.7, -55, {}, 0},
                      band_case{24000, {200, 1000}, 0.2, -45, {}, 0}));

class DownConverterBands : public ::testing::TestWithParam<band_case> {};

TEST_P(DownConverterBands, TonesKeepTheirLevelAndTonesAboveTheBandVanish)
{
    const band_case& c = GetParam();
    const double rate = c.rate;
    const uint32_t out_count = measure_count + settle;
    // The extra 4 samples cover the rounding down, so the tone lasts to the end of the window and
    // isn't cut off by zero padding.
    const uint32_t in_count = out_count * 48000 / static_cast<uint32_t>(c.rate) + 4;
    for (double f : c.pass_hz) {
        auto rc = make_converter(c.rate);
        std::vector<int32_t> out = down_convert(*rc, tone::sine(f, 48000, test_amplitude, 0, in_count), out_count);
        const std::vector<int32_t> window(out.begin() + settle, out.end());
        const double level = tone::db(tone::amplitude_at(window, f, rate) / test_amplitude);
        EXPECT_NEAR(level, 0.0, c.pass_tolerance_db) << f << " Hz";
        EXPECT_LT(tone::worst_spur_db(window, f, rate), c.spur_limit_db) << f << " Hz";
    }
    for (double f : c.reject_hz) {
        // A fresh converter for each tone keeps the previous tone's tail out of the measurement.
        auto rc = make_converter(c.rate);
        std::vector<int32_t> out = down_convert(*rc, tone::sine(f, 48000, test_amplitude, 0, in_count), out_count);
        const std::vector<int32_t> window(out.begin() + settle, out.end());
        const double alias = folded(f, rate);
        // A tone above the band can only show up at its folded frequency, so what remains of it is
        // measured there, relative to its level at the input.
        const double level = tone::db(tone::amplitude_at(window, alias, rate) / test_amplitude);
        EXPECT_LT(level, c.reject_limit_db) << f << " Hz, folded to " << alias << " Hz";
    }
}

// The 24000 Hz path has one tap and so does no filtering: levels hold within 0.01 dB, and no tones
// are listed for rejection.
INSTANTIATE_TEST_SUITE_P(
    Rates, DownConverterBands,
    ::testing::Values(band_case{44100, {100, 1000, 8000, 15000, 17200}, 0.3, -60, {}, 0},
                      band_case{22050, {100, 1000, 5000, 8100}, 0.6, -57, {13500, 16000, 20000, 23500}, -57},
                      band_case{32000, {100, 1000, 8000, 12000}, 0.7, -55, {19300, 21000, 23500}, -55},
                      band_case{24000, {1000, 6000}, 0.01, -80, {}, 0}));

} // namespace

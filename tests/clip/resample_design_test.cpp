/*
 * Checks the resampler from its design down to the rounding of a single sample. Configure reduces
 * the two rates to a ratio up/down, picks the cutoff and decides whether coefficients are kept in
 * a table or computed; Read then delivers the output. CSincKernel is tested on its own for the
 * rows of coefficients a phase needs, and SincDot for summing such rows with samples. RoundSample
 * turns a sum into 16 bits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "clip/resample_streams.h"
#include "tvk/clip/sinc_dot.h"
#include "tvk/clip/sinc_kernel.h"
#include "tvk/clip/sinc_resampler.h"

namespace {

// The rates and frame count going in, and the design expected from them. The table size is 0 when
// no table is kept.
struct DesignCase {
    int32_t from, to;
    int32_t frames, outFrames;
    uint32_t up, down;
    double cutoff;
    bool table;
    uint32_t tableSize;
};

TEST(ResampleDesign, ReducedRatesCutoffTableAndLength)
{
    // 48000 to 44100 has the common divisor 300, giving 147/160. The cutoff is half the lower rate
    // relative to the source rate, so it stays 0.5 when the rate rises. A table holds up * taps /
    // 2 values, here 147 * 128 = 18816; with up = 22051 the limits of 640 and 81920 rule it out.
    // Lengths round up: 10 * 44100 / 8000 = 55.125 gives 56.
    const DesignCase cases[] = {
        {44100, 22050, 44101, 22051, 1, 2, 0.25, true, 128},
        {48000, 44100, 48000, 44100, 147, 160, 0.5 * 44100 / 48000, true, 147 * 128},
        {32000, 22050, 32000, 22050, 441, 640, 0.5 * 22050 / 32000, true, 56448},
        {44100, 32000, 441, 320, 320, 441, 0.5 * 32000 / 44100, true, 40960},
        {8000, 44100, 10, 56, 441, 80, 0.5, true, 441 * 128},
        {44100, 44100, 100, 100, 1, 1, 0.5, true, 128},
        {44100, 22051, 44100, 22051, 22051, 44100, 0.5 * 22051 / 44100, false, 0},
        {22050, 44101, 3, 7, 44101, 22050, 0.5, false, 0},
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.from) + "->" + std::to_string(c.to);
        MemoryStream source(std::vector<int16_t>(size_t(c.frames)), 1, c.from);
        CSincResampler r(&source);
        ASSERT_EQ(r.Configure(c.to, 256, 640, 81920), 0) << name;
        EXPECT_EQ(r.GetUp(), c.up) << name;
        EXPECT_EQ(r.GetDown(), c.down) << name;
        EXPECT_DOUBLE_EQ(r.GetCutoff(), c.cutoff) << name;
        EXPECT_EQ(r.UsesTable(), c.table) << name;
        EXPECT_EQ(r.GetTableSize(), c.tableSize) << name;
        // Configure rewrites the public stream fields to describe the output, so they are valid
        // before the first Read. The output is mono, with 2 bytes per frame.
        EXPECT_EQ(r.m_nFrames, c.outFrames) << name;
        EXPECT_EQ(r.m_nDataBytes, 2 * c.outFrames) << name;
        EXPECT_EQ(r.m_nSampleRate, c.to) << name;
        EXPECT_EQ(r.GetTaps(), 256);
        // The buffer is ten samples longer than the output, so Read has to stop by its own count
        // and not because the buffer is full.
        std::vector<int16_t> out(size_t(c.outFrames) + 10);
        EXPECT_EQ(r.Read(out.data(), int32_t(out.size())), c.outFrames) << name;
        EXPECT_EQ(r.Read(out.data(), 5), 0) << name;
    }
}

TEST(ResampleDesign, TableLimitsAreInclusive)
{
    // 44100 -> 32000 has L = 320 and a table of 40960 values.
    struct Limits { uint32_t rate, size; bool table; };
    // The first case meets both limits exactly and keeps the table; lowering either one by 1 loses
    // it.
    const Limits cases[] = {{320, 40960, true}, {319, 40960, false}, {320, 40959, false}, {1000, 100000, true}};
    for (const auto& c : cases) {
        MemoryStream source(std::vector<int16_t>(100), 1, 44100);
        CSincResampler r(&source);
        ASSERT_EQ(r.Configure(32000, 256, c.rate, c.size), 0);
        EXPECT_EQ(r.UsesTable(), c.table) << c.rate << " " << c.size;
    }
}

TEST(ResampleDesign, ConfigureRefusesBadValues)
{
    struct Bad { int32_t sourceRate; int channels; int32_t rate; int32_t taps; };
    // The rows cover output rates outside 1 to 1000000, tap counts below 2 or above the maximum, a
    // stereo source, and source rates that are not positive.
    const Bad cases[] = {
        {44100, 1, 0, 256}, {44100, 1, 1000001, 256}, {44100, 1, -5, 256}, {44100, 1, 22050, 1},
        {44100, 1, 22050, 0}, {44100, 1, 22050, -2}, {44100, 2, 22050, 256}, {0, 1, 22050, 256},
        {-8000, 1, 22050, 256}, {44100, 1, 22050, CSincResampler::kMaxTaps + 2},
    };
    for (const auto& c : cases) {
        MemoryStream source(std::vector<int16_t>(size_t(100 * c.channels)), c.channels, c.sourceRate);
        CSincResampler r(&source);
        EXPECT_EQ(r.Configure(c.rate, c.taps, 640, 81920), -1) << c.rate << " " << c.taps;
        int16_t out[4];
        // After a refused Configure, Read reports -1, which differs from the 0 it gives at the end
        // of the output.
        EXPECT_EQ(r.Read(out, 4), -1);
    }
    MemoryStream source(std::vector<int16_t>(100), 1, 44100);
    CSincResampler r(&source);
    EXPECT_EQ(r.Configure(22050, 7, 640, 81920), 0);  // odd taps round down
    EXPECT_EQ(r.GetTaps(), 6);
    // These values are good in themselves; what is refused is a second Configure on one object.
    EXPECT_EQ(r.Configure(22050, 256, 640, 81920), -1);  // once only
    // Construction without a source is allowed, so a caller has to look at IsUsable or at the
    // result of Configure.
    CSincResampler orphan(nullptr);
    EXPECT_FALSE(orphan.IsUsable());
    EXPECT_EQ(orphan.Configure(22050, 256, 640, 81920), -1);
}

TEST(ResampleDesign, OutputThatCannotFitTheHeaderIsRefused)
{
    MemoryStream source(std::vector<int16_t>(10), 1, 1);
    // Raising the rate from 1 to 1000000 turns 40000000 frames into 4 * 10^13, far beyond a 32-bit
    // count. Only the announced count matters here, so ten real samples are enough.
    source.m_nFrames = 40000000;  // announced, never read
    CSincResampler r(&source);
    EXPECT_EQ(r.Configure(1000000, 16, 640, 81920), -1);
}

TEST(ResampleDesign, CoefficientsFollowTheBlackmanSinc)
{
    MemoryStream source(std::vector<int16_t>(10), 1, 44100);
    CSincResampler r(&source);
    ASSERT_EQ(r.Configure(22050, 256, 640, 81920), 0);
    // The centre coefficient is twice the cutoff: 2 * 0.25.
    EXPECT_EQ(r.Coefficient(0), 0.5);
    // Half band: zero at every even offset, symmetric, and the table holds
    // single-precision values.
    for (int k = 2; k <= 128; k += 2)
        EXPECT_NEAR(r.Coefficient(k), 0.0, 1e-9) << k;
    for (int k = 1; k <= 128; ++k)
        EXPECT_EQ(r.Coefficient(k), r.Coefficient(-k));
    // A value that survives the trip through float unchanged was stored in single precision.
    EXPECT_EQ(r.Coefficient(1), double(float(r.Coefficient(1))));
    const double pi = 3.14159265358979323846;
    // The window position runs from 0 to 1 over the 256 taps with its middle at 0.5, so offset 1
    // lies at 1/256 + 0.5. The sinc argument for that offset is 2 * pi * 0.25 * 1 = pi / 2.
    const double u = 1.0 / 256 + 0.5;
    const double w = 0.42 - 0.5 * std::cos(2 * pi * u) + 0.08 * std::cos(4 * pi * u);
    EXPECT_NEAR(r.Coefficient(1), 0.5 * std::sin(pi / 2) / (pi / 2) * w, 1e-7);
    EXPECT_NEAR(r.Coefficient(128), 0.0, 1e-9);  // the window closes at N/2

    // A table of many phases holds the formula's values to single precision.
    MemoryStream other(std::vector<int16_t>(10), 1, 48000);
    CSincResampler wide(&other);
    ASSERT_EQ(wide.Configure(44100, 256, 640, 81920), 0);
    ASSERT_TRUE(wide.UsesTable());
    CSincKernel formula;
    // With both table limits at 0 the kernel keeps no rows, so it serves as the double-precision
    // reference.
    ASSERT_TRUE(formula.Design(256, 147, 160, 0.5 * 44100 / 48000, 0, 0));
    // Offsets count in steps of 1/147 of an input sample, so 128 samples to either side make 147 *
    // 128 steps.
    for (int64_t k = -147 * 128; k <= 147 * 128; ++k) {
        const double want = formula.FormulaCoefficient(k);
        // The relative part allows for rounding to float, about 6e-8 of the value. The absolute
        // part covers coefficients near zero, where a relative bound would shrink to nothing.
        ASSERT_NEAR(wide.Coefficient(k), want, 1e-9 + std::fabs(want) * 6e-8) << k;
    }
}

// The rows of each phase carry the defined coefficients: kept table rows to
// single precision, formula rows (by angle addition, or from the phase
// interpolant for many phases) to within a few 1e-10, far below what a
// 16-bit output can show.
TEST(ResampleDesign, RowsMatchTheDefinitionInEveryPhase)
{
    constexpr double kFormulaRowError = 5e-10;
    struct RowCase { uint32_t up, down; double cutoff; uint32_t tableRate; int taps; bool interpolated; };
    // A tableRate of 0 forces the formula path, so 147/160 is tested both ways. Few phases are
    // computed directly, while the cases with 1001 or more are expected to interpolate.
    const RowCase cases[] = {
        {147, 160, 0.5 * 147 / 160, 640, 256, false}, {147, 160, 0.5 * 147 / 160, 0, 256, false},
        {22051, 44100, 0.5 * 22051 / 44100, 0, 256, true}, {44101, 22050, 0.5, 0, 256, true},
        {1001, 1000, 0.5, 0, 30, true}, {3, 1, 0.5, 0, 6, false}, {5, 7, 0.5 * 5 / 7, 640, 20, false},
    };
    for (const auto& c : cases) {
        CSincKernel kernel;
        ASSERT_TRUE(kernel.Design(c.taps, c.up, c.down, c.cutoff, c.tableRate, 81920));
        ASSERT_EQ(kernel.RowStride() % CSincKernel::kRowAlign, 0);
        EXPECT_EQ(kernel.KeepsRows(), c.tableRate != 0) << c.up;
        EXPECT_EQ(kernel.Interpolates(), c.interpolated) << c.up;
        // Takes both ends and two phases in between. With up = 3 some of them coincide, which only
        // repeats a check.
        const uint32_t phases[] = {0, 1, c.up / 3, c.up / 2, c.up - 1};
        // Sized by the stride, not by the taps, because a row includes its padding.
        std::vector<double> row(size_t(kernel.RowStride()));
        for (uint32_t phase : phases) {
            const float* kept = nullptr;
            if (kernel.KeepsRows())
                kept = kernel.Row(phase);
            else
                kernel.FormulaRow(phase, row.data());
            for (int j = 0; j < kernel.RowStride(); ++j) {
                const std::string where = std::to_string(c.up) + " phase " + std::to_string(phase) + " tap " +
                                          std::to_string(j);
                const double value = kept ? double(kept[j]) : row[size_t(j)];
                // Entries from taps up to the stride must be exactly zero: a sum over the full
                // padded row then equals the sum over the taps.
                if (j >= c.taps) {
                    EXPECT_EQ(value, 0.0) << where;
                    continue;
                }
                // Tap j lies m input samples from the centre, from -taps/2 + 1 to taps/2. With 256
                // taps, j = 127 is m = 0. At up = 147 and phase 1, that tap needs coefficient -1
                // and the next one 147 - 1 = 146.
                const int64_t m = j - c.taps / 2 + 1;
                const double want = kernel.FormulaCoefficient(int64_t(c.up) * m - phase);
                if (kept) {
                    EXPECT_NEAR(value, want, 1e-7 + std::fabs(want) * 1.2e-7) << where;
                    continue;
                }
                EXPECT_NEAR(value, want, kFormulaRowError) << where;
            }
        }
        if (kernel.KeepsRows()) {
            // A float cannot hold a centre value such as 147/160 exactly. CenterCorrection carries
            // the difference, and the two must add up to the double value without error.
            EXPECT_EQ(double(kernel.Row(0)[c.taps / 2 - 1]) + kernel.CenterCorrection(), 2.0 * c.cutoff);
        } else {
            kernel.FormulaRow(0, row.data());
            // Formula rows are doubles, so their centre is exact with no correction.
            EXPECT_EQ(row[size_t(c.taps / 2 - 1)], 2.0 * c.cutoff);
        }
    }
}

TEST(ResampleDesign, VectorSumEqualsPlainSumBitForBit)
{
    const auto noise = Noise(1024, 7);
    std::vector<double> samples(1024), wide(512);
    std::vector<float> single(512);
    for (size_t i = 0; i < 512; ++i) {
        wide[i] = std::sin(double(i) * 0.37) / (1.0 + double(i));
        single[i] = float(wide[i]);
    }
    for (size_t i = 0; i < 1024; ++i)
        samples[i] = noise[i];
    // Both coefficient widths; the pair gives what the two single sums give.
    auto check = [&](const auto* coefficients, const char* kind) {
        for (int count : {16, 32, 256, 512}) {
            const double fast = SincDot(coefficients, samples.data(), count);
            // Compared for exact equality. Floating-point addition depends on its order, so a
            // change to how one version groups its terms must be made in the other as well.
            EXPECT_EQ(fast, SincDotPlain(coefficients, samples.data(), count)) << kind << count;
            double sequential = 0.0;
            for (int j = 0; j < count; ++j)
                sequential += double(coefficients[j]) * samples[size_t(j)];
            // Adding strictly left to right rounds differently, so this sum is held to a tolerance
            // that grows with the count.
            EXPECT_NEAR(fast, sequential, 1e-9 * 32768.0 * count) << kind << count;
            double pair[2];
            // The two sums use different coefficients and samples, so mixing them up would show.
            // The offset of 3 gives a start off the usual vector alignment, and the longest first
            // sum ends exactly at sample 1024.
            SincDotPair(coefficients, samples.data() + 512, coefficients + 512 - count, samples.data() + 3, count,
                        pair);
            EXPECT_EQ(pair[0], SincDotPlain(coefficients, samples.data() + 512, count)) << kind << count;
            EXPECT_EQ(pair[1], SincDotPlain(coefficients + 512 - count, samples.data() + 3, count)) << kind << count;
        }
    };
    check(single.data(), "single ");
    check(wide.data(), "double ");
}

TEST(ResampleDesign, RoundingIsHalfAwayFromZeroAndSymmetricClipping)
{
    struct RoundCase { double sum; int16_t want; };
    // Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. Results are limited
    // to -32767 through 32767, so a sum of -32768 gives -32767.
    const RoundCase cases[] = {
        {0.0, 0}, {0.49, 0}, {0.5, 1}, {-0.49, 0}, {-0.5, -1}, {-2.3, -2}, {2.3, 2}, {-2.5, -3}, {2.5, 3},
        {-100.0, -100}, {32766.6, 32767}, {32767.4, 32767}, {1e6, 32767}, {-32766.6, -32767}, {-32768.0, -32767},
        {-1e6, -32767},
        // Just below one half: adding 0.5 would round up to 1 in double precision.
        {std::nextafter(0.5, 0.0), 0}, {-std::nextafter(0.5, 0.0), 0},
        {std::nextafter(1.5, 0.0), 1}, {std::nextafter(-2.5, 0.0), -2}, {std::nextafter(32766.5, 0.0), 32766},
    };
    // Hexadecimal output tells 0.5 from its nearest neighbour, which ordinary decimal printing
    // would show as the same number.
    for (const auto& c : cases)
        EXPECT_EQ(CSincResampler::RoundSample(c.sum), c.want) << std::hexfloat << c.sum;
}

}  // namespace

// Key scaling measured on rendered output: the level falls for high keys by the
// tone's key-scale code, and with key-scale rate the envelopes of high keys run
// faster. Both take the key from the block after the octave offset and from the
// F-number, or from an operator's own fixed pitch.
#include "fm_test_support.h"

using namespace fmtest;

namespace {

struct key {
    uint32_t block, fnum;
    int octave_code = 1;
    int fixed = 0, fixed_block = 0, fixed_fnum = 0;
};

tone_spec keyed_square(op_spec carrier, const key& k)
{
    carrier.fixed = k.fixed;
    carrier.fixed_block = k.fixed_block;
    carrier.fixed_fnum = k.fixed_fnum;
    tone_spec t = square_tone(carrier);
    t.octave_code = k.octave_code;
    return t;
}

double steady_rms(int ksl, const key& k)
{
    fm_bench b;
    b.unity_mix();
    op_spec op;
    op.ksl = ksl;
    b.play(0, keyed_square(op, k), k.block, k.fnum);
    return rms(slice(b.render(5000)[bus_main_left], 200, 4800));
}

} // namespace

TEST(FmKeyScaling, KeyScaleLevelAttenuatesHighKeysByTheToneCode)
{
    struct ksl_case {
        const char* what;
        int ksl;
        key k;
        double attenuation_db;
    } const cases[] = {
        {"code 0 never attenuates", 0, {7, 1023}, 0},
        {"code 1 at the top", 1, {7, 1023}, 21.0},
        {"code 2 at the top", 2, {7, 1023}, 10.5},
        {"code 3 at the top", 3, {7, 1023}, 42.0},
        {"code 1 uses 43 units for F-number group 3", 1, {7, 192}, 35 * 0.375},
        {"code 2 uses 45 units for F-number group 3", 2, {7, 192}, 37 * 0.1875},
        {"code 3, block 4, group 10", 3, {4, 640}, 27 * 0.75},
        {"code 3 at a low key", 3, {1, 512}, 0},
        {"the octave offset counts", 3, {3, 640, 0}, 27 * 0.75},
        {"a fixed pitch uses its own key", 3, {1, 64, 1, 1, 4, 640}, 27 * 0.75},
        {"a fixed low pitch is not attenuated", 3, {7, 1023, 1, 1, 1, 512}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double plain = steady_rms(0, c.k);
        ASSERT_GT(plain, 10000.0);
        // Truncations weigh more at low levels; one unit of the finest row is 0.19 dB.
        EXPECT_NEAR(db(steady_rms(c.ksl, c.k) / plain), -c.attenuation_db,
                    0.03 + 0.002 * c.attenuation_db);
    }
}

TEST(FmKeyScaling, KeyScaleRateSpeedsUpTheReleaseOfHighKeys)
{
    // Rate index 2r + s: s is the key code (block x 2 + F-number bit 9) with
    // key-scale rate, else the key code shifted right 2.
    struct ksr_case {
        int ksr;
        key k;
        int rr;
        int index;
    } const cases[] = {
        {0, {7, 512}, 8, 19},
        {1, {7, 512}, 8, 31},
        {1, {2, 100}, 8, 20},
        {0, {2, 100}, 8, 17},
        {1, {4, 600}, 10, 29},
        {1, {5, 300, 3}, 10, 26}, // block 5 - 2 octaves: key code 6
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ksr " << c.ksr << " block " << c.k.block << " fnum "
                                        << c.k.fnum << " release rate " << c.rr);
        fm_bench b;
        b.unity_mix();
        op_spec op;
        op.ksr = c.ksr;
        op.rr = c.rr;
        b.play(0, keyed_square(op, c.k), c.k.block, c.k.fnum);
        b.render(64);
        b.key(0, false);
        const double fall = fall_seconds(c.index, 48000);
        const size_t span = static_cast<size_t>(fall * 24 / 96 * 48000);
        const auto m = magnitude(b.render(static_cast<uint32_t>(span + 200))[bus_main_left]);
        EXPECT_NEAR(slope_db_per_s(m, 64, 64 + span, 48000), -96 / fall, 96 / fall * 0.01);
    }
}

TEST(FmKeyScaling, KeyScaledAttackStopsAtTheFastestRate)
{
    // Attack rate 26 at block 7, F-number 512 (key code 15): index 55 without
    // key-scale rate (0.2 ms / 0.9658 to full scale: ten attack samples after the
    // start sample), 52 + 15 limited to 63 with it (full scale in one sample).
    for (int ksr : {0, 1}) {
        fm_bench b;
        b.unity_mix();
        op_spec op;
        op.ar = 26;
        op.ksr = ksr;
        b.play(0, square_tone(op), 7, 512);
        const auto m = magnitude(b.render(64)[bus_main_left]);
        // Within 1 % of the peak: the two halves of the square differ by a unit or two.
        const double full = peak(m) * 0.99;
        size_t reached = 0;
        while (m[reached] < full) {
            ++reached;
        }
        EXPECT_EQ(reached, ksr ? 1u : 10u) << ksr;
    }
}

// Vibrato and tremolo: depth and speed measured on rendered output.
#include "fm_test_support.h"

using namespace fmtest;

namespace {

tone_spec lfo_tone(const op_spec& carrier, int lfo_rate)
{
    tone_spec t;
    t.algorithm = 1;
    t.lfo_rate = lfo_rate;
    t.ops[0] = carrier;
    t.ops[1] = silent_op();
    return t;
}

// Frequency of every period (rising zero crossing to the next), with its time.
struct period_trace {
    std::vector<double> t, hz;
};

period_trace periods(const std::vector<int32_t>& x, double rate)
{
    period_trace p;
    double last = -1;
    for (size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double at = static_cast<double>(i - 1) + -x[i - 1] / double(x[i] - x[i - 1]);
            if (last >= 0) {
                p.t.push_back((at + last) / 2 / rate);
                p.hz.push_back(rate / (at - last));
            }
            last = at;
        }
    }
    return p;
}

double cents(double hz, double ref) { return 1200 * std::log2(hz / ref); }

// LFO cycles per second from the times a trace rises through its middle value.
double cycle_rate(const std::vector<double>& t, const std::vector<double>& v)
{
    const double hi = *std::max_element(v.begin(), v.end());
    const double lo = *std::min_element(v.begin(), v.end());
    const double mid = (hi + lo) / 2, band = (hi - lo) / 4;
    std::vector<double> rises;
    bool low = false;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] < mid - band) {
            low = true;
        } else if (low && v[i] >= mid) {
            rises.push_back(t[i]);
            low = false;
        }
    }
    if (rises.size() < 2) {
        return 0;
    }
    return (rises.size() - 1) / (rises.back() - rises.front());
}

} // namespace

TEST(FmLfo, VibratoDepthFollowsTheMixDepthAndTheOperatorFactor)
{
    struct vibrato_case {
        uint8_t mix_reg15;
        int vib_en, vib_depth;
        int row; // 0: no vibrato
    } const cases[] = {
        {0x05, 1, 2, 8},   // depth 4 x factor 4, limited to 8
        {0x45, 1, 2, 20},  // wide: 5 x 4
        {0x47, 1, 3, 31},  // wide: 7 x 8, limited to 31
        {0x02, 1, 1, 4},   // 2 x 2
        {0x47, 0, 3, 0},   // the operator does not take vibrato
        {0x00, 1, 3, 0},   // no mix depth
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.mix_reg15) << std::dec << " "
                                        << c.vib_en << " " << c.vib_depth);
        fm_bench b;
        b.unity_mix();
        b.mix(0, 15, c.mix_reg15);
        op_spec op;
        op.vib_en = c.vib_en;
        op.vib_depth = c.vib_depth;
        b.play(0, lfo_tone(op, 0));
        const auto p = periods(b.render(60000)[bus_main_left], 48000);
        const double hi = *std::max_element(p.hz.begin() + 2, p.hz.end());
        const double lo = *std::min_element(p.hz.begin() + 2, p.hz.end());
        EXPECT_NEAR(cents(hi, 750), 3.35 * c.row, 0.03 * 3.35 * c.row + 0.3);
        EXPECT_NEAR(cents(lo, 750), -3.35 * c.row, 0.03 * 3.35 * c.row + 0.3);
    }
}

TEST(FmLfo, LfoRatesAtEveryOutputRate)
{
    const double lfo_hz[4] = {1.9, 4.2, 6.1, 7.2};
    for (uint32_t rate : {48000u, 44100u, 32000u, 24000u, 22050u}) {
        for (int lfo = 0; lfo < 4; ++lfo) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, LFO rate " << lfo);
            fm_bench b(rate);
            b.unity_mix();
            b.mix(0, 15, 0x47);
            op_spec op;
            op.vib_en = 1;
            op.vib_depth = 3;
            b.play(0, lfo_tone(op, lfo), 5, 512);
            const auto p = periods(b.render(2 * rate)[bus_main_left], rate);
            EXPECT_NEAR(cycle_rate(p.t, p.hz), lfo_hz[lfo], lfo_hz[lfo] * 0.02);
        }
    }
}

TEST(FmLfo, TremoloDepthFollowsTheMixDepthAndTheOperatorDepth)
{
    struct tremolo_case {
        uint8_t mix_reg14; // bits 6-4: tremolo 0, 1, 2, 2, 3, 3, 4, 4
        int am_en, am_depth;
        double depth_db;
    } const cases[] = {
        {0x00, 1, 3, 1.3},   // mix depth 0 still selects row 1
        {0x10, 1, 1, 2.8},   // 1 + 1
        {0x30, 1, 1, 5.8},   // 2 + 1
        {0x70, 1, 0, 11.8},  // 4
        {0x50, 1, 3, 11.8},  // 3 + 3, limited to 4
        {0x70, 0, 3, 0.0},   // the operator does not take tremolo
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.mix_reg14) << std::dec << " "
                                        << c.am_en << " " << c.am_depth);
        fm_bench b;
        b.unity_mix();
        b.mix(0, 14, c.mix_reg14);
        op_spec op;
        op.wave = 6; // square: the magnitude is the gain
        op.am_en = c.am_en;
        op.am_depth = c.am_depth;
        b.play(0, lfo_tone(op, 3));
        const auto x = b.render(20000)[bus_main_left];
        double hi = 0, lo = 1e9;
        for (size_t i = 100; i < x.size(); ++i) {
            if (x[i] > 0) {
                hi = std::max(hi, double(x[i]));
                lo = std::min(lo, double(x[i]));
            }
        }
        EXPECT_NEAR(db(hi / lo), c.depth_db, 0.03 * c.depth_db + 0.02);
        // The top of the swing is the plain level (chunk starts land within a few
        // LFO steps of the top).
        EXPECT_NEAR(db(hi / 23194), 0.0, 0.07);
    }
}

TEST(FmLfo, PhaseAdvancesByEveryChunkLength)
{
    fm_bench b;
    b.play(0, lfo_tone(op_spec{}, 2));
    fm_voice& v = b.voice(0);
    std::vector<int32_t> bus(mix_bus_samples * mix_bus_count);
    mix_bus buses[mix_bus_count];
    for (int i = 0; i < mix_bus_count; ++i) {
        buses[i] = bus.data() + i * mix_bus_samples;
    }
    const uint32_t step = static_cast<uint32_t>(fm_lfo_step_table[1][2]);
    // 70 samples in one call: chunks of 32, 32 and 6.
    EXPECT_EQ(render_fm_engine(70, buses), 70u);
    EXPECT_EQ(v.lfo_phase, 70 * step);
    EXPECT_EQ(render_fm_engine(0, buses), 0u);
    EXPECT_EQ(v.lfo_phase, 70 * step);
}

// Where a voice's signal goes: pan, the main pair, the direct outputs, the two
// sends, the output modes, the output shift and the master level.
#include "fm_test_support.h"

#include "chipsim/tables/mix_tables.h"

using namespace fmtest;

namespace {

// Operator 2 is silenced so that algorithm 1 leaves one pure sine, which is what a
// single-frequency measurement needs. A pan of 16 is the centre, position 0.
tone_spec sine_tone(int pan = 16)
{
    tone_spec t;
    t.algorithm = 1;
    t.pan = pan;
    t.ops[1] = silent_op();
    return t;
}

// Amplitude of the 750 Hz tone on each bus 0-8 after the voice settles.
std::array<double, 9> bus_levels(fm_bench& b)
{
    // The first 2048 samples are thrown away so the attack does not colour the result. The 4800
    // kept hold exactly 75 periods of 64 samples, so no partial period disturbs the amplitude.
    // This holds only for a 750 Hz tone on a 48000 Hz bench.
    const capture c = b.render(4800 + 2048);
    std::array<double, 9> a{};
    for (int i = 0; i < 9; ++i) {
        a[i] = tone_amplitude(slice(c[i], 2048, 4800), 750, 48000);
    }
    return a;
}

// Unpanned full-scale level of a sine voice: the sine peak, less truncations.
constexpr double full_level = 32766.845;

// 0 dB is an unpanned voice at full level. A silent bus has no finite value here, so silence has
// to be tested on the raw amplitude.
double gain_db(double level) { return db(level / full_level); }

} // namespace

// Each pan counts as its distance from 16 and the distances add up: a voice pan of 24 gives +8,
// while voice and group pans of 0 give -32, which is clamped. Left and right read the law from
// opposite ends, entries 24 and 7 for +8, so -8 is not an exact mirror image of +8.
TEST(FmRouting, PanPositionsFollowThePanLaw)
{
    struct pan_case {
        int tone_pan, voice_pan, group_pan, group_only, pan_mode;
        int left, right; // Q15 gains of the pan law
    } const cases[] = {
        {16, 16, 16, 0, 0, 23198, 23198},
        {16, 16, 16, 0, 1, 32767, 32767},  // pan mode: 3 dB up, own pan ignored
        {0, 16, 16, 0, 0, 32767, 0},       // hard left
        {31, 16, 16, 0, 0, 0, 32767},      // hard right
        {8, 16, 16, 0, 0, 30057, 13426},   // position -8
        {16, 0, 0, 0, 0, 32767, 0},        // -32 clamps to -16
        {16, 24, 16, 0, 0, 11795, 30713},  // position +8: entries 24 and 7
        {16, 0, 24, 1, 0, 11795, 30713},   // group only: the voice pan plays no part
        {0, 16, 24, 0, 1, 16658, 32767},   // pan mode: 3 dB up, at most 0 dB
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tone_pan << " " << c.voice_pan << " " << c.group_pan
                                        << " " << c.group_only << " " << c.pan_mode);
        fm_bench b;
        b.unity_mix();
        // The 5-bit pan sits above two low bits of the register, so the centre value 16 is written
        // as 64.
        b.mix(0, 13, static_cast<uint8_t>(c.voice_pan << 2));
        b.group(0, 116, static_cast<uint8_t>(c.group_pan << 2));
        tone_spec t = sine_tone(c.tone_pan);
        // With this flag a voice pan of 0 and a group pan of 24 must land at +8. If the voice pan
        // still counted, the sum would be -8 and the louder side would be the left.
        t.group_pan_only = c.group_only;
        t.pan_mode = c.pan_mode;
        b.play(0, t);
        const auto a = bus_levels(b);
        EXPECT_NEAR(a[bus_main_left], full_level * c.left / 32768, 3.0);
        EXPECT_NEAR(a[bus_main_right], full_level * c.right / 32768, 3.0);
    }
}

// Every case checks all nine buses, so a signal that leaks to a wrong output fails as surely as a
// missing one. In voice register 20, 0x40 is the direct flag and the port starts at bit 4, so 0x60
// means port 2. In group register 121 the mode starts at bit 5, so 0x41 is mode 2 with port 1.
TEST(FmRouting, OutputModesAndSends)
{
    struct route_case {
        const char* what;
        uint8_t voice_reg20;   // group, direct flag, port
        uint8_t group_reg121;  // group 0's mode and port
        uint8_t send_a, send_b, dry; // 5-bit levels
        double main_db, direct_db[4], send_a_db, send_b_db; // -200 means nothing
    };
    constexpr double none = -200;
    const double centre = db(23198 / 32768.0);
    // A level code passes through two tables: the first turns it into an index, the second turns
    // that index into a Q15 gain. The dry level follows the same curve as the sends.
    const double l16 = db(send_gain_table[send_level_table[16]] / 32768.0);
    const route_case cases[] = {
        {"main", 0x00, 0x00, 0, 0, 31, centre, {none, none, none, none}, none, none},
        {"direct port 2", 0x60, 0x00, 0, 0, 31, none, {none, none, 0, none}, none, none},
        {"group direct port 1", 0x00, 0x41, 0, 0, 31, none, {none, 0, none, none}, none, none},
        {"mode 1 has no dry", 0x00, 0x20, 31, 16, 31, none, {none, none, none, none}, 0, centre + l16},
        {"mode 3 has no dry", 0x00, 0x60, 16, 31, 31, none, {none, none, none, none}, l16, centre},
        {"sends beside main", 0x00, 0x00, 31, 31, 16, centre + l16, {none, none, none, none}, 0, centre},
        {"dry 0 silences main", 0x00, 0x00, 31, 0, 0, none, {none, none, none, none}, 0, none},
        {"dry 0 silences direct", 0x50, 0x00, 0, 31, 0, none, {none, none, none, none}, none, centre},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fm_bench b;
        b.unity_mix();
        b.mix(0, 20, c.voice_reg20);
        b.group(0, 121, c.group_reg121);
        b.mix(0, 21, static_cast<uint8_t>(c.send_a << 2));
        b.mix(0, 22, static_cast<uint8_t>(c.send_b << 2));
        b.mix(0, 23, static_cast<uint8_t>(c.dry << 2));
        b.play(0, sine_tone());
        const auto a = bus_levels(b);
        // The marker for silence demands exactly 0.0, not merely a low level. Comparing doubles
        // with == works because the marker is copied from the constant and never computed.
        auto check = [&](int bus, double expect_db) {
            if (expect_db == none) {
                EXPECT_EQ(a[bus], 0.0) << "bus " << bus;
            } else {
                EXPECT_NEAR(gain_db(a[bus]), expect_db, 0.01) << "bus " << bus;
            }
        };
        check(bus_main_left, c.main_db);
        check(bus_main_right, c.main_db);
        for (int p = 0; p < 4; ++p) {
            check(bus_direct_0 + p, c.direct_db[p]);
        }
        // Send A is a single bus taken before the pan, so level 31 gives 0 dB. Send B is a panned
        // pair, so the same level gives the centre gain on both sides.
        check(bus_send_a, c.send_a_db);
        check(bus_send_b_left, c.send_b_db);
        check(bus_send_b_right, c.send_b_db);
    }
}

TEST(FmRouting, MuteSilencesDrySendsAndDirect)
{
    fm_bench b;
    b.unity_mix();
    // Both sends are opened fully, so their silence below can only come from the mute.
    b.mix(0, 21, 31 << 2);
    b.mix(0, 22, 31 << 2);
    b.play(0, sine_tone());
    // The key bit stays set while the mute is switched on. There is no key edge, so the silence is
    // not that of a released note.
    b.key(0, true, true);
    for (double a : bus_levels(b)) {
        EXPECT_EQ(a, 0.0);
    }
}

// The shift multiplies by a power of two after the master level: shift 2 is a factor of 4. Shift 3
// at full level lifts the main pair to about 5.7 times full scale, which the 32-bit buses must
// carry without clipping.
TEST(FmRouting, OutputShiftAndMasterLevel)
{
    struct level_case {
        uint32_t shift;
        int level_code;
        bool direct;
    } const cases[] = {{0, 31, false}, {3, 31, false}, {2, 16, false}, {3, 16, true}, {1, 8, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shift << " " << c.level_code << " " << c.direct);
        fm_bench b;
        b.unity_mix();
        if (c.direct) {
            b.mix(0, 20, 0x40);
        }
        set_fm_level(c.shift, static_cast<uint32_t>(level_table[c.level_code]));
        b.play(0, sine_tone());
        const auto a = bus_levels(b);
        // The engine limits the master level to 0x7FFF, so the expected value needs the same limit
        // for code 31.
        const double master = std::min(0x7FFF, level_table[c.level_code]) / 32768.0;
        const double pan = c.direct ? 1.0 : 23198 / 32768.0;
        const double expect = db(master * pan * (1 << c.shift));
        EXPECT_NEAR(gain_db(a[c.direct ? bus_direct_0 : bus_main_left]), expect, 0.01);
    }
}

// The three volumes multiply, which is a sum in decibels. The direct output is used because its
// level depends on no pan gain.
TEST(FmRouting, VolumeChainOfRegisterMixVoiceAndGroup)
{
    struct volume_case {
        int voice_reg6, mix_volume, group_volume;
    } const cases[] = {{31, 31, 31}, {16, 31, 31}, {31, 16, 31}, {31, 31, 16}, {24, 20, 28}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.voice_reg6 << " " << c.mix_volume << " " << c.group_volume);
        fm_bench b;
        b.mix(0, 12, static_cast<uint8_t>(c.mix_volume << 2));
        b.group(0, 115, static_cast<uint8_t>(c.group_volume << 2));
        b.mix(0, 20, 0x40); // direct: no pan in the way
        b.play(0, sine_tone());
        // Written after play so that no volume set while starting the note can replace the one
        // under test.
        b.volume(0, static_cast<uint32_t>(c.voice_reg6));
        const auto a = bus_levels(b);
        // Register volume as a gain; mix and group volumes add as attenuations.
        const double expect = db(level_to_gain(c.voice_reg6) / 32768.0) +
                              db(level_to_gain(c.mix_volume) / 32768.0) +
                              db(level_to_gain(c.group_volume) / 32768.0);
        EXPECT_NEAR(gain_db(a[bus_direct_0]), expect, 0.05);
    }
}

// Two equal tones double the amplitude only when they run in phase. Both are keyed on before the
// first render, so they start together; a later start of voice 7 could give a sum below 2.
TEST(FmRouting, VoicesAddIntoTheBuses)
{
    double level[2];
    for (int voices = 1; voices <= 2; ++voices) {
        // A new bench for each count keeps the first measurement's phase and envelope out of the
        // second.
        fm_bench b;
        b.unity_mix();
        b.play(0, sine_tone());
        if (voices == 2) {
            b.play(7, sine_tone());
        }
        level[voices - 1] = bus_levels(b)[bus_main_left];
    }
    EXPECT_NEAR(level[1] / level[0], 2.0, 1e-3);
}

// Operator envelopes measured on rendered output. A square carrier (waveform 6)
// makes every output sample's magnitude proportional to the envelope level
// (square_tone and the envelope measurements are in fm_test_support.h).
#include "fm_test_support.h"

using namespace fmtest;

TEST(FmEnvelope, AttackTimeFollowsTheRateTable)
{
    struct attack_case {
        uint32_t rate;
        int ar;
    } const cases[] = {{48000, 6}, {48000, 10}, {48000, 13}, {44100, 10}, {32000, 8},
                       {24000, 10}, {22050, 6}, {22050, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, attack rate " << c.ar);
        fm_bench b(c.rate);
        b.unity_mix();
        op_spec op;
        op.ar = c.ar;
        b.play(0, square_tone(op));
        const double expect = attack_seconds(2 * c.ar + 2, c.rate);
        const auto m = magnitude(b.render(static_cast<uint32_t>(expect * 1.1 * c.rate))[bus_main_left]);
        const double full = peak(m);
        size_t reached = 0;
        while (m[reached] < full) {
            ++reached;
        }
        EXPECT_NEAR(reached / double(c.rate), expect, expect * 0.01);
        // Linear in level: half way at half the time.
        EXPECT_NEAR(m[reached / 2] / full, 0.5, 0.01);
    }
}

TEST(FmEnvelope, DecaySustainAndReleaseSlopesFollowTheRateTable)
{
    enum phase { decay, sustain, release };
    struct slope_case {
        phase which;
        uint32_t rate;
        int r;
    } const cases[] = {
        {decay, 48000, 10}, {decay, 48000, 16}, {decay, 22050, 12}, {decay, 44100, 14},
        {sustain, 48000, 12}, {sustain, 24000, 12},
        {release, 48000, 11}, {release, 32000, 15}, {release, 22050, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.which << " " << c.rate << " Hz rate " << c.r);
        fm_bench b(c.rate);
        b.unity_mix();
        op_spec op; // instant attack
        if (c.which == decay) {
            op.dr = c.r;
            op.sl = 15;
        } else if (c.which == sustain) {
            op.dr = 30; // fast decay to the sustain level, -6 dB
            op.sl = 2;
            op.sr = c.r;
        } else {
            op.rr = c.r;
        }
        const double fall = fall_seconds(2 * c.r + 2, c.rate);
        b.play(0, square_tone(op));
        // Start close to full scale (the sustain case once the fast decay ended).
        const uint32_t settle = c.which == decay ? 16 : c.rate / 100;
        capture first = b.render(settle);
        if (c.which == release) {
            b.key(0, false);
        }
        // Measure over a 24 dB fall, well above the output's resolution.
        const size_t span = static_cast<size_t>(fall * 24 / 96 * c.rate);
        const auto m = magnitude(b.render(static_cast<uint32_t>(span + 200))[bus_main_left]);
        EXPECT_NEAR(slope_db_per_s(m, 64, 64 + span, c.rate), -96 / fall, 96 / fall * 0.01);
        if (c.which == sustain) {
            // Traced back to the end of the decay, the fall began at the sustain
            // target, 6 dB below full scale.
            const double full = peak(magnitude(first[bus_main_left]));
            const double start = db(level_at(m, 64) / full) + 96 / fall * (settle + 64.0) / c.rate;
            EXPECT_NEAR(start, -6.0, 0.2);
        }
    }
}

TEST(FmEnvelope, SustainLevelHoldsWithSustainRateZero)
{
    for (int sl : {0, 1, 5, 14, 15}) {
        SCOPED_TRACE(sl);
        fm_bench b;
        b.unity_mix();
        op_spec op;
        op.dr = 24;
        op.sl = sl;
        b.play(0, square_tone(op));
        const auto m = magnitude(b.render(48000)[bus_main_left]);
        const double full = peak(m);
        const double plateau = level_at(m, m.size() - 8);
        EXPECT_EQ(plateau, level_at(m, m.size() - 2008)); // held
        if (sl == 15) {
            // -93 dB lies below the output's resolution.
            EXPECT_EQ(plateau, 0.0);
        } else {
            // At the target or at most one decay step below it: the decay stops
            // on the first level at or below the target.
            const double step_db = 96 / (fall_seconds(2 * 24 + 2, 48000) * 48000);
            const double tol = sl == 14 ? 0.3 : 0.02;
            EXPECT_LE(db(plateau / full), -3.0 * sl + tol);
            EXPECT_GE(db(plateau / full), -3.0 * sl - step_db - tol);
        }
    }
}

TEST(FmEnvelope, HoldMakesTheReleaseRunAtTheSustainRate)
{
    for (bool hold : {false, true}) {
        fm_bench b;
        b.unity_mix();
        b.mix(0, 14, hold ? 1 : 0);
        op_spec op;
        op.hold_en = 1;
        op.sr = 10;  // slow
        op.rr = 20;  // fast
        b.play(0, square_tone(op));
        b.render(480);
        b.key(0, false);
        const auto m = magnitude(b.render(4800)[bus_main_left]);
        const double fall = fall_seconds(2 * (hold ? op.sr : op.rr) + 2, 48000);
        EXPECT_NEAR(slope_db_per_s(m, 100, 1100, 48000), -96 / fall, 96 / fall * 0.01) << hold;
    }
}

TEST(FmEnvelope, IgnoreKeyOffKeepsTheEnvelopeRunning)
{
    fm_bench b;
    b.unity_mix();
    op_spec op;
    op.ignore_off = 1;
    op.rr = 30;
    b.play(0, square_tone(op));
    b.render(480);
    b.key(0, false);
    const auto m = magnitude(b.render(4800)[bus_main_left]);
    EXPECT_EQ(level_at(m, 0), level_at(m, 4800 - 64));
    EXPECT_GT(level_at(m, 0), 20000.0);
}

TEST(FmEnvelope, KeyOnRestartsTheAttackFromTheCurrentLevel)
{
    fm_bench b;
    b.unity_mix();
    op_spec op;
    op.ar = 10; // about 110 ms from silence
    op.rr = 0;  // a key-off freezes the level
    b.play(0, square_tone(op));
    const double t_full = attack_seconds(22, 48000);
    const uint32_t part = static_cast<uint32_t>(t_full * 0.4 * 48000);
    b.render(part);
    b.key(0, false);
    const auto held = magnitude(b.render(960)[bus_main_left]);
    EXPECT_EQ(level_at(held, 0), level_at(held, 960 - 64));
    b.key(0, true);
    const auto m = magnitude(b.render(static_cast<uint32_t>(t_full * 48000))[bus_main_left]);
    EXPECT_GE(level_at(m, 1), level_at(held, 960 - 64)); // no dip to silence
    const double full = peak(m);
    size_t reached = 0;
    while (m[reached] < full) {
        ++reached;
    }
    EXPECT_NEAR(reached / 48000.0, t_full * 0.6, t_full * 0.01);
}

TEST(FmEnvelope, KeyOnAndOffInOneChunkSoundsOneChunkThenReleases)
{
    fm_bench b;
    b.unity_mix();
    op_spec op;
    op.rr = 28;
    b.play(0, square_tone(op));
    b.key(0, false); // within the same chunk
    const auto m = magnitude(b.render(480)[bus_main_left]);
    EXPECT_GT(m[20], 20000.0); // attack ran for the first chunk
    EXPECT_LT(m[60], m[31]);   // released from the second
    EXPECT_EQ(b.voice(0).key_on, 0);
}

TEST(FmEnvelope, ResetWithTheKeyHeldRestartsFromSilence)
{
    fm_bench b;
    b.unity_mix();
    op_spec op;
    op.ar = 12;
    b.play(0, square_tone(op));
    b.render(static_cast<uint32_t>(attack_seconds(26, 48000) * 48000) + 200);
    b.key(0, true, false, true);
    const auto m = magnitude(b.render(1000)[bus_main_left]);
    EXPECT_LT(m[2], 100.0);
    EXPECT_NEAR(m[999] / m[499], 2.0, 0.02); // a fresh linear attack
}

TEST(FmEnvelope, MuteSilencesTheMixButNotTheEnvelope)
{
    op_spec op;
    op.dr = 10;
    op.sl = 15;
    std::vector<int32_t> outputs[2];
    for (int muted = 0; muted < 2; ++muted) {
        fm_bench b;
        b.unity_mix();
        b.play(0, square_tone(op));
        b.key(0, true, muted == 1);
        const auto first = b.render(4800)[bus_main_left];
        if (muted) {
            EXPECT_EQ(peak(slice(first, 0, 4800)), 0.0);
        }
        b.key(0, true, false);
        outputs[muted] = b.render(480)[bus_main_left];
    }
    // Unmuted, the voice carries on exactly where it would have been.
    EXPECT_GT(peak(slice(outputs[1], 0, 480)), 10000.0);
    EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(FmEnvelope, PhaseStandsStillWhileOffAndRestartsAtKeyOn)
{
    fm_bench b;
    b.unity_mix();
    tone_spec t = square_tone(op_spec{});
    t.ops[0].wave = 0;
    b.load_tone(0, t);
    b.volume(0, 31);
    b.pitch(0, 5, 512);
    b.render(96);
    EXPECT_EQ(b.voice(0).ops[0].phase, 0u);
    b.key(0, true);
    b.render(1);
    EXPECT_EQ(b.voice(0).ops[0].phase, b.voice(0).ops[0].increment);
    b.render(99);
    b.key(0, false);
    b.render(1);
    b.key(0, true);
    b.render(1);
    EXPECT_EQ(b.voice(0).ops[0].phase, b.voice(0).ops[0].increment);
}

TEST(FmEnvelope, AKeyedVoiceStaysActiveUntilAnEnvelopeReset)
{
    fm_bench b;
    b.unity_mix();
    op_spec op;
    op.rr = 31;
    b.play(0, square_tone(op));
    b.render(96);
    b.key(0, false);
    b.render(4800);
    EXPECT_EQ(b.voice(0).ops[0].eg_state, fm_eg_off);
    EXPECT_EQ(b.voice(0).active, 1); // the voice filter is still keyed
    b.key(0, false, false, true);    // envelope reset
    b.render(96);
    EXPECT_EQ(b.voice(0).active, 0);
    // A key-on alone does not bring a retired voice back; the next tone load does.
    b.key(0, true);
    const auto silent = b.render(960);
    EXPECT_EQ(peak(slice(silent[bus_main_left], 0, 960)), 0.0);
    b.name_tone(0, 0x10000);
    const auto back = b.render(960);
    EXPECT_GT(peak(slice(back[bus_main_left], 0, 960)), 20000.0);
}

TEST(FmEnvelope, KeyOnInTheBlockTheLastEnvelopeEndedKeepsTheVoice)
{
    fm_bench b;
    b.unity_mix();
    op_spec op;
    op.rr = 31;
    b.play(0, square_tone(op));
    b.render(96);
    b.key(0, false, false, true); // reset: the filter and the envelopes stop
    b.key(0, true);               // and a new key-on before the next chunk
    b.render(96);
    EXPECT_EQ(b.voice(0).active, 1);
    EXPECT_GT(peak(slice(b.render(96)[bus_main_left], 0, 96)), 20000.0);
}

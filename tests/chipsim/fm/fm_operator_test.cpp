// One operator sample at a time: the modulation masks, the phase rules of the
// envelope states, and the feedback histories a kernel leaves behind.
#include "fm_test_support.h"

using namespace fmtest;

namespace {

// A full-level operator on the triangle (whose samples differ at every index),
// standing still in phase so that the modulation alone picks the index.
fm_operator still_operator(int feedback)
{
    fm_operator op;
    op.feedback = static_cast<uint8_t>(feedback);
    op.wave = fm_waveform_table[16];
    op.eg_state = fm_eg_sustain;
    op.eg_level = fm_eg_full_scale;
    op.sustain_mult = 0x40000000;
    op.effective_amplitude = 0x8000;
    return op;
}

} // namespace

TEST(FmOperator, ModulationIndexUsesTheMaskOfTheReceivingOperator)
{
    struct mask_case {
        int feedback;
        int32_t modulation;
        int index;
    } const cases[] = {
        {0, 3 << 3, 3}, {5, 3 << 3, 3}, {6, 3 << 3, 2}, {7, 3 << 3, 0},
        {7, 7 << 3, 4}, {0, -8, 1023}, {7, -8, 1020}, {0, 1027 << 3, 3}, {0, 7, 0},
    };
    for (const auto& c : cases) {
        fm_operator op = still_operator(c.feedback);
        const int32_t out = fm_operator_step(&op, c.modulation);
        EXPECT_EQ(out, fm_waveform_table[16][c.index]) << c.feedback << " " << c.modulation;
    }
}

TEST(FmOperator, PhaseRulesOfTheEnvelopeStates)
{
    fm_operator op = still_operator(0);
    op.effective_increment = 1u << 22;
    op.phase = 5u << 22;

    op.eg_state = fm_eg_off; // silent, phase stands still
    EXPECT_EQ(fm_operator_step(&op, 0), 0);
    EXPECT_EQ(op.phase, 5u << 22);

    op.eg_state = fm_eg_start; // phase to 0, read there, then advance
    op.eg_level = 0x40000000;
    EXPECT_EQ(fm_operator_step(&op, 0), (fm_waveform_table[16][0] * 16384) >> 15);
    EXPECT_EQ(op.eg_state, fm_eg_attack);
    EXPECT_EQ(op.phase, 1u << 22);

    // A zero amplitude gives silence but the envelope and the phase run on.
    op.eg_state = fm_eg_decay;
    op.decay_mult = 0x20000000;
    op.sustain_target = 0;
    op.effective_amplitude = 0;
    EXPECT_EQ(fm_operator_step(&op, 0), 0);
    EXPECT_EQ(op.eg_level, 0x20000000u);
    EXPECT_EQ(op.phase, 2u << 22);

    // An attack that reaches full scale turns into decay in the same sample.
    op.eg_state = fm_eg_attack;
    op.attack_step = 0x80000000u;
    fm_operator_step(&op, 0);
    EXPECT_EQ(op.eg_level, fm_eg_full_scale);
    EXPECT_EQ(op.eg_state, fm_eg_decay);

    // The sample in which the level reaches 0 still advances the phase.
    op.eg_state = fm_eg_release;
    op.eg_level = 1;
    op.release_mult = 0x3FFFFFFF;
    fm_operator_step(&op, 0);
    EXPECT_EQ(op.eg_state, fm_eg_off);
    EXPECT_EQ(op.phase, 4u << 22);
}

TEST(FmOperator, FeedbackHistoriesAfterAKernelCall)
{
    struct history_case {
        int algorithm, fb1, fb3;
        bool keeps1, keeps3;
    } const cases[] = {
        {1, 0, 0, false, false}, {1, 5, 0, true, false}, {2, 5, 3, true, true},
        {5, 0, 3, false, true}, {4, 5, 3, true, false}, // operator 3 feeds back only in 2 and 5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.algorithm << " " << c.fb1 << " " << c.fb3);
        fm_bench b;
        b.unity_mix();
        tone_spec t;
        t.algorithm = c.algorithm;
        t.ops[0].fb = c.fb1;
        t.ops[2].fb = c.fb3;
        b.play(0, t);
        b.render(100);
        const fm_voice& v = b.voice(0);
        EXPECT_EQ(v.feedback_history[0][1] != 0, c.keeps1);
        EXPECT_EQ(v.feedback_history[1][1] != 0, c.keeps3);
        if (!c.keeps1) {
            EXPECT_EQ(v.feedback_history[0][0], 0);
        }
        if (!c.keeps3) {
            EXPECT_EQ(v.feedback_history[1][0], 0);
        }
    }
}

TEST(FmOperator, AnUnusedFeedbackHistoryOutlastsAlgorithmsThatDoNotFeedItBack)
{
    // Operator 3 feeds back in algorithm 5 and builds a history. A tone that does
    // not feed operator 3 back (loaded without a key-on, which would clear the
    // histories) leaves that history as it was while its feedback shift is set,
    // and clears it once the shift is 0. A two-operator tone keeps the shift of
    // the tone before it.
    struct reload_case {
        int algorithm, fb3;
        bool keeps;
    } const cases[] = {{3, 3, true}, {7, 6, true}, {4, 0, false}, {0, 0, true}, {1, 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "algorithm " << c.algorithm << " feedback " << c.fb3);
        fm_bench b;
        b.unity_mix();
        tone_spec first;
        first.algorithm = 5;
        first.ops[2].fb = 4;
        b.play(0, first);
        b.render(100);
        const fm_voice& v = b.voice(0);
        const int32_t before[2] = {v.feedback_history[1][0], v.feedback_history[1][1]};
        ASSERT_NE(before[1], 0);
        tone_spec next;
        next.algorithm = c.algorithm;
        next.ops[2].fb = c.fb3;
        b.load_tone(0, next, 0x11000);
        b.render(100);
        EXPECT_EQ(v.feedback_history[1][0], c.keeps ? before[0] : 0);
        EXPECT_EQ(v.feedback_history[1][1], c.keeps ? before[1] : 0);
    }
}

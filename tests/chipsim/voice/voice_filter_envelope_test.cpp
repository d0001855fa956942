/*
 * Follows the filter's envelope through its states (off, key-on, attack, decay, sustain, release)
 * and checks when they end, where the level stands and which key events move it. A test loads
 * parameters with voice_filter_set_params, sends voice_filter_key and then steps
 * voice_filter_process, since time passes only as samples are processed. Many checks feed zero
 * input, because the envelope moves without any sound to filter. Other tests cover the setters
 * that shift levels and resonance, and what destroying and deleting a filter leaves behind. Levels
 * in f.target and f.env_level carry 17 fraction bits, hence the shifts by 17.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "chipsim/voice/voice_filter.h"
#include "voice_filter_signal.h"

namespace {

using namespace voice_filter_signal;

constexpr uint32_t all_rates[] = {22050, 24000, 32000, 44100, 48000};

// l1 is where the attack starts, and l2 to l5 are the levels that attack, decay, sustain and
// release head for. Fields not named here stay as voice_filter_params leaves them.
voice_filter_params envelope(int32_t l1, int32_t l2, int32_t l3, int32_t l4, int32_t l5,
                             uint8_t attack, uint8_t decay, uint8_t sustain, uint8_t release) {
    voice_filter_params p;
    const int32_t levels[5] = {l1, l2, l3, l4, l5};
    for (int i = 0; i < 5; ++i) {
        p.cutoff_level[i] = levels[i];
    }
    p.env_rate[0] = attack;
    p.env_rate[1] = decay;
    p.env_rate[2] = sustain;
    p.env_rate[3] = release;
    return p;
}

int32_t level_of(const voice_filter& f) { return f.env_level >> 17; }

// Samples processed until the envelope leaves state (at most limit).
uint32_t samples_in(voice_filter& f, int32_t state, uint32_t limit) {
    uint32_t n = 0;
    // The limit is needed because a state with rate 0 never ends. The sample that changes the
    // state is counted too.
    while (voice_filter_state(&f) == state && n < limit) {
        voice_filter_process(&f, 0);
        ++n;
    }
    return n;
}

// An attack across 7160 levels takes the same time at every output rate.
TEST(VoiceFilterEnvelope, AttackTimeDependsOnTheRateValueOnly) {
    struct Case {
        uint8_t rate_value;
        double ms; // (8184 - 1024) levels << 17 over m * 99669330 per second
    };
    // Rate values 4 apart differ by a factor of four in time. 31 | 0x60 must behave as 31, so the
    // bits above the low five are ignored.
    const Case cases[] = {{31, 21.02}, {27, 84.07}, {23, 336.3}, {31 | 0x60, 21.02}};
    for (const Case& c : cases) {
        for (uint32_t rate : all_rates) {
            voice_filter f(rate);
            voice_filter_set_params(&f, envelope(1024, 8184, 8184, 8184, 8184, c.rate_value, 0, 0, 0));
            voice_filter_key(&f, filter_key_on);
            voice_filter_process(&f, 0); // the key-on sample starts the attack
            ASSERT_EQ(voice_filter_state(&f), filter_env_attack);
            ASSERT_EQ(level_of(f), 1024);
            const uint32_t n = samples_in(f, filter_env_attack, rate);
            // The tolerance is 0.2 percent plus one sample period, since the end can fall only on
            // a sample: about 0.09 ms for 21.02 ms at 22050 Hz.
            EXPECT_NEAR(n * 1000.0 / rate, c.ms, c.ms * 0.002 + 1000.0 / rate)
                << "rate value " << int(c.rate_value) << " at " << rate << " Hz";
            EXPECT_EQ(voice_filter_state(&f), filter_env_decay);
            EXPECT_EQ(level_of(f), 8184);
        }
    }
}

// Heard through the filter: a sine above a closed cutoff is silent until the attack
// opens the filter, then passes at full level.
TEST(VoiceFilterEnvelope, AttackOpensTheFilterOnASine) {
    const uint32_t rate = 48000;
    voice_filter f(rate);
    voice_filter_set_params(&f, envelope(1024, 8184, 8184, 8184, 8184, 27, 0, 0, 0));
    voice_filter_key(&f, filter_key_on);
    const auto out = filter_sine(f, 1 << 20, 2000, rate, rate / 5);
    const double in_rms = (1 << 20) / std::sqrt(2.0);
    // Start times of 10 ms windows (480 samples). With rate value 27 the attack lasts 84 ms, so
    // the first five start during it and the last two after it.
    const std::vector<double> ms = {0, 20, 40, 60, 80, 100, 150};
    std::vector<double> levels;
    for (double t : ms) {
        const size_t at = size_t(t * rate / 1000);
        levels.push_back(db(rms(out.data() + at, 480) / in_rms));
    }
    EXPECT_LT(levels[0], -60.0); // closed: coefficient 0
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_GT(levels[i], levels[i - 1]) << ms[i] << " ms";
    }
    EXPECT_NEAR(levels[5], 0.0, 1.0); // attack done after 84 ms
    EXPECT_NEAR(levels[6], 0.0, 1.0);
}

TEST(VoiceFilterEnvelope, DecaySustainAndReleaseFollowTheirTargets) {
    voice_filter f(48000);
    voice_filter_set_params(&f, envelope(2000, 6000, 3000, 5000, 1000, 31, 31, 31, 31));
    voice_filter_key(&f, filter_key_on);
    voice_filter_process(&f, 0);
    samples_in(f, filter_env_attack, 48000);
    EXPECT_EQ(level_of(f), 6000);
    samples_in(f, filter_env_decay, 48000);
    EXPECT_EQ(voice_filter_state(&f), filter_env_sustain);
    EXPECT_EQ(level_of(f), 3000);
    // Sustain climbs to its target and then steps back and forth around it.
    for (int i = 0; i < 4800; ++i) {
        voice_filter_process(&f, 0);
    }
    // rate_sustain is the change per sample. The level overshoots 5000 and turns back, so it stays
    // within one step but need not equal the target.
    const int32_t step = f.rate_sustain;
    for (int i = 0; i < 100; ++i) {
        voice_filter_process(&f, 0);
        ASSERT_LE(std::abs(f.env_level - (5000 << 17)), step);
    }
    EXPECT_EQ(voice_filter_state(&f), filter_env_sustain);
    voice_filter_key(&f, filter_key_off);
    EXPECT_EQ(voice_filter_state(&f), filter_env_release);
    for (int i = 0; i < 4800; ++i) {
        voice_filter_process(&f, 0);
    }
    EXPECT_LE(std::abs(f.env_level - (1000 << 17)), f.rate_release);
    EXPECT_EQ(voice_filter_state(&f), filter_env_release); // never ends by itself
}

TEST(VoiceFilterEnvelope, RateZeroHoldsTheEnvelope) {
    struct Case {
        const char* what;
        uint8_t attack, decay, sustain;
        int32_t state, level;
    };
    // The earlier states get rate 31 so that the envelope reaches the state under test, where it
    // must still be after one second.
    const Case cases[] = {
        {"attack rate 0 stays in attack", 0, 31, 31, filter_env_attack, 2000},
        {"decay rate 0 stays in decay", 31, 0, 31, filter_env_decay, 6000},
        {"sustain rate 0 freezes the level", 31, 31, 0, filter_env_sustain, 3000},
    };
    for (const Case& c : cases) {
        voice_filter f(48000);
        voice_filter_set_params(&f, envelope(2000, 6000, 3000, 5000, 1000, c.attack, c.decay, c.sustain, 0));
        voice_filter_key(&f, filter_key_on);
        for (int i = 0; i < 48000; ++i) {
            voice_filter_process(&f, 0);
        }
        EXPECT_EQ(voice_filter_state(&f), c.state) << c.what;
        // Compares the whole value, fraction included: attack and decay end exactly on their
        // targets and do not overshoot as sustain does.
        EXPECT_EQ(f.env_level, c.level << 17) << c.what;
    }
    // Release rate 0 freezes the level where the key-off found it.
    voice_filter f(48000);
    // 2000 samples leave room for both moves: the attack covers about 7 levels a sample at 48 kHz,
    // so its 4000 levels take some 564 samples before the decay to 3000.
    voice_filter_set_params(&f, envelope(2000, 6000, 3000, 5000, 1000, 31, 31, 0, 0));
    voice_filter_key(&f, filter_key_on);
    for (int i = 0; i < 2000; ++i) {
        voice_filter_process(&f, 0);
    }
    voice_filter_key(&f, filter_key_off);
    for (int i = 0; i < 2000; ++i) {
        voice_filter_process(&f, 0);
    }
    EXPECT_EQ(f.env_level, 3000 << 17);
}

TEST(VoiceFilterEnvelope, KeyEventsMoveTheStates) {
    struct Step {
        enum { key, sample } what;
        int32_t kind;
        int32_t state_after;
    };
    struct Case {
        const char* name;
        uint8_t no_release;
        std::vector<Step> steps;
    };
    // In the plain case key-on needs a sample to become attack, a second key-on during attack does
    // not restart it, the unknown kinds 7 and -1 are ignored, and key-on in release starts over.
    // With no_release set, key-off changes nothing, but a reset still stops the voice.
    const Case cases[] = {
        {"plain",
         0,
         {{Step::key, filter_key_off, filter_env_off},
          {Step::key, filter_key_reset, filter_env_off},
          {Step::key, filter_key_on, filter_env_key_on},
          {Step::key, filter_key_on, filter_env_key_on},
          {Step::sample, 0, filter_env_attack},
          {Step::key, 7, filter_env_attack},
          {Step::key, -1, filter_env_attack},
          {Step::key, filter_key_on, filter_env_attack},
          {Step::key, filter_key_off, filter_env_release},
          {Step::key, filter_key_off, filter_env_release},
          {Step::sample, 0, filter_env_release},
          {Step::key, filter_key_on, filter_env_key_on},
          {Step::key, filter_key_off, filter_env_release},
          {Step::key, filter_key_reset, filter_env_off},
          {Step::sample, 0, filter_env_off}}},
        {"no release",
         1,
         {{Step::key, filter_key_on, filter_env_key_on},
          {Step::key, filter_key_off, filter_env_key_on},
          {Step::sample, 0, filter_env_attack},
          {Step::key, filter_key_off, filter_env_attack},
          {Step::key, filter_key_reset, filter_env_off}}},
    };
    for (const Case& c : cases) {
        voice_filter f(48000);
        // With every rate at 0 no level moves, so each state change comes from the listed step
        // alone.
        voice_filter_params p = envelope(2000, 6000, 3000, 5000, 1000, 0, 0, 0, 0);
        p.no_release = c.no_release;
        voice_filter_set_params(&f, p);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            if (s.what == Step::key) {
                voice_filter_key(&f, s.kind);
            } else {
                voice_filter_process(&f, 0);
            }
            ASSERT_EQ(voice_filter_state(&f), s.state_after) << c.name << " step " << i;
        }
    }
}

TEST(VoiceFilterEnvelope, KeyOnDuringSustainSilencesTheMemoryButKeepsTheCutoff) {
    voice_filter f(48000);
    voice_filter_set_params(&f, envelope(6000, 6000, 6000, 6000, 6000, 31, 31, 31, 31));
    voice_filter_key(&f, filter_key_on);
    filter_sine(f, 1 << 20, 300, 48000, 2000);
    ASSERT_EQ(voice_filter_state(&f), filter_env_sustain);
    ASSERT_NE(f.low, 0);
    const int32_t level = f.env_level;
    voice_filter_key(&f, filter_key_on);
    EXPECT_EQ(voice_filter_state(&f), filter_env_sustain);
    EXPECT_EQ(f.band, 0);
    EXPECT_EQ(f.low, 0);
    EXPECT_EQ(f.env_level, level);
    // With both integrators at 0 and zero input nothing is left to ring, whatever the cutoff.
    EXPECT_EQ(voice_filter_process(&f, 0), 0);
}

TEST(VoiceFilterEnvelope, HoldFreezesTheReleaseOnlyWhenTheToneAllowsIt) {
    struct Case {
        uint8_t hold_enabled;
        int32_t hold;
        bool frozen;
    };
    // 0x100 counts as no hold: its low eight bits are zero. The tone's flag and the hold value
    // must both be set.
    for (const Case c : {Case{1, 1, true}, Case{1, 0x40, true}, Case{1, 0x100, false},
                         Case{0, 1, false}, Case{1, 0, false}}) {
        voice_filter f(48000);
        voice_filter_params p = envelope(6000, 6000, 6000, 6000, 1000, 31, 31, 31, 31);
        p.hold_enabled = c.hold_enabled;
        voice_filter_set_params(&f, p);
        voice_filter_set_hold(&f, c.hold);
        voice_filter_key(&f, filter_key_on);
        voice_filter_process(&f, 0);
        voice_filter_key(&f, filter_key_off);
        for (int i = 0; i < 1000; ++i) {
            voice_filter_process(&f, 0);
        }
        EXPECT_EQ(f.env_level == (6000 << 17), c.frozen)
            << "enabled " << int(c.hold_enabled) << " hold " << c.hold;
    }
}

TEST(VoiceFilterEnvelope, ResetDropsTheLevelAndTheLfoStillTurns) {
    voice_filter f(48000);
    voice_filter_params p = envelope(6000, 6000, 6000, 6000, 6000, 31, 31, 31, 31);
    p.lfo_rate = 7;
    voice_filter_set_params(&f, p);
    voice_filter_key(&f, filter_key_on);
    voice_filter_process(&f, 0);
    voice_filter_key(&f, filter_key_reset);
    // Read after the reset, so the difference below is exactly one sample's step at LFO rate 7.
    // The off state stops the envelope but not the LFO.
    const uint32_t phase = f.lfo_phase;
    voice_filter_process(&f, 0);
    EXPECT_EQ(f.env_level, 0);
    EXPECT_EQ(f.lfo_phase, phase + 1343072u);
}

TEST(VoiceFilterSetters, KeyFollowCutoffAndResonanceOffsetsMoveTheirTargets) {
    voice_filter f(48000);
    voice_filter_params p = envelope(1000, 2000, 3000, 4096, 5000, 0, 0, 0, 0);
    voice_filter_set_params(&f, p);
    const int32_t base[5] = {1000, 2000, 3000, 4096, 5000};
    auto targets_are = [&](const int32_t (&expected)[5], const char* what) {
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(f.target[i], expected[i] << 17) << what << " target " << i + 1;
        }
    };
    targets_are(base, "parameters");

    // Key follow is stored masked but applies only once a tone turns it on.
    voice_filter_set_key_follow(&f, 0x1FFF);
    EXPECT_EQ(f.key_follow, 0x1FF8);
    targets_are(base, "key follow off");
    p.key_follow_1 = 2; // only the value 1 turns it on
    voice_filter_set_params(&f, p);
    targets_are(base, "key follow flag 2");
    p.key_follow_2 = 1;
    // Key follow is added to all five levels and the sum is held at 8184: 1000 + 8184 becomes
    // 8184.
    voice_filter_set_params(&f, p);
    targets_are({8184, 8184, 8184, 8184, 8184}, "key follow 0x1FF8");
    voice_filter_set_key_follow(&f, 1007); // a multiple of 8: 1000
    targets_are({2000, 3000, 4000, 5096, 6000}, "key follow 1000");
    voice_filter_set_key_follow(&f, 0);
    p.key_follow_2 = 0;
    voice_filter_set_params(&f, p);

    // The cutoff offset moves the sustain target only.
    struct Offset {
        int32_t value, sustain;
    };
    // 64 is neutral and each step moves the level by 128: 65 gives 4096 + 128 = 4224, while 127
    // would give 12160 and is held at 8184, and 0 would give -4096 and is held at 8. The 32-bit
    // limits must reach the same ends and not wrap.
    for (const Offset o : {Offset{64, 4096}, Offset{0, 8}, Offset{127, 8184}, Offset{65, 4224},
                           Offset{INT32_MIN, 8}, Offset{INT32_MAX, 8184}}) {
        voice_filter_set_cutoff_offset(&f, o.value);
        targets_are({1000, 2000, 3000, o.sustain, 5000}, "cutoff offset");
    }
    voice_filter_set_cutoff_offset(&f, 64);

    // The resonance offset shifts the index, clamped to the table.
    struct Resonance {
        uint8_t resonance;
        int32_t value, coef;
    };
    // The values fit an index of resonance + offset - 32, held to 0 to 31: 12 with 36 reads entry
    // 16. 0x2C counts as 12, its low five bits.
    for (const Resonance r : {Resonance{0, 10, 12288}, Resonance{31, 40, 832},
                              Resonance{12, 32, 4096}, Resonance{12, 36, 3072},
                              Resonance{12, 28, 6144}, Resonance{0x2C, 32, 4096},
                              Resonance{5, INT32_MIN, 12288}, Resonance{5, INT32_MAX, 832}}) {
        p.resonance = r.resonance;
        voice_filter_set_params(&f, p);
        voice_filter_set_resonance_offset(&f, r.value);
        EXPECT_EQ(f.res_coef, r.coef) << int(r.resonance) << " with " << r.value;
        // A new parameter block keeps the offset.
        voice_filter_set_params(&f, p);
        EXPECT_EQ(f.res_coef, r.coef) << int(r.resonance) << " with " << r.value;
    }
}

TEST(VoiceFilterSetters, NewParametersTakeEffectOnARunningEnvelope) {
    voice_filter f(48000);
    voice_filter_set_params(&f, envelope(2000, 6000, 3000, 5000, 1000, 31, 31, 31, 31));
    voice_filter_key(&f, filter_key_on);
    // 200 samples stop well inside the attack, which takes about 564 here, and give the
    // integrators something to lose.
    filter_sine(f, 1 << 20, 300, 48000, 200);
    ASSERT_EQ(voice_filter_state(&f), filter_env_attack);
    const int32_t band = f.band;
    const int32_t low = f.low;
    const int32_t level = f.env_level;
    const uint32_t phase = f.lfo_phase;
    voice_filter_set_params(&f, envelope(7000, 7000, 7000, 7000, 7000, 1, 1, 1, 1));
    EXPECT_EQ(voice_filter_state(&f), filter_env_attack);
    EXPECT_EQ(f.band, band);
    EXPECT_EQ(f.low, low);
    EXPECT_EQ(f.env_level, level);
    EXPECT_EQ(f.lfo_phase, phase);
    voice_filter_process(&f, 0);
    // The rise is in fractions of a level: 519 / 131072 is about 0.004, against some 7 whole
    // levels a sample at the old rate 31.
    EXPECT_EQ(f.env_level, level + 519); // the new attack rate at once
}

} // namespace

namespace {

TEST(VoiceFilterLifecycle, DestroyReleasesTheNoiseHandleAndDeleteFreesTheFilter) {
    // Made with plain new because delete_voice_filter with flag 1 frees it; a smart pointer would
    // free it twice.
    auto* f = new voice_filter(22050);
    ASSERT_NE(f->noise, nullptr);
    voice_filter_destroy(f);
    EXPECT_EQ(f->noise, nullptr);
    // Still safe to run: every filter draws from the one shared sequence.
    voice_filter_params p = envelope(4000, 4000, 4000, 4000, 4000, 0, 0, 0, 0);
    // Random modulation at a nonzero depth is turned on so that processing uses the noise sequence
    // after the handle is gone.
    p.lfo_depth = 2;
    p.lfo_random = 1;
    voice_filter_set_params(f, p);
    voice_filter_key(f, filter_key_on);
    for (int i = 0; i < 100; ++i) {
        voice_filter_process(f, 1000);
    }
    // A second destroy meets a null handle and must do no harm; f stays allocated until the call
    // with flag 1.
    delete_voice_filter(f, 0); // destroys only
    EXPECT_EQ(f->noise, nullptr);
    delete_voice_filter(f, 1); // a missed free shows as a leak in the sanitizer build
    delete_voice_filter(nullptr, 1);
}

} // namespace

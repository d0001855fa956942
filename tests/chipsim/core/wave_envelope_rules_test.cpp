// The wave engine's envelope rules, one named case each, measured on the output
// of a tone written into sound memory and keyed through the voice registers, at
// 48000 Hz and at 22050 Hz: rate key scaling of every rate, release at the
// sustain rate while the mix voice holds, key-offs that are ignored, the pitch
// envelope's hold, and the envelope tables of the output rate. Key-offs fall in
// the stage where the rule shows: from sustain a release at the sustain rate and
// an ignored key-off look alike, from attack and decay they do not.
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "wave_fixture.h"

using namespace wave_test;

namespace {

// Attack time in ms of rate index i (4 to 50): a linear rise over
// 12288 ms / ((5 + (i & 3)) << ((i >> 2) - 1)).
double attack_ms(int i) { return 12288.0 / ((5 + (i & 3)) << ((i >> 2) - 1)); }

// Fall in dB per second of decay rate index k (4 to 60): 96 dB in
// 344064 ms / ((4 + (k & 3)) << (k >> 2)).
double fall_db_per_s(int k) { return 96.0 * 1000.0 * ((4 + (k & 3)) << (k >> 2)) / 344064.0; }

// The envelope tables of 22050 Hz run 49700 / 22050 times the 48000 Hz steps per
// sample: the same envelopes about 3.5 % faster. The pitch envelope's steps keep
// their speed in cents per second at every rate.
double time_scale(uint32_t rate) { return rate == 22050 ? 48000.0 / 49700.0 : 1.0; }

enum class measure {
    attack_ms,      // key-on to full level, from the linear rise between 25 % and 75 %
    fall_db_per_s,  // the level's fall over the window
    pitch_cents,    // the pitch over the window, relative to the tone's pitch without envelope
};

struct envelope_case {
    const char* name;
    void (*shape)(tone_spec&);
    int block = 5, fnum = 0;
    int hold = 0;            // the mix voice's hold
    double key_off_ms = 0;   // after the key-on (0: never)
    double drop_hold_ms = 0; // after the key-off, the hold is cleared this much later (0: never)
    measure what = measure::attack_ms;
    double from_ms = 0, to_ms = 0; // the window, after the last event
    double expect = 0;             // at 48000 Hz
};

// Release rate 20 (index 40) against sustain rate 12 (index 24): 1143 against 71 dB a second.
void sustain_12_release_20(tone_spec& t)
{
    t.sr = 12;
    t.rr = 20;
}

// Decay rate 14 (index 28) down to sustain level 15 (93 dB), then sustain rate 12
// (index 24) and release rate 20 (index 40): 143, 71 and 1143 dB a second. A
// key-off 100 ms after the key-on falls in the decay, 14 dB down.
void decay_14_sustain_12_release_20(tone_spec& t)
{
    sustain_12_release_20(t);
    t.dr = 14;
    t.sl = 15;
}

// A pitch envelope that is at 0 cents from its key-on and releases toward level
// 127 (+1200.15 cents) at rate 31, an octave in 24 ms.
void pitch_released_to_127(tone_spec& t)
{
    t.peg_on = 1;
    t.peg_rate = {31, 31, 31, 31};
    t.peg_level = {0, 0, 0, 0, 127};
}

constexpr double octave_up = 1200.15;

const envelope_case cases[] = {
    // Rate key scaling: index 2 x rate + 2 x (block - key-scaling octave) + F-number bit 9.
    {.name = "attack_follows_its_rate_without_key_scaling",
     .shape = [](tone_spec& t) { t.ar = 10; t.ks_octave = 4; },
     .block = 7, .expect = attack_ms(20)},
    {.name = "rate_key_scaling_adds_two_per_block_above_the_octave",
     .shape = [](tone_spec& t) { t.ar = 10; t.ksr = 1; t.ks_octave = 4; },
     .block = 7, .expect = attack_ms(26)},
    {.name = "rate_key_scaling_adds_fnum_bit_9",
     .shape = [](tone_spec& t) { t.ar = 10; t.ksr = 1; t.ks_octave = 4; },
     .block = 7, .fnum = 512, .expect = attack_ms(27)},
    {.name = "rate_key_scaling_below_the_octave_slows_the_attack",
     .shape = [](tone_spec& t) { t.ar = 10; t.ksr = 1; t.ks_octave = 5; },
     .block = 2, .expect = attack_ms(14)},
    {.name = "rate_key_scaling_speeds_the_release",
     .shape = [](tone_spec& t) { t.rr = 14; t.ksr = 1; },
     .block = 6, .key_off_ms = 100, .what = measure::fall_db_per_s, .from_ms = 3, .to_ms = 23,
     .expect = fall_db_per_s(40)},
    {.name = "rate_key_scaling_speeds_the_decay",
     .shape = [](tone_spec& t) { t.dr = 8; t.sl = 15; t.ksr = 1; },
     .block = 6, .what = measure::fall_db_per_s, .from_ms = 3, .to_ms = 103, .expect = fall_db_per_s(28)},
    {.name = "rate_key_scaling_speeds_the_sustain",
     .shape = [](tone_spec& t) { t.sr = 8; t.ksr = 1; },
     .block = 6, .what = measure::fall_db_per_s, .from_ms = 3, .to_ms = 103, .expect = fall_db_per_s(28)},

    // Release at the sustain rate: only with the tone's flag and the mix voice's hold together.
    {.name = "release_at_sustain_rate_while_the_mix_voice_holds",
     .shape = [](tone_spec& t) { sustain_12_release_20(t); t.release_at_sr = 1; },
     .hold = 1, .key_off_ms = 100, .what = measure::fall_db_per_s, .from_ms = 10, .to_ms = 210,
     .expect = fall_db_per_s(24)},
    {.name = "release_at_sustain_rate_starts_at_a_key_off_in_the_decay",
     .shape = [](tone_spec& t) { decay_14_sustain_12_release_20(t); t.release_at_sr = 1; },
     .hold = 1, .key_off_ms = 100, .what = measure::fall_db_per_s, .from_ms = 3, .to_ms = 103,
     .expect = fall_db_per_s(24)},
    {.name = "release_at_sustain_rate_needs_the_hold",
     .shape = [](tone_spec& t) { sustain_12_release_20(t); t.release_at_sr = 1; },
     .key_off_ms = 100, .what = measure::fall_db_per_s, .from_ms = 3, .to_ms = 23,
     .expect = fall_db_per_s(40)},
    {.name = "hold_alone_releases_at_the_release_rate",
     .shape = sustain_12_release_20,
     .hold = 1, .key_off_ms = 100, .what = measure::fall_db_per_s, .from_ms = 3, .to_ms = 23,
     .expect = fall_db_per_s(40)},
    {.name = "clearing_the_hold_returns_the_release_to_its_rate",
     .shape = [](tone_spec& t) { sustain_12_release_20(t); t.release_at_sr = 1; },
     .hold = 1, .key_off_ms = 100, .drop_hold_ms = 20, .what = measure::fall_db_per_s, .from_ms = 3,
     .to_ms = 23, .expect = fall_db_per_s(40)},
    {.name = "ignored_key_off_keeps_the_sustain_rate",
     .shape = [](tone_spec& t) { sustain_12_release_20(t); t.ignore_off = 1; },
     .key_off_ms = 100, .what = measure::fall_db_per_s, .from_ms = 10, .to_ms = 210,
     .expect = fall_db_per_s(24)},
    // Attack rate 6 (index 12), 614 ms: the key-off comes before a quarter of the rise.
    {.name = "ignored_key_off_keeps_the_attack_rising",
     .shape = [](tone_spec& t) { t.ar = 6; t.rr = 20; t.ignore_off = 1; },
     .key_off_ms = 100, .expect = attack_ms(12)},
    {.name = "ignored_key_off_keeps_the_decay_rate",
     .shape = [](tone_spec& t) { decay_14_sustain_12_release_20(t); t.ignore_off = 1; },
     .key_off_ms = 100, .what = measure::fall_db_per_s, .from_ms = 3, .to_ms = 63, .expect = fall_db_per_s(28)},

    // The pitch envelope after a key-off.
    {.name = "pitch_envelope_releases_toward_its_last_level",
     .shape = pitch_released_to_127,
     .key_off_ms = 100, .what = measure::pitch_cents, .from_ms = 50, .to_ms = 150, .expect = octave_up},
    {.name = "pitch_envelope_hold_stops_its_release",
     .shape = [](tone_spec& t) { pitch_released_to_127(t); t.peg_hold = 1; },
     .hold = 1, .key_off_ms = 100, .what = measure::pitch_cents, .from_ms = 50, .to_ms = 150, .expect = 0},
    {.name = "pitch_envelope_hold_needs_the_mix_voice_hold",
     .shape = [](tone_spec& t) { pitch_released_to_127(t); t.peg_hold = 1; },
     .key_off_ms = 100, .what = measure::pitch_cents, .from_ms = 50, .to_ms = 150, .expect = octave_up},
    {.name = "pitch_envelope_ignores_key_off",
     .shape = [](tone_spec& t) { pitch_released_to_127(t); t.peg_ignore_off = 1; },
     .key_off_ms = 100, .what = measure::pitch_cents, .from_ms = 50, .to_ms = 150, .expect = 0},
    // Rate 20: 1524 / 65536 cents a sample at 48000 Hz, 1116 cents a second at every rate.
    {.name = "pitch_envelope_glides_at_its_rate_per_second",
     .shape = [](tone_spec& t) { t.peg_on = 1; t.peg_rate = {20, 0, 0, 0}; t.peg_level = {0, 127, 127, 127, 0}; },
     .what = measure::pitch_cents, .from_ms = 475, .to_ms = 525, .expect = 1524.0 / 65536 * 48000 * 0.5},
};

void PrintTo(const envelope_case& c, std::ostream* os) { *os << c.name; }

uint32_t samples(double ms, uint32_t rate) { return static_cast<uint32_t>(ms * rate / 1000); }

// The mean magnitude over the millisecond around sample mid.
double level_at(const std::vector<int>& x, size_t mid, uint32_t rate)
{
    const size_t half = rate / 2000;
    double sum = 0;
    for (size_t i = mid - half; i < mid + half; ++i) {
        sum += std::abs(x[i]);
    }
    return sum / double(2 * half);
}

// Where x first reaches level, between samples.
double crossing(const std::vector<int>& x, double level)
{
    for (size_t i = 1; i < x.size(); ++i) {
        if (x[i] >= level) {
            return double(i - 1) + (level - x[i - 1]) / double(x[i] - x[i - 1]);
        }
    }
    return -1;
}

class wave_envelope_rule : public ::testing::TestWithParam<std::tuple<envelope_case, uint32_t>> {
protected:
    void TearDown() override { Hw_Terminate(); }

    // Plays the case and answers what it measures.
    double measured(const envelope_case& c, uint32_t rate)
    {
        EXPECT_EQ(Hw_Initialize(rate, 0, quiet_callback), 0);
        tone_spec t;
        c.shape(t);
        // Levels from a constant tone; pitch from a sine of period 64, 750 Hz at block 5.
        const bool pitch = c.what == measure::pitch_cents;
        t.loop = 0;
        t.end = pitch ? 256 : 16;
        write_memory(header_address, encode_header(t));
        write_memory(t.start, pcm16_bytes(pitch ? sine_samples(256, 64, 20000) : std::vector<int16_t>(16, 20000)));
        unity_levels();
        set_hold(c.hold);
        key_tone(0, static_cast<uint8_t>(c.block), c.fnum);

        // The output from the key-on, and the sample at which the last event came.
        std::vector<int> out;
        size_t last_event = 0;
        auto play = [&](uint32_t n) {
            const auto more = generate(n);
            out.insert(out.end(), more.begin(), more.end());
        };
        if (c.key_off_ms > 0) {
            play(samples(c.key_off_ms, rate));
            key_off(0);
            last_event = out.size();
        }
        if (c.drop_hold_ms > 0) {
            play(samples(c.drop_hold_ms, rate));
            set_hold(0);
            last_event = out.size();
        }
        if (c.what == measure::attack_ms) {
            play(samples(c.expect * 1.5 + 20, rate) - static_cast<uint32_t>(out.size()));
            const double top = level_at(out, out.size() - samples(2, rate), rate);
            EXPECT_GT(top, 5000);
            return 2 * (crossing(out, 0.75 * top) - crossing(out, 0.25 * top)) * 1000 / rate;
        }
        play(samples(c.to_ms + 5, rate));
        const size_t from = last_event + samples(c.from_ms, rate), to = last_event + samples(c.to_ms, rate);
        if (c.what == measure::fall_db_per_s) {
            const double first = level_at(out, from, rate), last = level_at(out, to, rate);
            EXPECT_GT(last, 20) << "the window reaches down into the rounding";
            return -db(last / first) * 1000 / (c.to_ms - c.from_ms);
        }
        const double hz = zero_crossing_hz(out, from, to, rate);
        return 1200 * std::log2(hz / 750.0);
    }

    static void set_hold(int hold)
    {
        write_voice(11, 0x00); // mix voice 0, without a reset
        write_voice(14, static_cast<uint8_t>(hold & 1));
    }
};

TEST_P(wave_envelope_rule, holds_through_the_ports)
{
    const auto& [c, rate] = GetParam();
    const double got = measured(c, rate);
    switch (c.what) {
    case measure::attack_ms:
        EXPECT_NEAR(got, c.expect * time_scale(rate), c.expect * time_scale(rate) * 0.01);
        break;
    case measure::fall_db_per_s:
        EXPECT_NEAR(got, c.expect / time_scale(rate), c.expect / time_scale(rate) * 0.01);
        break;
    case measure::pitch_cents:
        EXPECT_NEAR(got, c.expect, 6.0);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(cases, wave_envelope_rule,
                         ::testing::Combine(::testing::ValuesIn(cases), ::testing::Values(48000u, 22050u)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_at_" +
                                    std::to_string(std::get<1>(info.param));
                         });

} // namespace

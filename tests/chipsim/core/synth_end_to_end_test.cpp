// The wavetable synth through the exported interface: partial registers
// written through burst runs, the engine level through control register 29,
// and pitches, levels, grain periods and filtering measured on Hw_Generate's
// output at every rate.
#include <cmath>
#include <vector>

#include "chip_fixture.h"
#include "chipsim/effects/tone_measure.h"

using namespace chip_test;

namespace {

constexpr uint32_t every_rate[] = {48000, 44100, 32000, 24000, 22050};

struct partial {
    uint8_t wave = 0;
    uint8_t level = 127; // 127: silent
    uint8_t block = 0;
    uint16_t fnum = 0;
};

// The frequency the chip gives a partial at a rate: a phase step of
// (0xBB80000 / rate) x (F-number << block) on a 32-bit phase.
double partial_hz(const partial& p, uint32_t rate)
{
    const double step = static_cast<double>((0xBB80000u / rate) * (static_cast<uint32_t>(p.fnum) << p.block));
    return step * rate / 4294967296.0;
}

// Level index k is k x 0.75 dB down from full scale.
double partial_db(const partial& p) { return -0.75 * p.level; }

// The synth audible at unity: master, engine, mix voice 0 and group 0 at 31,
// volume 31, centre pan raised by pan mode to about unity.
void start_synth(uint32_t rate)
{
    Hw_Terminate();
    ASSERT_EQ(Hw_Initialize(rate, 0, quiet_callback), 0);
    write_control(24, 0x7C);
    write_control(25, 0x7C);
    write_control(29, 0x7C);
    write_voice(11, 0x40);
    write_voice(12, 0x7C);
    write_voice(114, 0x40);
    write_voice(115, 0x7C);
    write_voice(92, 0x7C);
    write_voice(91, 0x41);
}

void write_partials(const std::vector<partial>& partials, bool steady, uint8_t block, uint16_t fnum)
{
    for (uint32_t k = 0; k < 8; ++k) {
        const partial p = k < partials.size() ? partials[k] : partial{};
        write_voice(static_cast<uint8_t>(50 + k), p.wave);
        write_voice(static_cast<uint8_t>(58 + 3 * k), p.level);
        write_voice(static_cast<uint8_t>(59 + 3 * k), static_cast<uint8_t>((p.block << 3) | (p.fnum >> 7)));
        write_voice(static_cast<uint8_t>(60 + 3 * k), p.fnum & 0x7F);
    }
    write_voice(82, static_cast<uint8_t>((steady ? 0x40 : 0) | (block << 3) | (fnum >> 7)));
    write_voice(83, fnum & 0x7F); // commits the set
}

void key(bool on) { write_voice(85, on ? 0x40 : 0x00); }

std::vector<int32_t> generate(uint32_t n)
{
    std::vector<int16_t> left(n), right(n);
    Hw_Generate(left.data(), right.data(), n);
    return {left.begin(), left.end()};
}

std::vector<int32_t> slice(const std::vector<int32_t>& x, size_t from, size_t count)
{
    return {x.begin() + static_cast<std::ptrdiff_t>(from), x.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

// The frequency near guess with the largest Hann-weighted amplitude.
double peak_hz(const std::vector<int32_t>& x, double guess, double rate)
{
    double best = guess, best_amp = 0;
    for (double step : {0.5, 0.02}) {
        const double centre = best;
        for (double f = centre - 40 * step; f <= centre + 40 * step; f += step) {
            const double a = tone::amplitude_at(x, f, rate);
            if (a > best_amp) {
                best_amp = a;
                best = f;
            }
        }
    }
    return best;
}

double rms(const std::vector<int32_t>& x)
{
    double s = 0;
    for (int32_t v : x)
        s += static_cast<double>(v) * v;
    return std::sqrt(s / static_cast<double>(x.size()));
}

// The chip stops after every test, also after a failed assertion.
class SynthEndToEnd : public ::testing::Test {
protected:
    void TearDown() override { Hw_Terminate(); }
};

// Three partials in steady mode, well above the block-rate noise that steady
// mode adds to every partial.
const std::vector<partial> three_partials = {
    {.wave = 0, .level = 12, .block = 6, .fnum = 700},  // about 2051 Hz, -9 dB
    {.wave = 0, .level = 16, .block = 7, .fnum = 500},  // about 2930 Hz, -12 dB
    {.wave = 0, .level = 24, .block = 7, .fnum = 900},  // about 5273 Hz, -18 dB
};

TEST_F(SynthEndToEnd, SteadyPartialsSoundAtTheirFixedPitchesAtEveryRate)
{
    for (uint32_t rate : every_rate) {
        SCOPED_TRACE(rate);
        start_synth(rate);
        write_partials(three_partials, true, 4, 583);
        key(true);
        const auto x = slice(generate(rate), rate / 4, rate / 2);
        for (const partial& p : three_partials) {
            const double f = partial_hz(p, rate);
            EXPECT_NEAR(peak_hz(x, f, rate), f, 0.05) << p.fnum;
        }
    }
}

// At 48000 Hz the output path adds no rate conversion, so each partial's level
// shows as written: 0.75 dB per step below full scale. The block-rate noise of
// steady mode, added to each partial before its amplitude, clips the sine's
// peaks now and then and takes about 0.2 dB.
TEST_F(SynthEndToEnd, SteadyPartialsSoundAtTheirLevels)
{
    start_synth(48000);
    write_partials(three_partials, true, 4, 583);
    key(true);
    const auto x = slice(generate(48000), 12000, 24000);
    for (const partial& p : three_partials)
        EXPECT_NEAR(tone::db(tone::amplitude_at(x, partial_hz(p, 48000), 48000) / 32767.0), partial_db(p) - 0.2, 0.15)
            << p.fnum;
}

// The voice pitch moves the grain, never the partials.
TEST_F(SynthEndToEnd, VoicePitchAndPitchRatioLeaveThePartialsWhereTheyAre)
{
    start_synth(48000);
    write_partials(three_partials, true, 2, 100);
    write_voice(16, 0x20); // mix voice 0 pitch ratio 4.0
    write_voice(17, 0x00);
    key(true);
    const auto x = slice(generate(48000), 12000, 24000);
    for (const partial& p : three_partials)
        EXPECT_NEAR(peak_hz(x, partial_hz(p, 48000), 48000), partial_hz(p, 48000), 0.05);
}

// Normal mode: each grain restarts the partials from phase 0 at full amplitude,
// so the voice repeats every grain length + 1 samples, grain length being the
// rate divided by the voice frequency; the partial stays a spectral peak.
TEST_F(SynthEndToEnd, TheGrainRepeatsAtTheVoicePitchAtEveryRate)
{
    const partial formant{.wave = 0, .level = 0, .block = 6, .fnum = 700}; // about 2051 Hz
    for (uint32_t rate : every_rate) {
        SCOPED_TRACE(rate);
        start_synth(rate);
        write_partials({formant}, false, 4, 583); // voice frequency 427 Hz
        key(true);
        const auto x = slice(generate(rate), rate / 10, 8192);
        const uint32_t period = rate / 427 + 1;
        // The lag of the strongest self-similarity is the grain period.
        uint32_t best_lag = 0;
        double best = -1e300;
        for (uint32_t lag = period / 2; lag <= period * 3 / 2; ++lag) {
            double c = 0;
            for (size_t i = 0; i + lag < x.size(); ++i)
                c += static_cast<double>(x[i]) * x[i + lag];
            if (c > best) {
                best = c;
                best_lag = lag;
            }
        }
        EXPECT_EQ(best_lag, period);
        // One sample of period below the voice pitch.
        const double fundamental = static_cast<double>(rate) / period;
        EXPECT_LT(fundamental, 427.0);
        EXPECT_GT(fundamental, 427.0 * 0.98);
        // Of the grain's harmonics the ones around the partial are the strongest.
        double strongest = 0, at_formant = 0;
        for (uint32_t h = 1; h * fundamental < rate / 2.0; ++h) {
            const double a = tone::amplitude_at(x, h * fundamental, rate);
            strongest = std::max(strongest, a);
            if (std::abs(h * fundamental - partial_hz(formant, rate)) < fundamental)
                at_formant = std::max(at_formant, a);
        }
        EXPECT_EQ(at_formant, strongest);
    }
}

// Steady mode holds its level for as long as the key is held, with no grain;
// a key-off ends it within the short fade.
TEST_F(SynthEndToEnd, SteadyModeHoldsUntilTheKeyIsReleased)
{
    const partial p{.wave = 0, .level = 4, .block = 6, .fnum = 700};
    for (uint32_t rate : every_rate) {
        SCOPED_TRACE(rate);
        start_synth(rate);
        write_partials({p}, true, 4, 583);
        key(true);
        const auto x = generate(2 * rate);
        const double f = partial_hz(p, rate);
        const uint32_t window = rate / 10;
        const double first = tone::amplitude_at(slice(x, window, window), f, rate);
        // The block-rate noise, clipping the peaks now and then, moves the level by
        // a tenth of a dB or so.
        for (uint32_t w = 2; w < 20; ++w)
            ASSERT_NEAR(tone::db(tone::amplitude_at(slice(x, w * window, window), f, rate) / first), 0.0, 0.3) << w;
        // No grain: nothing at the grain rate's sidebands.
        const auto held = slice(x, rate / 2, rate);
        EXPECT_LT(tone::db(tone::amplitude_at(held, f + 427, rate) / first), -50.0);
        EXPECT_LT(tone::db(tone::amplitude_at(held, f - 427, rate) / first), -50.0);

        key(false);
        const auto tail = generate(rate / 10);
        EXPECT_GT(rms(slice(tail, 0, rate / 1000)), 0.0);
        // The fade takes under half a millisecond; the output path's rate converter
        // rings for a few more below 48000 Hz.
        EXPECT_LT(rms(slice(tail, rate / 200, rate / 20)), 1.0);
        if (rate == 48000) {
            EXPECT_EQ(rms(slice(tail, 10, rate / 20)), 0.0);
        }
    }
}

// A low and a high partial through the voice filter set to a cutoff near 1 kHz:
// the high one, two and a half octaves above, falls by the two-pole slope of
// about 12 dB per octave; the low one passes.
TEST_F(SynthEndToEnd, TheFilterShapesTheVoice)
{
    const partial low{.wave = 0, .level = 8, .block = 5, .fnum = 205};    // about 300 Hz
    const partial high{.wave = 0, .level = 8, .block = 7, .fnum = 1000};  // about 5859 Hz
    for (uint32_t rate : every_rate) {
        SCOPED_TRACE(rate);
        double open[2] = {}, filtered[2] = {};
        for (bool filter : {false, true}) {
            start_synth(rate);
            write_partials({low, high}, true, 4, 583);
            if (filter) {
                write_voice(87, 0x34); // sustain cutoff 6656: about 1 kHz
                write_voice(88, 0x00);
                write_voice(89, 0x1F); // the fastest sustain rate
                write_voice(86, 0x5F); // filter on, weakest resonance
            }
            key(true);
            const auto x = slice(generate(rate), rate / 2, rate / 2);
            double* out = filter ? filtered : open;
            out[0] = tone::amplitude_at(x, partial_hz(low, rate), rate);
            out[1] = tone::amplitude_at(x, partial_hz(high, rate), rate);
        }
        EXPECT_NEAR(tone::db(filtered[0] / open[0]), 0.0, 1.5) << "the low partial passes";
        EXPECT_LT(tone::db(filtered[1] / open[1]), -25.0) << "the high one is cut";
        EXPECT_GT(tone::db(filtered[1] / open[1]), -36.0) << "by the filter's slope";
    }
}

TEST_F(SynthEndToEnd, EngineLevelZeroAfterResetSilencesTheSynth)
{
    ASSERT_EQ(Hw_Initialize(48000, 0, quiet_callback), 0);
    write_control(24, 0x7C);
    write_control(25, 0x7C);
    write_voice(92, 0x7C);
    write_voice(91, 0x41);
    write_partials({{.wave = 0, .level = 0, .block = 6, .fnum = 700}}, true, 4, 583);
    key(true); // control register 29 still 0 from the reset
    EXPECT_EQ(rms(generate(4800)), 0.0);
    write_control(29, 0x7C);
    EXPECT_GT(rms(generate(4800)), 5000.0);
}

// A user waveform written into RAM and pointed to by registers 41-43: before the
// load the synth's waveform 15 is silent; afterwards a partial at F-number 0
// reads its first sample, so a grain's first output sample has that sample's
// sign and size.
TEST_F(SynthEndToEnd, UserWaveformsStartSilentAndLoadFromRam)
{
    start_synth(48000);
    write_partials({{.wave = 15, .level = 0}}, false, 1, 100);
    key(true);
    EXPECT_EQ(rms(generate(960)), 0.0) << "waveform 15 before any load";
    key(false);
    generate(48);
    std::vector<uint8_t> wave;
    for (int i = 0; i < 1024; ++i) {
        wave.push_back(0xC0); // -16384, high byte first
        wave.push_back(0x00);
    }
    write_memory(0x12000, wave);
    write_voice(41, 0x02); // 0x12000 = 2 << 15 | 0x20 << 8
    write_voice(42, 0x20);
    write_voice(43, 0x00);
    key(true);
    const auto x = generate(48);
    EXPECT_LT(x[0], -16300);
    EXPECT_GE(x[0], -16384);
}

} // namespace

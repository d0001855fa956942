// Wave voices measured on Hw_Generate's output: loops, pitches and formats,
// noise, the amplitude and pitch envelopes, vibrato, tremolo and key scaling.
#include <cmath>
#include <random>
#include <vector>

#include "wave_fixture.h"

using namespace wave_test;

namespace {

// The tone position of output sample i at one tone sample per output sample.
uint32_t looped_position(uint32_t i, uint32_t loop, uint32_t end)
{
    return i < end ? i : loop + (i - loop) % (end - loop);
}

// TVK's 4-bit coding of a sequence: the codes, and the predictor it tracks (what
// the chip must decode).
struct adpcm_coded {
    std::vector<uint8_t> bytes;
    std::vector<int> decoded;
};
adpcm_coded adpcm_encode(const std::vector<int16_t>& x)
{
    static const int factor[8] = {230, 230, 230, 230, 307, 409, 512, 614};
    adpcm_coded out;
    out.bytes.assign((x.size() + 1) / 2, 0);
    int p = 0, s = 127;
    for (size_t i = 0; i < x.size(); ++i) {
        const int d = x[i] - p;
        const int m = std::min(7, std::abs(d) / (s / 4));
        const int c = (d < 0 ? 8 : 0) | m;
        int delta = s / 8 + ((c & 4) ? s : 0) + ((c & 2) ? s / 2 : 0) + ((c & 1) ? s / 4 : 0);
        p = std::clamp((c & 8) ? p - delta : p + delta, -32768, 32767);
        s = std::clamp(s * factor[c & 7] / 256, 127, 24576);
        out.bytes[i / 2] |= static_cast<uint8_t>(i % 2 ? c << 4 : c);
        out.decoded.push_back(p);
    }
    return out;
}

class wave_voice_out : public running_chip {
protected:
    void load(const tone_spec& t, const std::vector<uint8_t>& data)
    {
        write_memory(header_address, encode_header(t));
        write_memory(t.start, data);
        unity_levels();
    }
};

// Intro samples 0-99 (a sine of period 50), then a loop of three periods of 40
// from 100 to 220. At one tone sample per output sample the output is the tone
// itself, intro first, then the loop over and over, without a seam.
TEST_F(wave_voice_out, looping_pcm16_plays_its_intro_then_its_loop_seamlessly)
{
    std::vector<int16_t> s = sine_samples(100, 50, 9000);
    const std::vector<int16_t> loop = sine_samples(120, 40, 20000);
    s.insert(s.end(), loop.begin(), loop.end());
    tone_spec t;
    t.loop = 100;
    t.end = 220;
    load(t, pcm16_bytes(s));
    key_tone(0, 5, 0);
    const auto out = generate(9600);
    std::vector<double> expect(out.size());
    for (uint32_t i = 0; i < out.size(); ++i) {
        expect[i] = s[looped_position(i, t.loop, t.end)];
    }
    expect[0] = 0; // the key-on sample: the envelope starts from 0
    const fit f = fit_scaled(expect, out, 0, out.size());
    EXPECT_GT(f.scale, 0.3);
    EXPECT_LT(f.worst, 0.01);
    EXPECT_NEAR(zero_crossing_hz(out, 1000, out.size(), 48000), 1200.0, 0.05);
}

// The pitch follows block and F-number, 48000 x (1 + fnum / 1024) x 2^(block - 5)
// tone samples a second, whatever the output rate.
TEST(wave_pitch, follows_block_and_fnum_at_every_rate)
{
    for (uint32_t rate : {48000u, 44100u, 32000u, 24000u, 22050u}) {
        for (auto [block, fnum] : {std::pair{5, 0}, {4, 512}, {6, 100}}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, block " << block << ", fnum " << fnum);
            ASSERT_EQ(Hw_Initialize(rate, 0, quiet_callback), 0);
            tone_spec t;
            t.loop = 0;
            t.end = 256;
            write_memory(header_address, encode_header(t));
            write_memory(t.start, pcm16_bytes(sine_samples(256, 64, 20000)));
            unity_levels();
            key_tone(0, static_cast<uint8_t>(block), fnum);
            const auto out = generate(rate);
            const double expect = 48000.0 * (1 + fnum / 1024.0) * std::pow(2.0, block - 5) / 64;
            EXPECT_NEAR(zero_crossing_hz(out, 2000, out.size(), rate), expect, expect * 5e-5);
            Hw_Terminate();
        }
    }
}

// The same looping sine stored as 8-bit signed, 8-bit unsigned and ADPCM data
// plays those samples at the same pitch.
TEST_F(wave_voice_out, eight_bit_and_adpcm_tones_play_their_samples_at_their_pitch)
{
    const std::vector<int16_t> s = sine_samples(240, 40, 20000);
    const adpcm_coded coded = adpcm_encode(s);
    struct format_case {
        int format;
        std::vector<uint8_t> bytes;
        std::vector<int> expect;
    } cases[3];
    cases[0].format = 3;
    cases[1].format = 2;
    for (int16_t x : s) {
        const int8_t b = static_cast<int8_t>(x >> 8);
        cases[0].bytes.push_back(static_cast<uint8_t>(b));
        cases[0].expect.push_back(b * 256);
        cases[1].bytes.push_back(static_cast<uint8_t>(b + 128));
        cases[1].expect.push_back(b * 256);
    }
    cases[2] = {0, coded.bytes, coded.decoded};
    for (const format_case& c : cases) {
        SCOPED_TRACE(c.format);
        Hw_Terminate();
        ASSERT_EQ(Hw_Initialize(48000, 0, quiet_callback), 0);
        tone_spec t;
        t.format = c.format;
        t.loop = 40;
        t.end = 240;
        load(t, c.bytes);
        key_tone(0, 5, 0);
        const auto out = generate(9600);
        std::vector<double> expect(out.size());
        for (uint32_t i = 1; i < out.size(); ++i) {
            expect[i] = c.expect[looped_position(i, t.loop, t.end)];
        }
        const fit f = fit_scaled(expect, out, 0, out.size());
        EXPECT_GT(f.scale, 0.3);
        EXPECT_LT(f.worst, 0.01);
        EXPECT_NEAR(zero_crossing_hz(out, 1000, out.size(), 48000), 1200.0, 0.05);
    }
}

// An ADPCM loop of 29000 samples: every pass replays the samples decoded on the
// first, also those more than 16384 positions back.
TEST_F(wave_voice_out, adpcm_loop_longer_than_16384_samples_replays_its_own_samples)
{
    std::mt19937 rng(7);
    std::vector<uint8_t> bytes(15000);
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(rng());
    }
    tone_spec t;
    t.format = 0;
    t.loop = 1000;
    t.end = 30000;
    load(t, bytes);
    key_tone(0, 5, 0);
    const auto out = generate(61000);
    int differ = 0;
    for (uint32_t i = 2048; i < 30000; ++i) {
        differ += out[i] != out[i + 29000];
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(peak(out, 2048, 30000), 1000);
}

// A noise voice: broadband, no period, silent again after its release.
TEST_F(wave_voice_out, noise_voice_sounds_without_a_period_and_releases)
{
    tone_spec t;
    t.noise = 1;
    t.rr = 31;
    load(t, {});
    key_tone(0, 5, 0);
    const auto out = generate(48000);
    EXPECT_GT(rms(out, 1000, out.size()), 2000);
    // No period: no shift up to 2000 samples brings the signal back onto itself.
    double worst = 0;
    for (size_t lag = 1; lag <= 2000; ++lag) {
        double c = 0, e = 0;
        for (size_t i = 1000; i + lag < 20000; ++i) {
            c += double(out[i]) * out[i + lag];
            e += double(out[i]) * out[i];
        }
        worst = std::max(worst, std::abs(c / e));
    }
    EXPECT_LT(worst, 0.5);
    key_off(0);
    const auto tail = generate(4800);
    EXPECT_EQ(peak(tail, 2400, tail.size()), 0);
}

// A tone of constant samples shows the envelope itself.
class wave_envelope : public wave_voice_out {
protected:
    void play(tone_spec t, uint8_t block = 5)
    {
        t.loop = 0;
        t.end = 16;
        load(t, pcm16_bytes(std::vector<int16_t>(16, 20000)));
        key_tone(0, block, 0);
    }
};

// Attack rate 10 (index 20): a linear rise over 12288 ms / (5 << 4) = 153.6 ms.
TEST_F(wave_envelope, attack_rises_over_its_time)
{
    tone_spec t;
    t.ar = 10;
    play(t);
    const auto out = generate(24000);
    const int top = out.back();
    ASSERT_GT(top, 5000);
    const auto half = std::find_if(out.begin(), out.end(), [&](int x) { return x >= top / 2; }) - out.begin();
    EXPECT_NEAR(half / 48.0, 76.8, 1.0);
    const auto full = std::find_if(out.begin(), out.end(), [&](int x) { return x >= top; }) - out.begin();
    EXPECT_NEAR(full / 48.0, 153.6, 1.0);
}

// Decay to sustain level 4 (-12 dB), then key-off: release rate 14 (index 28)
// falls 96 dB in 344064 ms / (4 << 7) = 672 ms.
TEST_F(wave_envelope, decays_to_its_sustain_level_and_releases_at_its_rate)
{
    tone_spec t;
    t.dr = 24;
    t.sl = 4;
    t.rr = 14;
    play(t);
    const auto out = generate(48000);
    const double full = rms(out, 1, 2);
    EXPECT_NEAR(db(rms(out, 40000, 48000) / full), -12.0, 0.2);
    key_off(0);
    const auto tail = generate(48000);
    const double at50 = rms(tail, 2400 - 48, 2400 + 48);
    const double at250 = rms(tail, 12000 - 48, 12000 + 48);
    EXPECT_NEAR(db(at250 / at50), -96.0 * 200 / 672, 0.5);
}

// Re-keying a tone that holds at full level (attack 31, key-off ignored) starts
// a new attack from full scale: no sample drops to silence.
TEST_F(wave_envelope, rekeying_a_full_level_tone_keeps_every_sample)
{
    tone_spec t;
    t.ignore_off = 1;
    play(t);
    const auto first = generate(2048);
    const int steady = first.back();
    ASSERT_GT(steady, 5000);
    key_off(0);
    generate(64);
    write_voice(10, 0x40);
    const auto again = generate(256);
    EXPECT_GT(*std::min_element(again.begin(), again.end()), steady * 9 / 10);
}

// Level key scaling 3 (6 dB per octave): one block above the key-scaling octave
// is 6 dB quieter; at the octave it is not scaled.
TEST_F(wave_envelope, level_key_scaling_lowers_higher_blocks)
{
    tone_spec t;
    t.ksl = 3;
    t.ks_octave = 4;
    play(t, 4);
    const double at4 = rms(generate(4800), 2400, 4800);
    write_voice(7, 5 << 3);
    write_voice(8, 0);
    const double at5 = rms(generate(4800), 2400, 4800);
    EXPECT_NEAR(db(at5 / at4), -6.0, 0.1);
}

class wave_pitch_mod : public wave_voice_out {
protected:
    void play(tone_spec t)
    {
        t.loop = 0;
        t.end = 256;
        load(t, pcm16_bytes(sine_samples(256, 64, 20000)));
        key_tone(0, 5, 0);
    }
    // Frequencies of consecutive windows.
    static std::vector<double> track(const std::vector<int>& x, size_t window)
    {
        std::vector<double> f;
        for (size_t i = 2000; i + window <= x.size(); i += window) {
            f.push_back(zero_crossing_hz(x, i, i + window, 48000));
        }
        return f;
    }
};

// Pitch envelope level 127 (1200.15 cents) held from key-on: an octave up.
TEST_F(wave_pitch_mod, pitch_envelope_level_offsets_the_pitch)
{
    tone_spec t;
    t.peg_on = 1;
    t.peg_level = {127, 0, 0, 0, 0};
    play(t);
    const auto out = generate(24000);
    EXPECT_NEAR(zero_crossing_hz(out, 2000, out.size(), 48000), 750.0 * std::pow(2.0, 1200.15 / 1200), 0.3);
}

// From level 0 toward level 127 at rate 20 (1524 / 65536 cents a sample): about
// 1116 cents a second, so the octave is reached after about 1.075 s.
TEST_F(wave_pitch_mod, pitch_envelope_glides_at_its_rate)
{
    tone_spec t;
    t.peg_on = 1;
    t.peg_rate = {20, 0, 0, 0};
    t.peg_level = {0, 127, 127, 127, 0};
    play(t);
    const auto out = generate(96000);
    const double speed = 1524.0 / 65536 * 48000; // cents per second
    const double at_half = zero_crossing_hz(out, 24000 - 1200, 24000 + 1200, 48000);
    EXPECT_NEAR(1200 * std::log2(at_half / 750.0), speed * 0.5, 8.0);
    EXPECT_NEAR(zero_crossing_hz(out, 72000, 96000, 48000), 750.0 * std::pow(2.0, 1200.15 / 1200), 0.3);
}

// Wide vibrato of the mix voice (row 31: +-103.85 cents) at LFO rate 1 (4.2 Hz).
TEST_F(wave_pitch_mod, vibrato_swings_the_pitch_by_its_row)
{
    tone_spec t;
    t.vib_on = 1;
    t.lfo_rate = 1;
    play(t);
    write_voice(11, 0x00);
    write_voice(15, 0x41);
    const auto f = track(generate(96000), 480);
    const auto [lo, hi] = std::minmax_element(f.begin(), f.end());
    EXPECT_NEAR(1200 * std::log2(*hi / *lo), 2 * 103.85, 8.0);
    // 4.2 cycles a second: upward crossings of the centre pitch.
    int cycles = 0;
    for (size_t i = 1; i < f.size(); ++i) {
        cycles += f[i - 1] < 750.0 && f[i] >= 750.0;
    }
    EXPECT_NEAR(cycles, 4.2 * f.size() * 0.01, 1.0);
}

// Tremolo of the mix voice, depth 4 (code 3), with the tone's tremolo on: row 2,
// a swing of 5.8 dB.
TEST_F(wave_pitch_mod, tremolo_swings_the_level_by_its_row)
{
    tone_spec t;
    t.trem_on = 1;
    t.lfo_rate = 1;
    play(t);
    write_voice(11, 0x00);
    write_voice(14, 0x40);
    const auto out = generate(96000);
    std::vector<double> levels;
    for (size_t i = 2048; i + 256 <= out.size(); i += 256) {
        levels.push_back(rms(out, i, i + 256));
    }
    const auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
    EXPECT_NEAR(db(*hi / *lo), 5.8, 0.3);
}

} // namespace

namespace {

// A 16-bit sine of 6 kHz through the voice filter with its cutoff held low
// (level 4096, a few hundred Hz) comes out far quieter than without the filter;
// with the cutoff at the top it passes.
TEST_F(wave_voice_out, voice_filter_shapes_the_tone)
{
    auto level_with = [&](int filter, int cutoff) {
        Hw_Terminate();
        EXPECT_EQ(Hw_Initialize(48000, 0, quiet_callback), 0);
        tone_spec t;
        t.filter = filter;
        t.end = 256;
        t.filter_block[0] = 0x1F; // weakest resonance
        for (int i = 0; i < 5; ++i) {
            t.filter_block[2 + 2 * i] = static_cast<uint8_t>(cutoff >> 8);
            t.filter_block[3 + 2 * i] = static_cast<uint8_t>(cutoff & 0xFF);
        }
        load(t, pcm16_bytes(sine_samples(256, 8, 20000)));
        key_tone(0, 5, 0);
        const auto out = generate(9600);
        return rms(out, 4800, out.size());
    };
    const double dry = level_with(0, 0);
    ASSERT_GT(dry, 1000);
    EXPECT_LT(db(level_with(1, 4096) / dry), -30.0);
    EXPECT_GT(level_with(1, 8184), dry / 4);
}

// A noise voice through its filter (filtered sample by sample) still sounds, and
// a low cutoff takes most of it away.
TEST_F(wave_voice_out, filtered_noise_voice_sounds_through_its_filter)
{
    tone_spec t;
    t.noise = 1;
    t.filter = 1;
    t.filter_block[0] = 0x1F;
    for (int i = 0; i < 5; ++i) {
        t.filter_block[2 + 2 * i] = 0x14; // level 5120
    }
    load(t, {});
    key_tone(0, 5, 0);
    const auto filtered = generate(24000);
    Hw_Terminate();
    ASSERT_EQ(Hw_Initialize(48000, 0, quiet_callback), 0);
    t.filter = 0;
    load(t, {});
    key_tone(0, 5, 0);
    const auto plain = generate(24000);
    const double f = rms(filtered, 2400, filtered.size());
    EXPECT_GT(f, 10);
    // About -10 dB; the noise the voice draws depends on what every other noise
    // user drew before it, so the bound leaves a margin.
    EXPECT_LT(db(f / rms(plain, 2400, plain.size())), -9.0);
}

// The mute bit acts at once; the voice runs on and sounds again when unmuted.
TEST_F(wave_voice_out, mute_silences_at_once_and_the_voice_runs_on)
{
    tone_spec t;
    t.end = 256;
    load(t, pcm16_bytes(sine_samples(256, 64, 20000)));
    key_tone(0, 5, 0);
    EXPECT_GT(peak(generate(4800), 2400, 4800), 1000);
    write_voice(10, 0x60);
    EXPECT_EQ(peak(generate(4800), 0, 4800), 0);
    write_voice(10, 0x40);
    EXPECT_GT(peak(generate(4800), 0, 4800), 1000);
}

// Register 10 with key and envelope reset together on a sounding voice: the
// envelope restarts from 0 in the same block (the first sample after the block
// boundary is silent, the attack follows).
TEST_F(wave_voice_out, key_with_envelope_reset_restarts_the_attack)
{
    tone_spec t;
    t.end = 16;
    t.ar = 20;
    load(t, pcm16_bytes(std::vector<int16_t>(16, 20000)));
    key_tone(0, 5, 0);
    const int full = generate(48000).back();
    ASSERT_GT(full, 5000);
    write_voice(10, 0x00);
    write_voice(10, 0x50);
    const auto out = generate(4800);
    EXPECT_LT(out[0], full / 10);
    EXPECT_GT(out.back(), full / 2);
}

} // namespace

namespace {

class wave_lifecycle : public wave_voice_out {
protected:
    tone_spec constant_tone()
    {
        tone_spec t;
        t.end = 16;
        t.rr = 31;
        return t;
    }
    void load_constant() { load(constant_tone(), pcm16_bytes(std::vector<int16_t>(16, 20000))); }
};

// Keyed on and off before the same block: the note starts and is released one
// block (32 samples) later.
TEST_F(wave_lifecycle, key_on_and_off_in_one_block_plays_one_block)
{
    load_constant();
    key_tone(0, 5, 0);
    write_voice(10, 0x00);
    const auto out = generate(480);
    EXPECT_GT(out[31], 5000);
    EXPECT_GT(out[32], 5000);  // the release starts at the second block...
    EXPECT_LT(out[40], out[32]); // ...and falls from there
    EXPECT_EQ(peak(out, 300, out.size()), 0);
}

// An envelope reset with the key off retires the voice: a key-on waits until a
// tone is loaded again, and then starts the note in the block the tone arrives.
TEST_F(wave_lifecycle, reset_voice_waits_for_a_tone_to_take_a_key_on)
{
    load_constant();
    key_tone(0, 5, 0);
    ASSERT_GT(peak(generate(480), 0, 480), 5000);
    write_voice(10, 0x10); // key off and envelope reset
    generate(64);
    write_voice(10, 0x40);
    EXPECT_EQ(peak(generate(960), 0, 960), 0) << "no tone: the key-on waits";
    write_voice(3, static_cast<uint8_t>((header_address >> 1) & 0x7F));
    const auto out = generate(480);
    EXPECT_GT(out[1], 5000);
}

} // namespace

namespace {

std::array<std::vector<int32_t>, 8> generate_eight(uint32_t n)
{
    std::array<std::vector<int32_t>, 8> out;
    int32_t* p[8];
    for (int e = 0; e < 8; ++e) {
        out[e].assign(n, 0);
        p[e] = out[e].data();
    }
    Hw_GenerateEx(p, n, 1);
    return out;
}

double rms32(const std::vector<int32_t>& x, size_t from)
{
    double s = 0;
    for (size_t i = from; i < x.size(); ++i) {
        s += double(x[i]) * x[i];
    }
    return std::sqrt(s / double(x.size() - from));
}

// A mix voice routed to direct output 2 sends the dry signal there, unpanned,
// and nothing to the main pair; the alternative mode of the group adds nothing.
TEST_F(wave_voice_out, routing_picks_the_direct_output_or_none)
{
    tone_spec t;
    t.end = 256;
    load(t, pcm16_bytes(sine_samples(256, 64, 20000)));
    key_tone(0, 5, 0);
    write_voice(11, 0x00);
    write_voice(20, 0x40 | (2 << 4));
    auto out = generate_eight(4800);
    EXPECT_GT(rms32(out[4], 2400), 3000);
    for (int e : {0, 1, 2, 3, 5, 6, 7}) {
        EXPECT_EQ(rms32(out[e], 2400), 0) << "output " << e;
    }
    write_voice(20, 0x00);    // back to the group's routing
    write_voice(114, 0x00);
    write_voice(121, 1 << 5); // group 0: the alternative pair
    out = generate_eight(4800);
    for (int e = 0; e < 8; ++e) {
        EXPECT_EQ(rms32(out[e], 2400), 0) << "output " << e;
    }
}

} // namespace

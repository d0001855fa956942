// A wave voice sample by sample: the five renderers (noise, ADPCM, 16-bit, 8-bit
// unsigned and signed), each of which steps the amplitude envelope, makes the
// sample (linearly interpolated at the 16.16 position) and advances the position
// by the pitch step with the pitch envelope, loop and end; and the per-block
// computations the render runs before them (key scaling, envelope rates and
// levels, vibrato and tremolo rows, the LFO).
#include <algorithm>

#include "chipsim/sample/wave_engine.h"
#include "chipsim/tables/fm_tables.h"
#include "chipsim/tables/wave_tables.h"
#include "chipsim/voice/sound_memory.h"

namespace {

// One step of the amplitude envelope; false when it is off (the sample is 0 and
// nothing else moves).
inline bool step_amplitude(wave_voice& v)
{
    switch (v.eg_state) {
    case wave_eg_off:
        return false;
    case wave_eg_key_on:
        v.phase = 0;
        v.eg_state = wave_eg_attack;
        return true;
    case wave_eg_attack: {
        // In 64 bits: a full-scale level plus a full-scale step must not wrap to
        // silence when a sustaining tone is keyed again.
        const uint64_t l = uint64_t{v.eg_level} + v.attack_inc;
        if (l >= wave_eg_full_scale) {
            v.eg_level = wave_eg_full_scale;
            v.eg_state = wave_eg_decay;
        } else {
            v.eg_level = static_cast<uint32_t>(l);
        }
        return true;
    }
    case wave_eg_decay:
        v.eg_level = static_cast<uint32_t>((uint64_t{v.eg_level} * v.decay_mul) >> 30);
        if (v.eg_level == 0) {
            v.eg_state = wave_eg_off;
        } else if (v.eg_level <= v.sustain_level) {
            v.eg_state = wave_eg_sustain;
        }
        return true;
    case wave_eg_sustain:
        v.eg_level = static_cast<uint32_t>((uint64_t{v.eg_level} * v.sustain_mul) >> 30);
        if (v.eg_level == 0) {
            v.eg_state = wave_eg_off;
        }
        return true;
    default: { // release
        const uint32_t m = v.release_at_sr_active ? v.sustain_mul : v.release_mul;
        v.eg_level = static_cast<uint32_t>((uint64_t{v.eg_level} * m) >> 30);
        if (v.eg_level == 0) {
            v.eg_state = wave_eg_off;
        }
        return true;
    }
    }
}

inline int32_t envelope_gain(const wave_voice& v)
{
    return static_cast<int32_t>(((v.eg_level >> 16) * v.amp) >> 15);
}

// Moves value by inc toward target; true once it sits on the target.
inline bool approach(int32_t& value, int32_t target, int32_t inc)
{
    if (value == target) {
        return true;
    }
    if (value < target) {
        value += inc;
        if (value >= target) {
            value = target;
            return true;
        }
    } else {
        value -= inc;
        if (value <= target) {
            value = target;
            return true;
        }
    }
    return false;
}

// One unstopped step toward target.
inline void track(int32_t& value, int32_t target, int32_t inc)
{
    if (value < target) {
        value += inc;
    } else if (value > target) {
        value -= inc;
    }
}

inline void step_pitch_envelope(wave_voice& v)
{
    switch (v.peg_state) {
    case wave_eg_key_on:
        v.peg_value = v.peg_target[0];
        v.peg_state = wave_eg_attack;
        return;
    case wave_eg_attack:
        if (v.peg_inc[0] != 0 && approach(v.peg_value, v.peg_target[1], v.peg_inc[0])) {
            v.peg_state = wave_eg_decay;
        }
        return;
    case wave_eg_decay:
        if (v.peg_inc[1] != 0 && approach(v.peg_value, v.peg_target[2], v.peg_inc[1])) {
            v.peg_state = wave_eg_sustain;
        }
        return;
    case wave_eg_sustain:
        track(v.peg_value, v.peg_target[3], v.peg_inc[2]);
        return;
    case wave_eg_release:
        if (!v.peg_hold_active) {
            track(v.peg_value, v.peg_target[4], v.peg_inc[3]);
        }
        return;
    default:
        v.peg_value = 0;
        return;
    }
}

// The position after one sample: the pitch step (through the pitch envelope), then
// the loop or the end.
inline void advance(wave_voice& v)
{
    if (!v.peg_on) {
        v.phase += v.cur_step;
    } else {
        step_pitch_envelope(v);
        const int32_t ratio = wave_cents_table[static_cast<uint32_t>((v.peg_value >> 16) - 2048) & 0xFFF];
        v.phase += static_cast<uint32_t>((static_cast<int64_t>(v.cur_step) * ratio) >> 29);
    }
    const uint32_t end = v.end << 16;
    if (v.phase >= end) {
        if (v.loop >= v.end) {
            v.eg_state = wave_eg_off; // silent at once; the position stays
        } else {
            // Back by whole loop lengths until inside the loop (as a modulo, so
            // that a huge step costs no more than a small one).
            const uint32_t length = (v.end - v.loop) << 16;
            v.phase = (v.loop << 16) + (v.phase - end) % length;
        }
    }
}

// A byte of the tone's sample data: straight from the memory while inside it,
// else through the bounds-checked reader (0xFF beyond the end).
inline uint8_t sample_byte(const wave_voice& v, uint32_t offset)
{
    return offset < v.wave_bytes ? v.wave_data[offset] : sound_memory_read(v.wave_address + offset);
}

// The PCM formats: a sample from the data while all its bytes lie inside it
// (at, for a run that holds the data and its size in locals), else byte by byte
// through the bounds-checked reader.
struct pcm16_format {
    static bool inside(uint32_t i, uint32_t bytes) { return 2 * i + 1 < bytes; } // i: 16 bits, no wrap
    static int32_t at(const uint8_t* data, uint32_t i)
    {
        return static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    static int32_t sample(wave_voice& v, uint32_t i)
    {
        if (inside(i, v.wave_bytes)) {
            return at(v.wave_data, i);
        }
        return static_cast<int16_t>(sample_byte(v, 2 * i) | (sample_byte(v, 2 * i + 1) << 8));
    }
};
struct pcm8u_format {
    static bool inside(uint32_t i, uint32_t bytes) { return i < bytes; }
    static int32_t at(const uint8_t* data, uint32_t i) { return (data[i] - 128) * 256; }
    static int32_t sample(wave_voice& v, uint32_t i) { return (sample_byte(v, i) - 128) * 256; }
};
struct pcm8s_format {
    static bool inside(uint32_t i, uint32_t bytes) { return i < bytes; }
    static int32_t at(const uint8_t* data, uint32_t i) { return static_cast<int8_t>(data[i]) * 256; }
    static int32_t sample(wave_voice& v, uint32_t i) { return static_cast<int8_t>(sample_byte(v, i)) * 256; }
};
// ADPCM samples decode once per tone load into the ring, in order, as far as the
// position asks; every later read (a loop pass, a new key-on) replays the ring.
struct adpcm_format {
    static int32_t sample(wave_voice& v, uint32_t i)
    {
        int16_t* ring = v.adpcm_cache.get();
        if (i < v.adpcm_pos) {
            return ring[i & (wave_adpcm_ring - 1)];
        }
        int32_t s = 0;
        for (uint32_t p = v.adpcm_pos; p <= i; ++p) {
            const uint8_t byte = sample_byte(v, p >> 1);
            const uint32_t code = (p & 1) ? byte >> 4 : byte & 15;
            s = adpcm_decode_nibble(code, v.adpcm);
            ring[p & (wave_adpcm_ring - 1)] = static_cast<int16_t>(s);
        }
        v.adpcm_pos = i + 1;
        return s;
    }
};

template <class Format>
inline int32_t render_sample(wave_voice& v)
{
    if (!step_amplitude(v)) {
        return 0;
    }
    int32_t out = 0;
    if (v.amp != 0) {
        const uint32_t idx = std::min(v.phase >> 16, v.end);
        const uint32_t nxt = idx + 1 < v.end ? idx + 1 : (v.loop < v.end ? v.loop : idx);
        const int64_t f = v.phase & 0xFFFF;
        const int32_t s0 = Format::sample(v, idx);
        const int32_t s1 = Format::sample(v, nxt);
        const int32_t x = s0 + static_cast<int32_t>((f * (s1 - s0)) >> 16);
        out = (x * envelope_gain(v)) >> 15;
    }
    advance(v);
    return out;
}

uint32_t rate_index(uint32_t rate, int32_t ks_rate_offset)
{
    if (rate == 0) {
        return 0;
    }
    if (rate == 31) {
        return 63;
    }
    return static_cast<uint32_t>(std::clamp(2 * static_cast<int32_t>(rate) + ks_rate_offset, 0, 63));
}

} // namespace

namespace {

inline int32_t noise_sample(wave_voice& v)
{
    if (!step_amplitude(v) || v.amp == 0) {
        return 0;
    }
    return (noise_next(v.noise_gen.get()) * envelope_gain(v)) >> 15;
}

// n renderer steps. Once the envelope is off nothing moves for the rest of the
// block (only a key-on at a block boundary starts it again).
template <int32_t (*Sample)(wave_voice&)>
void render_run(wave_voice& v, int32_t* __restrict out, uint32_t n)
{
    uint32_t i = 0;
    for (; i < n && v.eg_state != wave_eg_off; ++i) {
        out[i] = Sample(v);
    }
    for (; i < n; ++i) {
        out[i] = 0;
    }
}

// The renderer steps of a PCM tone while they are steady: in sustain or
// release without the pitch envelope the level only multiplies (until it reaches
// 0) and the step stands, so a run of them keeps its state in locals, with no
// state test per sample. Exactly the steps of render_sample; answers how many it
// made (0 when the voice is not steady), having stopped after the one that
// turned the envelope off.
// Every index a steady step reads is at most the tone's end, so when the end
// itself lies inside the tone data no read needs its own bounds test.
template <class Format, bool AllInside>
uint32_t steady_steps(wave_voice& v, int32_t* __restrict out, uint32_t n)
{
    const uint32_t m = (v.eg_state == wave_eg_sustain || v.release_at_sr_active) ? v.sustain_mul : v.release_mul;
    const uint32_t amp = v.amp;
    const uint32_t step = v.cur_step;
    const uint32_t end = v.end;
    const uint32_t loop = v.loop;
    const uint32_t end_phase = end << 16;
    int32_t state = v.eg_state;
    uint32_t level = v.eg_level;
    uint32_t phase = v.phase;
    const uint8_t* const data = v.wave_data;
    const uint32_t bytes = v.wave_bytes;
    auto sample = [&](uint32_t k) {
        return AllInside || Format::inside(k, bytes) ? Format::at(data, k) : Format::sample(v, k);
    };
    uint32_t i = 0;
    while (i < n) {
        level = static_cast<uint32_t>((uint64_t{level} * m) >> 30);
        if (level == 0) {
            state = wave_eg_off;
        }
        int32_t s = 0;
        if (amp != 0) {
            const uint32_t idx = std::min(phase >> 16, end);
            const uint32_t nxt = idx + 1 < end ? idx + 1 : (loop < end ? loop : idx);
            const int64_t f = phase & 0xFFFF;
            const int32_t s0 = sample(idx);
            const int32_t s1 = sample(nxt);
            const int32_t x = s0 + static_cast<int32_t>((f * (s1 - s0)) >> 16);
            s = (x * static_cast<int32_t>(((level >> 16) * amp) >> 15)) >> 15;
        }
        out[i++] = s;
        phase += step;
        if (phase >= end_phase) {
            if (loop >= end) {
                state = wave_eg_off;
            } else {
                phase = (loop << 16) + (phase - end_phase) % ((end - loop) << 16);
            }
        }
        if (state == wave_eg_off) {
            break;
        }
    }
    v.eg_state = state;
    v.eg_level = level;
    v.phase = phase;
    return i;
}

template <class Format>
uint32_t steady_run(wave_voice& v, int32_t* __restrict out, uint32_t n)
{
    if (v.peg_on || (v.eg_state != wave_eg_sustain && v.eg_state != wave_eg_release)) {
        return 0;
    }
    return Format::inside(v.end, v.wave_bytes) ? steady_steps<Format, true>(v, out, n)
                                               : steady_steps<Format, false>(v, out, n);
}

// A PCM renderer: its steady steps, then any others one by one.
template <class Format>
void render_pcm(wave_voice& v, int32_t* out, uint32_t n)
{
    const uint32_t done = steady_run<Format>(v, out, n);
    render_run<render_sample<Format>>(v, out + done, n - done);
}

} // namespace

void wave_render_noise(wave_voice& v, int32_t* out, uint32_t n) { render_run<noise_sample>(v, out, n); }
void wave_render_adpcm(wave_voice& v, int32_t* out, uint32_t n) { render_run<render_sample<adpcm_format>>(v, out, n); }
void wave_render_pcm16(wave_voice& v, int32_t* out, uint32_t n) { render_pcm<pcm16_format>(v, out, n); }
void wave_render_pcm8u(wave_voice& v, int32_t* out, uint32_t n) { render_pcm<pcm8u_format>(v, out, n); }
void wave_render_pcm8s(wave_voice& v, int32_t* out, uint32_t n) { render_pcm<pcm8s_format>(v, out, n); }

wave_render_fn wave_render_fn_for(const wave_voice& v)
{
    if (v.noise) {
        return wave_render_noise;
    }
    switch (v.format & 3) {
    case wave_format_adpcm: return wave_render_adpcm;
    case wave_format_pcm8u: return wave_render_pcm8u;
    case wave_format_pcm8s: return wave_render_pcm8s;
    default: return wave_render_pcm16;
    }
}

void wave_voice_apply_key_scaling(wave_voice& v)
{
    const int32_t d = static_cast<int32_t>(v.block) - static_cast<int32_t>(v.ks_octave);
    v.ks_rate_offset = v.ksr ? 2 * d + static_cast<int32_t>(v.fnum >> 9) : 0;
    if (v.ksl == 0) {
        v.ksl_amp = v.tl_amp;
        return;
    }
    const uint32_t column = static_cast<uint32_t>(8 * d + 56 + static_cast<int32_t>((v.fnum >> 7) & 7)) & 127;
    v.ksl_amp = (v.tl_amp * wave_ks_table[v.ksl & 3][column]) >> 15;
}

void wave_voice_setup_envelopes(wave_voice& v, const wave_engine& e)
{
    v.attack_inc = e.attack_table[rate_index(v.ar, v.ks_rate_offset)];
    v.decay_mul = e.decay_table[rate_index(v.dr, v.ks_rate_offset)];
    v.sustain_mul = e.decay_table[rate_index(v.sr, v.ks_rate_offset)];
    v.release_mul = e.decay_table[rate_index(v.rr, v.ks_rate_offset)];
    for (int j = 0; j < 4; ++j) {
        v.peg_inc[j] = static_cast<int32_t>(e.peg_rate_table[v.peg_rate[j] & 31]);
    }
    for (int j = 0; j < 5; ++j) {
        v.peg_target[j] = wave_peg_level_table[v.peg_level[j]];
    }
}

void wave_voice_setup_lfo_rows(wave_voice& v)
{
    const uint32_t d = v.vib_depth & 0x7F;
    if (d == 0) {
        v.vib_active = 0;
    } else {
        v.vib_active = v.vib_on;
        v.vib_row = (v.vib_depth & 0x80) ? 31 : static_cast<uint8_t>(std::min<uint32_t>((d * v.vib_scale) & 0xFF, 8));
    }
    v.trem_row = v.trem_depth == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>((v.trem_add + v.trem_depth - 1u) & 0xFF, 3));
}

void wave_voice_step_lfo(wave_voice& v, const wave_engine& e, uint32_t n)
{
    const uint32_t i = v.lfo_phase >> 20;
    v.lfo_phase += n * static_cast<uint32_t>(e.lfo_step_table[v.lfo_rate & 3]);
    if (v.vib_active && v.vib_row != 0) {
        v.cur_step = static_cast<uint32_t>((uint64_t{v.base_step} * fm_vibrato_table[(v.vib_row - 1) & 31][i]) >> 20);
    } else {
        v.cur_step = v.base_step;
    }
    if (v.trem_on && v.trem_depth != 0) {
        v.amp = static_cast<uint32_t>((uint64_t{v.ksl_amp} * fm_tremolo_table[v.trem_row & 3][i]) >> 15);
    } else {
        v.amp = v.ksl_amp;
    }
}

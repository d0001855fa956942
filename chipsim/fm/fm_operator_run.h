// The per-sample operator step, shared by every kernel, split in two halves that
// run one chunk at a time: first the envelope and phase of each operator for the
// whole chunk (fm_op_envelope_run, which leaves a gain and a waveform index per
// sample), then the waveform reads of all operators sample by sample as the
// algorithm connects them (fm_op_output and the feedback reads). The split is
// exact: an operator's envelope and phase never depend on the waveform reads.
// Both halves work on copies of the operators' state (fm_op_run) and on local
// arrays, never on memory that the output buffers could alias; the kernel stores
// the state back after the call.
#pragma once

#include <cstdint>

#include "chipsim/fm/fm_engine.h"

struct fm_op_run {
    uint32_t state;
    uint32_t level;
    uint32_t phase;
    uint32_t increment;
    uint32_t amplitude;
    uint32_t attack_step;
    uint32_t decay_mult;
    uint32_t sustain_mult;
    uint32_t release_mult; // the sustain rate while hold keeps the release slow
    uint32_t sustain_target;
    uint32_t mask;         // modulation index mask of the operator's feedback code
    const int16_t* wave;   // the waveform written twice in a row (2048 samples)
};

inline fm_op_run fm_op_load(const fm_operator& op)
{
    fm_op_run r;
    r.state = op.eg_state;
    r.level = op.eg_level;
    r.phase = op.phase;
    r.increment = op.effective_increment;
    r.amplitude = op.effective_amplitude;
    r.attack_step = op.attack_step;
    r.decay_mult = op.decay_mult;
    r.sustain_mult = op.sustain_mult;
    r.release_mult = op.release_at_sustain_rate ? op.sustain_mult : op.release_mult;
    r.sustain_target = op.sustain_target;
    r.mask = fm_feedback_mask_table[op.feedback & 7];
    r.wave = op.wave_doubled;
    return r;
}

inline void fm_op_store(fm_operator& op, const fm_op_run& r)
{
    op.eg_state = r.state;
    op.eg_level = r.level;
    op.phase = r.phase;
}

inline constexpr uint32_t fm_eg_unity = 0x40000000u; // Q30 1.0: the level holds

// level x m / 2^30 for a Q30 multiplier, truncated.
inline uint32_t fm_eg_scale(uint32_t level, uint32_t m)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(level) * m) >> 30);
}

// What one operator sample reads: its gain (0 while off) and its waveform index.
struct fm_op_taps {
    int32_t gain[fm_chunk_max];
    uint32_t index[fm_chunk_max];
};

// Runs the envelope and the phase of an operator for samples 0 .. n - 1 (n at
// most 32), sample by sample exactly as the operator step defines them, in
// stretches of one state: off (silent, the phase stands still), start (the phase
// restarts at 0), attack, decay, sustain and release. A stretch whose level
// cannot move (a Q30 multiplier of 1.0, or an attack step of 0) takes one gain.
void fm_op_envelope_steps(fm_op_run& o, uint32_t n, fm_op_taps& t);

// Runs the envelopes and phases of count operators (o[k] with taps t[k], at most
// eight, of one voice or two), each in decay, sustain or release with a level
// that moves, exactly as fm_op_envelope_steps would one after the other, but with
// their level steps interleaved.
void fm_op_envelopes_moving(fm_op_run* const* o, fm_op_taps* const* t, uint32_t count, uint32_t n);

// Whether the operator multiplies its level every sample: decay, sustain, release.
inline bool fm_op_multiplies(const fm_op_run& o)
{
    return o.state == fm_eg_decay || o.state == fm_eg_sustain || o.state == fm_eg_release;
}

// Whether the operator's level stays where it is for the whole chunk: a held
// sustain or release, a decay that holds above its target, an attack that does
// not move. Its state stays too.
inline bool fm_op_level_holds(const fm_op_run& o)
{
    switch (o.state) {
    case fm_eg_sustain: return o.sustain_mult == fm_eg_unity && o.level != 0;
    case fm_eg_release: return o.release_mult == fm_eg_unity && o.level != 0;
    case fm_eg_decay: return o.decay_mult == fm_eg_unity && o.level > o.sustain_target;
    case fm_eg_attack: return o.attack_step == 0 && o.level < fm_eg_full_scale;
    default: return false;
    }
}

// Gain of an envelope level: both factors are at most 2^15, so the product fits;
// an amplitude of 0 gives 0.
inline int32_t fm_op_gain(uint32_t amplitude, uint32_t level)
{
    return static_cast<int32_t>((amplitude * (level >> 16)) >> 15);
}

// Fills Length taps at one gain with the phase in steps from phase.
template <uint32_t Length>
inline void fm_op_fill_taps_n(fm_op_taps& t, int32_t gain, uint32_t phase, uint32_t inc)
{
    uint32_t p = phase;
    for (uint32_t i = 0; i < Length; ++i) {
        t.gain[i] = gain;
        t.index[i] = p >> 22;
        p += inc;
    }
}

// Fills the first 16 or all 32 taps (at least n) at one gain with the phase in
// steps from phase, and answers the phase after n of them. The fixed lengths keep
// the loops free of remainders; taps beyond n are never read.
inline uint32_t fm_op_fill_taps(fm_op_taps& t, int32_t gain, uint32_t phase, uint32_t inc, uint32_t n)
{
    if (n <= fm_chunk_max / 2) {
        fm_op_fill_taps_n<fm_chunk_max / 2>(t, gain, phase, inc);
    } else {
        fm_op_fill_taps_n<fm_chunk_max>(t, gain, phase, inc);
    }
    return phase + n * inc;
}

// The common cases inline (a level that holds, an operator that is off), the
// rest through fm_op_envelope_steps. With leave_movers, an operator whose decay,
// sustain or release moves is left alone (for fm_op_envelopes_moving), and the
// answer is false.
inline bool fm_op_envelope_run(fm_op_run& o, uint32_t n, fm_op_taps& t, bool leave_movers = false)
{
    if (fm_op_level_holds(o)) {
        o.phase = fm_op_fill_taps(t, fm_op_gain(o.amplitude, o.level), o.phase, o.increment, n);
    } else if (o.state == fm_eg_off) {
        // Silent, and the phase stands still.
        fm_op_fill_taps(t, 0, 0, 0, n);
    } else if (leave_movers && fm_op_multiplies(o)) {
        return false;
    } else {
        fm_op_envelope_steps(o, n, t);
    }
    return true;
}

// The waveform reads of sample i. A modulated operator adds its modulation input
// m, shifted right 3 and masked, to the waveform index; an unmodulated one reads
// at the phase alone. Both the index and the masked input lie within 0-1023, so
// their sum reads the doubled waveform at the sum modulo 1024.
inline int32_t fm_op_output(const fm_op_run& o, const fm_op_taps& t, uint32_t i)
{
    return (o.wave[t.index[i]] * t.gain[i]) >> 15;
}

// The product (waveform sample x gain, of which the output is the shift right
// by 15) for an input already shifted right 3 (d = m >> 3), with the operator's
// own mask.
inline int32_t fm_op_product_shifted(const fm_op_run& o, const fm_op_taps& t, uint32_t i, int32_t d)
{
    const uint32_t k = t.index[i] + (static_cast<uint32_t>(d) & o.mask);
    return o.wave[k] * t.gain[i];
}

// A modulated read with the operator's own mask (operators 1 and 3).
inline int32_t fm_op_output(const fm_op_run& o, const fm_op_taps& t, uint32_t i, int32_t m)
{
    return fm_op_product_shifted(o, t, i, m >> 3) >> 15;
}

// A modulated read for operators 2 and 4, whose feedback code is always 0: the
// mask is 1023.
inline int32_t fm_op_output_unmasked(const fm_op_run& o, const fm_op_taps& t, uint32_t i, int32_t m)
{
    const uint32_t k = t.index[i] + (static_cast<uint32_t>(m >> 3) & 1023);
    return (o.wave[k] * t.gain[i]) >> 15;
}

// A feedback operator within a kernel call: its two most recent outputs, older
// first, the newer one's product, and its feedback shift plus 18.
struct fm_feedback_run {
    int32_t older;
    int32_t newer;
    int32_t newer_product;
    uint32_t shift;
};

inline fm_feedback_run fm_feedback_load(const int32_t* history, uint32_t feedback_shift)
{
    return {history[0], history[1], history[1] * 32768, feedback_shift + 18};
}

// The operator's modulation input shifted right 3, ((older + newer) >> feedback
// shift) >> 3, formed as (newer_product + older x 2^15) >> (feedback shift + 18):
// newer is newer_product >> 15 and arithmetic shifts compose, so the value is the
// same, and the next sample need not wait for the newer output's own shift. The
// sum stays within 32 bits: both terms lie within +-2^30.
inline int32_t fm_feedback_input(const fm_feedback_run& f)
{
    return (f.newer_product + f.older * 32768) >> f.shift;
}

// One sample of a feedback operator; answers its output and moves the history on.
inline int32_t fm_feedback_step(const fm_op_run& o, const fm_op_taps& t, uint32_t i, fm_feedback_run& f)
{
    const int32_t p = fm_op_product_shifted(o, t, i, fm_feedback_input(f));
    f.older = f.newer;
    f.newer = p >> 15;
    f.newer_product = p;
    return f.newer;
}

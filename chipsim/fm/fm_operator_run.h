// The per-sample operator step, shared by every kernel. A kernel copies each
// operator's running state into an fm_op_run for the length of one call (so the
// sample loop works on locals, not on memory that the output buffers could
// alias), steps it sample by sample and stores it back.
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
    const int16_t* wave;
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
    r.wave = op.wave;
    return r;
}

inline void fm_op_store(fm_operator& op, const fm_op_run& r)
{
    op.eg_state = r.state;
    op.eg_level = r.level;
    op.phase = r.phase;
}

// level x m / 2^30 for a Q30 multiplier, truncated.
inline uint32_t fm_eg_scale(uint32_t level, uint32_t m)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(level) * m) >> 30);
}

// The envelope and phase of one operator sample, kept apart from the waveform
// read so that a kernel can step the envelopes of all its operators first and
// then read the waveforms in a loop without branches. Leaves the sample's gain
// (0 while off) and the phase to read at.
inline void fm_op_envelope(fm_op_run& o, int32_t& gain, uint32_t& phase)
{
    switch (o.state) {
    case fm_eg_release:
        o.level = fm_eg_scale(o.level, o.release_mult);
        if (o.level == 0) {
            o.state = fm_eg_off;
        }
        break;
    case fm_eg_start:
        o.phase = 0;
        o.state = fm_eg_attack;
        break;
    case fm_eg_attack: {
        const uint64_t sum = static_cast<uint64_t>(o.level) + o.attack_step;
        if (sum >= fm_eg_full_scale) {
            o.level = fm_eg_full_scale;
            o.state = fm_eg_decay;
        } else {
            o.level = static_cast<uint32_t>(sum);
        }
        break;
    }
    case fm_eg_decay:
        o.level = fm_eg_scale(o.level, o.decay_mult);
        if (o.level == 0) {
            o.state = fm_eg_off;
        } else if (o.level <= o.sustain_target) {
            o.state = fm_eg_sustain;
        }
        break;
    case fm_eg_sustain:
        o.level = fm_eg_scale(o.level, o.sustain_mult);
        if (o.level == 0) {
            o.state = fm_eg_off;
        }
        break;
    default: // off: silent, and the phase stands still
        gain = 0;
        phase = o.phase;
        return;
    }
    // Both factors are at most 2^15, so the gain fits; an amplitude of 0 gives 0.
    gain = static_cast<int32_t>((o.amplitude * (o.level >> 16)) >> 15);
    phase = o.phase;
    o.phase += o.increment;
}

// The waveform read of one sample. Modulated operators add (m >> 3) & mask to
// their waveform index; unmodulated ones read at the phase alone.
template <bool Modulated>
inline int32_t fm_op_output(const int16_t* wave, uint32_t mask, uint32_t phase, int32_t gain, int32_t m)
{
    uint32_t k = phase >> 22;
    if constexpr (Modulated) {
        k = (k + (static_cast<uint32_t>(m >> 3) & mask)) & 1023;
    }
    return (wave[k] * gain) >> 15;
}

// One whole operator sample: envelope, output, phase advance.
template <bool Modulated>
inline int32_t fm_op_sample(fm_op_run& o, int32_t m)
{
    int32_t gain;
    uint32_t phase;
    fm_op_envelope(o, gain, phase);
    return fm_op_output<Modulated>(o.wave, o.mask, phase, gain, m);
}

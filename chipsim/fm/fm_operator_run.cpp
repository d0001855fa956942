// The envelopes and phases of operators over a chunk whose levels move: up to
// four operators at once while none changes state (the common case: a decay,
// sustain or release running on), else one operator state by state. Each stretch
// of one state first steps its levels (the only part that depends on the sample
// before), then turns them into gains and the phase into waveform indexes in
// loops of their own.
#include "chipsim/fm/fm_operator_run.h"

namespace {

// Gains and waveform indexes of samples from .. to - 1, whose levels are in lv;
// the phase advances once per sample. (The operator's values are taken into
// locals first: the taps could alias them as far as the compiler knows.)
void emit_stretch(const fm_op_run& o, const uint32_t* lv, uint32_t from, uint32_t to, uint32_t& phase,
                  fm_op_taps& t)
{
    const uint32_t amp = o.amplitude;
    for (uint32_t i = from; i < to; ++i) {
        t.gain[i] = fm_op_gain(amp, lv[i]);
    }
    const uint32_t inc = o.increment;
    uint32_t p = phase;
    for (uint32_t i = from; i < to; ++i) {
        t.index[i] = p >> 22;
        p += inc;
    }
    phase = p;
}

} // namespace

void fm_op_envelope_steps(fm_op_run& o, uint32_t n, fm_op_taps& t)
{
    uint32_t level = o.level;
    uint32_t phase = o.phase;
    uint32_t lv[fm_chunk_max];

    uint32_t i = 0;
    while (i < n) {
        const uint32_t from = i;
        switch (o.state) {
        case fm_eg_release:
        case fm_eg_sustain: {
            const uint32_t m = o.state == fm_eg_release ? o.release_mult : o.sustain_mult;
            if (m == fm_eg_unity && level != 0) {
                for (; i < n; ++i) {
                    lv[i] = level;
                }
            } else {
                do {
                    level = fm_eg_scale(level, m);
                    lv[i++] = level;
                } while (level != 0 && i < n);
                if (level == 0) {
                    o.state = fm_eg_off;
                }
            }
            break;
        }
        case fm_eg_start:
            phase = 0;
            o.state = fm_eg_attack;
            lv[i++] = level;
            break;
        case fm_eg_attack: {
            const uint32_t step = o.attack_step;
            while (i < n) {
                const uint64_t sum = static_cast<uint64_t>(level) + step;
                if (sum >= fm_eg_full_scale) {
                    level = fm_eg_full_scale;
                    o.state = fm_eg_decay;
                    lv[i++] = level;
                    break;
                }
                level = static_cast<uint32_t>(sum);
                lv[i++] = level;
            }
            break;
        }
        case fm_eg_decay: {
            const uint32_t m = o.decay_mult;
            const uint32_t target = o.sustain_target;
            if (m == fm_eg_unity && level > target) {
                for (; i < n; ++i) {
                    lv[i] = level;
                }
                break;
            }
            // A level of 0 is at or below every target: one test finds both ends.
            do {
                level = fm_eg_scale(level, m);
                lv[i++] = level;
            } while (level > target && i < n);
            if (level == 0) {
                o.state = fm_eg_off;
            } else if (level <= target) {
                o.state = fm_eg_sustain;
            }
            break;
        }
        default: // off: silent, and the phase stands still
            for (; i < n; ++i) {
                t.gain[i] = 0;
                t.index[i] = 0;
            }
            continue;
        }
        emit_stretch(o, lv, from, i, phase, t);
    }
    o.level = level;
    o.phase = phase;
}

namespace {

// Lanes movers (up to 4 or 8) side by side.
template <int Lanes>
void envelopes_moving(fm_op_run* const* o, fm_op_taps* const* t, uint32_t count, uint32_t n)
{
    // Each mover multiplies its level every sample and would change state once
    // the level falls to its limit (the sustain target in decay, 0 otherwise).
    // With multipliers of at most 1.0 the levels never rise, so a level that
    // reached its limit within the chunk is still there at its end: one test
    // after the loop finds the movers that change state. Lanes beyond count run
    // too, with nothing to multiply, and are ignored.
    uint32_t level[Lanes], mult[Lanes], limit[Lanes];
    bool joint[Lanes];
    for (int k = 0; k < Lanes; ++k) {
        joint[k] = static_cast<uint32_t>(k) < count;
        level[k] = mult[k] = limit[k] = 0;
        if (!joint[k]) {
            continue;
        }
        const fm_op_run& r = *o[k];
        const uint32_t m = r.state == fm_eg_decay ? r.decay_mult
                           : r.state == fm_eg_sustain ? r.sustain_mult
                                                      : r.release_mult;
        if (m > fm_eg_unity) {
            joint[k] = false; // a rising level: the operator's own path
            fm_op_envelope_steps(*o[k], n, *t[k]);
            continue;
        }
        level[k] = r.level;
        mult[k] = m;
        limit[k] = r.state == fm_eg_decay ? r.sustain_target : 0;
    }
    uint32_t lv[Lanes][fm_chunk_max];
    for (uint32_t i = 0; i < n; ++i) {
        for (int k = 0; k < Lanes; ++k) {
            level[k] = fm_eg_scale(level[k], mult[k]);
            lv[k][i] = level[k];
        }
    }
    for (int k = 0; k < Lanes; ++k) {
        if (!joint[k]) {
            continue;
        }
        if (level[k] <= limit[k]) {
            // The state changes within the chunk: the operator's own path, from
            // its state before the chunk.
            fm_op_envelope_steps(*o[k], n, *t[k]);
            continue;
        }
        o[k]->level = level[k];
        emit_stretch(*o[k], lv[k], 0, n, o[k]->phase, *t[k]);
    }
}

} // namespace

void fm_op_envelopes_moving(fm_op_run* const* o, fm_op_taps* const* t, uint32_t count, uint32_t n)
{
    if (count <= 4) {
        envelopes_moving<4>(o, t, count, n);
    } else {
        envelopes_moving<8>(o, t, count, n);
    }
}

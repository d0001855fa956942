// The chunk update of one voice: polls its mix parameters, applies a new tone,
// drives the voice filter, starts, releases or resets the envelopes, recomputes
// pitch, envelope rates and LFO rows when their inputs changed, and steps the LFO.
// Everything the kernels read per sample is prepared here once per chunk.
#include "chipsim/fm/fm_engine.h"
#include "chipsim/voice/mix_param_table.h"

namespace {

// 0xBB80000 / rate: the phase step of F-number 1 at block 0.
uint32_t pitch_factor(const fm_engine& e)
{
    // Integer division, so the step is truncated; at 32000 Hz it is exact, 196608000 / 32000 =
    // 6144. The output rate must be nonzero before any pitch is computed.
    return 0xBB80000u / e.output_rate;
}

// Takes a signed sum because the octave offset can be negative: block 0 with offset -2 stays at 0
// instead of becoming a huge shift count. The 0-7 result also bounds the table indices built from
// it.
uint32_t clamp_block(int32_t b)
{
    return static_cast<uint32_t>(b < 0 ? 0 : (b > 7 ? 7 : b));
}

// The ratio is Q16, so 0x10000 leaves the base unchanged and 0x8000 halves it. The product needs
// 64 bits, since base alone can use most of 32.
uint32_t ratio_scale(uint32_t base, int32_t ratio)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(base) * static_cast<uint32_t>(ratio)) >> 16);
}

// Rates 0 and 31 ignore key scaling and pin the index to the ends of the table. In between, rate
// 20 with scaling 7 gives 47, and rate 29 with scaling 15 gives 73, capped to 63.
uint32_t rate_index(uint32_t rate, uint32_t scaling)
{
    if (rate == 0) {
        return 0;
    }
    if (rate == 31) {
        return 63;
    }
    const uint32_t index = 2 * rate + scaling;
    return index > 63 ? 63 : index;
}

// Raises bit when the polled value differs from the stored field.
template <class Field>
bool poll(Field& field, int32_t value)
{
    // Narrowed before the comparison; otherwise a value that does not fit the field would look
    // changed in every chunk.
    const Field v = static_cast<Field>(value);
    if (v == field) {
        return false;
    }
    field = v;
    return true;
}

// Key scaling goes first because it refreshes each operator's key code, which update_rates reads
// later in the same chunk. Worked case at 32000 Hz: F-number 512 at block 4 gives 6144 * (512 <<
// 4) = 50331648 before the ratios, which corresponds to 375 Hz.
void update_pitch(const fm_engine& e, fm_voice& v)
{
    fm_voice_apply_key_scaling(&v);
    const uint32_t b = clamp_block(static_cast<int32_t>(v.block) + v.octave_offset);
    uint32_t base = pitch_factor(e) * (v.fnum << b);
    base = ratio_scale(base, v.pitch_ratio);
    base = ratio_scale(base, v.group_ratio_b);
    if (v.group_ratio_a_enabled) {
        base = ratio_scale(base, v.group_ratio_a);
    }
    // This code only selects the detune column. It is finer than op.key_code, which has two steps
    // per block and drives the envelope rates.
    const uint32_t code = b * 4 + fm_note_table[(v.fnum >> 6) & 15];
    for (int i = 0; i < v.op_count; ++i) {
        fm_operator& op = v.ops[i];
        if (!op.fixed_pitch) {
            fm_operator_set_pitch(&op, base, code);
            continue;
        }
        // A fixed-pitch operator follows only the voice's own pitch ratio.
        const uint32_t b2 = clamp_block(static_cast<int32_t>(op.fixed_block) + v.octave_offset);
        const uint32_t own = ratio_scale(pitch_factor(e) * (op.fixed_fnum << b2), v.pitch_ratio);
        fm_operator_set_pitch(&op, own, b2 * 4 + fm_note_table[(op.fixed_fnum >> 6) & 15]);
    }
}

void update_rates(const fm_engine& e, fm_voice& v)
{
    for (int i = 0; i < v.op_count; ++i) {
        fm_operator& op = v.ops[i];
        // With key_scale_rate set the whole key code counts, 0-15; otherwise only its upper part,
        // 0-3. Key code 11 therefore adds 11 or 2 to the rate index.
        const uint32_t s = op.key_scale_rate ? op.key_code : op.key_code >> 2;
        op.attack_step = e.attack_table[rate_index(op.attack_rate, s)];
        op.decay_mult = e.decay_table[rate_index(op.decay_rate, s)];
        op.sustain_mult = e.decay_table[rate_index(op.sustain_rate, s)];
        op.release_mult = e.decay_table[rate_index(op.release_rate, s)];
    }
}

void update_lfo_rows(fm_voice& v)
{
    // The low seven bits multiply the operator's own depth and bit 7 raises the row limit. Mode 3
    // with operator depth 3 asks for row 9: it is capped to 8, but stays 9 for mode 0x83.
    const uint32_t depth = v.vibrato_mode & 0x7F;
    const uint32_t limit = (v.vibrato_mode & 0x80) ? 31 : 8;
    for (int i = 0; i < v.op_count; ++i) {
        fm_operator& op = v.ops[i];
        if (depth == 0) {
            op.vibrato_on = 0;
        } else {
            op.vibrato_on = op.vibrato_enabled;
            const uint32_t row = depth * op.vibrato_depth;
            op.vibrato_row = static_cast<uint8_t>(row > limit ? limit : row);
        }
        // Rows are 1-based and 0 would switch tremolo off in step_lfo, so a voice depth of 0 still
        // selects the first table row for operators with AM enabled. Depth 2 plus am_depth 3 is
        // capped from 5 to 4.
        if (v.tremolo_depth == 0) {
            op.tremolo_row = 1;
        } else {
            const uint32_t row = static_cast<uint32_t>(v.tremolo_depth) + op.am_depth;
            op.tremolo_row = static_cast<uint8_t>(row > 4 ? 4 : row);
        }
    }
}

// Starts, releases or resets the envelopes and keys the filter; answers the key
// kind k (0 off, 1 on, 2 on now and off in the next chunk).
uint32_t update_keys(fm_voice& v, uint32_t pending)
{
    // Starts from the key's present state. If both edges are pending and the key is up, the note
    // was shorter than a chunk and must still sound, hence 2; if the key is down again, it is a
    // plain restart.
    uint32_t k = v.key_on;
    if ((pending & fm_pending_key_on) && (pending & fm_pending_key_off) && v.key_on == 0) {
        k = 2;
    }
    if (k != 0) {
        v.feedback_history[0][0] = v.feedback_history[0][1] = 0;
        v.feedback_history[1][0] = v.feedback_history[1][1] = 0;
    }
    for (int i = 0; i < v.op_count; ++i) {
        fm_operator& op = v.ops[i];
        // The reset comes before the key decision: with a key-on the envelope then starts from
        // level 0, while with a key-off the operator is already off and does not enter release.
        if (v.eg_reset_pending) {
            op.eg_state = fm_eg_off;
            op.eg_level = 0;
        }
        if (k == 0) {
            if (op.eg_state != fm_eg_off && !op.ignore_key_off) {
                op.eg_state = fm_eg_release;
            }
        } else {
            op.eg_state = fm_eg_start;
        }
    }
    // The sounding test in the renderer looks at all the operators, so envelopes left over from a
    // four-operator tone would keep a two-operator voice active.
    if (v.op_count == 2) {
        v.ops[2].eg_state = fm_eg_off;
        v.ops[3].eg_state = fm_eg_off;
    }
    voice_filter* f = v.filter.get();
    // Cleared only after the operator loop, which tests the flag for each operator. The filter is
    // reset before it is keyed, so that the reset does not undo the new key state.
    if (v.eg_reset_pending) {
        voice_filter_key(f, filter_key_reset);
        v.eg_reset_pending = 0;
    }
    voice_filter_key(f, k == 0 ? filter_key_off : filter_key_on);
    return k;
}

void step_lfo(const fm_engine& e, fm_voice& v, uint32_t n)
{
    // The table column is read before the phase advances, so the whole chunk uses the LFO position
    // at its start. Scaling the step by n keeps the LFO speed independent of chunk length.
    const uint32_t i = v.lfo_phase >> 20;
    v.lfo_phase += n * static_cast<uint32_t>(e.lfo_step_table[v.lfo_rate & 3]);
    for (int j = 0; j < v.op_count; ++j) {
        fm_operator& op = v.ops[j];
        if (op.vibrato_on && op.vibrato_row != 0) {
            // Vibrato factors are Q20 and tremolo factors Q15. Results go into separate effective
            // fields, so modulation starts from the unmodified increment and amplitude in each
            // chunk and never accumulates.
            op.effective_increment = static_cast<uint32_t>(
                (static_cast<uint64_t>(op.increment) * fm_vibrato_table[op.vibrato_row - 1][i]) >> 20);
        } else {
            op.effective_increment = op.increment;
        }
        if (op.am_enabled && op.tremolo_row != 0) {
            op.effective_amplitude = static_cast<uint32_t>(
                (static_cast<uint64_t>(op.amplitude) * fm_tremolo_table[op.tremolo_row - 1][i]) >> 15);
        } else {
            op.effective_amplitude = op.amplitude;
        }
    }
}

} // namespace

// Pending bits from the setters and from polling decide which steps run. Their order matters: the
// tone supplies the total-level gain that the pitch step turns into amplitude, the pitch step
// supplies the key codes for the rates, and the LFO step reads the finished increment and
// amplitude.
void fm_voice_update_block(uint32_t voice, uint32_t n)
{
    fm_engine* e = fm_engine_instance();
    if (e == nullptr || voice >= fm_voice_count) {
        return;
    }
    fm_voice& v = e->voices[voice];
    const uint32_t mv = v.mix_voice;
    uint32_t pending = v.pending;

    // 1. Polling.
    if (poll(v.hold, mix_hold(mv))) {
        voice_filter_set_hold(v.filter.get(), v.hold);
        pending |= fm_pending_hold;
    }
    // Joined with |= rather than a short-circuiting ||, so that all three ratios are stored even
    // when the first has already changed.
    bool pitch_changed = poll(v.pitch_ratio, mix_pitch_ratio(mv));
    pitch_changed |= poll(v.group_ratio_a, mix_group_ratio_a(mv));
    pitch_changed |= poll(v.group_ratio_b, mix_group_ratio_b(mv));
    if (pitch_changed) {
        pending |= fm_pending_pitch;
    }
    bool lfo_changed = poll(v.vibrato_mode, mix_vibrato_depth(mv));
    lfo_changed |= poll(v.tremolo_depth, mix_tremolo_depth(mv));
    if (lfo_changed) {
        pending |= fm_pending_lfo;
    }

    // 2. Hold.
    if (pending & (fm_pending_tone | fm_pending_hold)) {
        for (int i = 0; i < v.op_count; ++i) {
            v.ops[i].release_at_sustain_rate = (v.hold && v.ops[i].hold_enabled) ? 1 : 0;
        }
    }
    // 3. Tone.
    if (pending & fm_pending_tone) {
        fm_voice_apply_tone(&v);
        if (v.filter_enabled) {
            voice_filter_set_params(v.filter.get(), v.filter_params);
        }
    }
    // 4. Filter control.
    if (v.filter_enabled) {
        // These are sent in every chunk without change detection, and before the key step, so a
        // note starting now is keyed with the current offsets.
        voice_filter* f = v.filter.get();
        voice_filter_set_hold(f, mix_hold(mv));
        voice_filter_set_resonance_offset(f, mix_resonance_offset(mv));
        voice_filter_set_cutoff_offset(f, mix_cutoff_offset(mv));
        voice_filter_set_key_follow(f, static_cast<int32_t>(v.filter_key_follow));
    }
    // 5. Keys.
    uint32_t k = 0;
    // Without a key edge k stays 0 and nothing is carried over. After a result of 2, the key-off
    // left pending makes the next call return 0 and release the operators.
    if (pending & (fm_pending_key_on | fm_pending_key_off)) {
        k = update_keys(v, pending);
    }
    // 6. Pitch.
    if (pending & (fm_pending_tone | fm_pending_pitch)) {
        update_pitch(*e, v);
    }
    // 7. Envelope rates.
    if (pending & (fm_pending_tone | fm_pending_pitch | fm_pending_hold)) {
        update_rates(*e, v);
    }
    // 8. LFO rows.
    if (pending & (fm_pending_tone | fm_pending_lfo)) {
        update_lfo_rows(v);
    }
    // 9. A key-on and key-off within one chunk release in the next.
    v.pending = k == 2 ? fm_pending_key_off : 0;
    // 10. LFO step.
    if (v.op_count != 0) {
        step_lfo(*e, v, n);
    }
}

// Expects op_count and the operators' raw tone fields to be filled in already. Amplitude,
// increment and envelope steps are not set here; the later chunk steps derive them.
void fm_voice_apply_tone(fm_voice* v)
{
    fm_engine* e = fm_engine_instance();
    v->feedback_shift[0] = fm_feedback_shift_table[v->ops[0].feedback & 7];
    for (int i = 0; i < v->op_count; ++i) {
        fm_operator& op = v->ops[i];
        const uint32_t w = op.waveform & 31;
        // Waveforms 15, 23 and 31 are the user waves 0, 1 and 2; for example 23 / 8 - 1 = 1.
        // Waveform 7 stays in the built-in table, as would its index of -1 otherwise.
        if (e != nullptr && (w & 7) == 7 && w != 7) {
            op.wave = e->user_waves[w / 8 - 1];
            op.wave_doubled = e->user_waves_doubled[w / 8 - 1];
        } else {
            op.wave = fm_waveform_table[w];
            op.wave_doubled = fm_waveform_table_doubled[w];
        }
        op.sustain_target = fm_sustain_table[op.sustain_level & 15];
        op.tl_gain = fm_total_level_table[op.total_level & 63];
    }
    if (v->op_count == 4) {
        v->feedback_shift[1] = fm_feedback_shift_table[v->ops[2].feedback & 7];
    }
}

void fm_voice_apply_key_scaling(fm_voice* v)
{
    const uint32_t b = clamp_block(static_cast<int32_t>(v->block) + v->octave_offset);
    // For block 4 and F-number 0x2C0 the key code is 4 * 2 + 1 = 9, and the key-scale index is 11
    // * 8 + 4 = 92. With the block clamped, that index cannot exceed 127.
    const uint32_t kc = b * 2 + ((v->fnum >> 9) & 1);
    const uint32_t x = ((v->fnum >> 6) & 15) * 8 + b;
    for (int i = 0; i < v->op_count; ++i) {
        fm_operator& op = v->ops[i];
        if (!op.fixed_pitch) {
            op.key_code = kc;
            fm_operator_apply_key_scaling(&op, x, v->octave_offset);
            continue;
        }
        const uint32_t b2 = clamp_block(static_cast<int32_t>(op.fixed_block) + v->octave_offset);
        op.key_code = b2 * 2 + ((op.fixed_fnum >> 9) & 1);
        fm_operator_apply_key_scaling(&op, ((op.fixed_fnum >> 6) & 15) * 8 + b2, v->octave_offset);
    }
}

void fm_operator_apply_key_scaling(fm_operator* op, uint32_t key_scale_index, int32_t /*octave_offset*/)
{
    if (op->ksl == 0) {
        op->amplitude = op->tl_gain;
        return;
    }
    // Settings 1-3 select rows 0-2, since 0 has already returned with the unscaled gain. The
    // factor is Q15, so 0x8000 would leave the total-level gain as it is.
    const uint32_t g = fm_key_scale_table[(op->ksl - 1) % 3][key_scale_index & 127];
    op->amplitude = (op->tl_gain * g) >> 15;
}

void fm_operator_set_pitch(fm_operator* op, uint32_t base, uint32_t detune_key_code)
{
    const fm_engine* e = fm_engine_instance();
    const uint32_t rate = e != nullptr ? e->output_rate : 32000;
    uint32_t v = base;
    if (op->detune != 0) {
        // The low two detune bits pick the table row, bit 2 the direction and bit 3 a doubled
        // offset: detune 6 uses row 2 and subtracts d once.
        const uint32_t d = fm_detune_table[op->detune & 3][detune_key_code & 31];
        uint32_t hz = (base >> 16) * rate; // pitch in Hz, Q16
        // The floor of 1 Hz keeps the division below from dividing by zero when the base is under
        // 0x10000.
        if (hz < 0x10000) {
            hz = 0x10000;
        }
        // Lowering a low pitch by more than its own frequency stops at 0 instead
        // of wrapping round to a huge factor.
        uint32_t factor;
        switch (op->detune & 12) {
        case 0: factor = hz + d; break;
        case 4: factor = hz > d ? hz - d : 0; break;
        case 8: factor = hz + 2 * d; break;
        default: factor = hz > 2 * d ? hz - 2 * d : 0; break;
        }
        // Shifts the base by the ratio of detuned to plain pitch: at 375 Hz, an offset of +1 Hz
        // multiplies it by 376 / 375. The frequency multiple is applied afterwards, so it scales
        // the detune too.
        v = static_cast<uint32_t>(static_cast<uint64_t>(base) * factor / hz);
    }
    op->increment = static_cast<uint32_t>(
        (static_cast<uint64_t>(v) * fm_multiple_table[op->multiple & 15]) >> 15);
}

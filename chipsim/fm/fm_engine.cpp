// The FM engine object: creation and deletion, and the setters that the register
// decoders call. Setters only store fields and raise pending bits; the chunk
// update applies them at the next chunk boundary.
#include "chipsim/fm/fm_engine.h"

#include <new>

#include "chipsim/voice/user_waves.h"

// Keeps one engine behind a file-level pointer, which creation swaps in only once the new engine
// is fully built. A setter that takes a voice looks it up through voice_at and returns without
// effect when that gives null. Tone, pitch and key changes OR their bits into the voice's pending
// field, so several calls add up until the bits are consumed, while volume, mix, filter key and
// master values are stored with no bit raised. Most arguments are masked to their field's width,
// so an oversized value wraps rather than being refused.
static_assert(user_wave_samples == fm_wave_length);

namespace {

fm_engine* g_engine = nullptr;

// Null stands for both no engine and an index past the last voice. The pointer goes stale as soon
// as the engine is replaced or freed, so callers look it up afresh.
fm_voice* voice_at(uint32_t voice)
{
    if (g_engine == nullptr || voice >= fm_voice_count) {
        return nullptr;
    }
    return &g_engine->voices[voice];
}

// An operator takes a tone's parameters with two fields mapped: ksl to its row
// code, vibrato_depth to its factor.
void load_operator(fm_operator& op, const fm_operator_params& p)
{
    static constexpr uint8_t ksl_row[4] = {0, 2, 1, 3};
    // Copies just the parameter part, leaving what fm_operator itself adds untouched. The mapped
    // fields below overwrite raw codes, so they must come after this copy.
    static_cast<fm_operator_params&>(op) = p;
    op.ksl = ksl_row[p.ksl & 3];
    // Codes 0 to 3 become the factors 1, 2, 4 and 8.
    op.vibrato_depth = static_cast<uint8_t>(1u << (p.vibrato_depth & 3));
    op.multiple = p.multiple & 0x0F;
}

} // namespace

// Null before the first successful create and again after a free.
fm_engine* fm_engine_instance()
{
    return g_engine;
}

// Stops at the first voice part that can't be made, leaving later voices unset; on false the
// caller has to release and delete the engine.
bool fm_engine_construct(fm_engine* e, uint32_t rate, mix_param_table* table)
{
    e->master_level = 0x8000;
    e->mix_params = table;
    e->output_shift = 0;
    switch (rate) {
    case 22050:
    case 24000:
    case 44100:
    case 48000:
        e->output_rate = rate;
        break;
    default:
        // 32000 itself lands here too, along with any unlisted rate such as 11025.
        e->output_rate = 32000;
        break;
    }
    // Taken from the stored rate after the fallback, so the three table rows agree with
    // output_rate.
    const int block = fm_rate_block(e->output_rate);
    e->attack_table = fm_attack_table[block];
    e->decay_table = fm_decay_table[block];
    e->lfo_step_table = fm_lfo_step_table[block];

    for (fm_voice& v : e->voices) {
        v.op_count = 0;
        v.vibrato_mode = 0;
        v.tremolo_depth = 0;
        v.lfo_phase = 0;
        v.key_on = 0;
        v.volume_gain = 0;
        v.feedback_history[0][0] = v.feedback_history[0][1] = 0;
        v.mix_voice = 0;
        v.mute = 0;
        v.eg_reset_pending = 0;
        v.pending = 0;
        v.sounding = 0;
        v.block = 0;
        v.fnum = 0;
        v.no_key_edge = 0;
        for (fm_operator& op : v.ops) {
            op.eg_level = 0;
            op.eg_state = fm_eg_off;
        }
        v.pitch_ratio = v.group_ratio_a = v.group_ratio_b = 0x10000;
        // The voice parts take the rate as given, like every other engine's, and
        // are made without throwing: a null part fails the construction.
        v.filter = make_voice_filter(rate);
        v.level_ramp_obj.reset(new (std::nothrow) level_ramp(rate));
        v.pan_ramp_obj.reset(new (std::nothrow) pan_ramp(rate));
        if (!v.filter || !v.level_ramp_obj || !v.pan_ramp_obj) {
            return false;
        }
        v.active = 0;
    }
    return true;
}

// Also runs on a half-built engine, where some parts are still empty.
void fm_engine_release_voices(fm_engine* e)
{
    for (fm_voice& v : e->voices) {
        v.filter.reset();
        v.level_ramp_obj.reset();
        v.pan_ramp_obj.reset();
    }
}

// Answers 0 on success and -1 for a null table or a failed allocation; on failure the engine
// already in place stays in use.
int create_fm_engine(uint32_t rate, mix_param_table* table)
{
    if (table == nullptr) {
        return -1;
    }
    fm_engine* e = new (std::nothrow) fm_engine;
    if (e == nullptr) {
        return -1;
    }
    if (!fm_engine_construct(e, rate, table)) {
        fm_engine_release_voices(e);
        delete e;
        return -1;
    }
    delete g_engine; // a second create replaces the first rather than leaking it
    g_engine = e;
    return 0;
}

void free_fm_engine()
{
    if (g_engine == nullptr) {
        return;
    }
    fm_engine_release_voices(g_engine);
    delete g_engine;
    g_engine = nullptr;
}

void fm_engine_load_user_wave(uint32_t waveform, const uint8_t* data)
{
    const int slot = user_wave_slot(waveform);
    if (g_engine == nullptr || data == nullptr || slot < 0) {
        return;
    }
    int16_t* dst = g_engine->user_waves[slot];
    int16_t* twice = g_engine->user_waves_doubled[slot];
    user_wave_decode(data, dst);
    for (int i = 0; i < fm_wave_length; ++i) {
        // Two copies back to back let a read that starts in the first run on for a full wave
        // length without wrapping.
        twice[i] = twice[i + fm_wave_length] = dst[i];
    }
}

void fm_engine_set_voice_tone(uint32_t voice, const fm_tone_params& t)
{
    fm_voice* v = voice_at(voice);
    if (v == nullptr) {
        return;
    }
    // Code 1 is the unshifted octave; code 0 goes one up, 2 and 3 go down.
    static constexpr int32_t octave_offsets[4] = {1, 0, -1, -2};
    v->tone_pan = t.tone_pan;
    v->group_pan_only = t.group_pan_only;
    v->pan_mode = t.pan_mode;
    v->lfo_rate = t.lfo_rate & 3;
    v->filter_enabled = t.filter & 1;
    v->octave_offset = octave_offsets[t.octave_code & 3];

    const uint32_t algorithm = t.algorithm & 7;
    // The choice depends on filter_enabled, which must already hold the new tone's value.
    v->kernel = fm_kernel_for(algorithm, v->filter_enabled);
    v->op_count = algorithm < 2 ? 2 : 4;

    load_operator(v->ops[0], t.ops[0]);
    load_operator(v->ops[1], t.ops[1]);
    // Only operators 1 and 3 ever feed back (the tone decoder clears the others'
    // codes too); the kernels rely on operators 2 and 4 having code 0.
    v->ops[1].feedback = 0;
    if (v->op_count == 4) {
        load_operator(v->ops[2], t.ops[2]);
        load_operator(v->ops[3], t.ops[3]);
        v->ops[3].feedback = 0;
    } else {
        // Stops envelopes that an earlier four-operator tone may have left running in the unused
        // pair.
        v->ops[2].eg_state = fm_eg_off;
        v->ops[3].eg_state = fm_eg_off;
    }
    v->filter_params = t.filter_params;
    v->active = 1;
    v->pending |= fm_pending_tone;
}

void fm_engine_set_voice_volume(uint32_t voice, uint32_t level, uint32_t edge)
{
    fm_voice* v = voice_at(voice);
    if (v == nullptr) {
        return;
    }
    // The gain is worked out at once through the voice's own ramp object; level wraps at 32, so 32
    // counts as 0.
    v->volume_gain = static_cast<uint32_t>(
        level_to_gain(v->level_ramp_obj.get(), static_cast<int32_t>(level & 31)));
    v->no_key_edge = edge & 1;
}

void fm_engine_set_voice_pitch(uint32_t voice, uint32_t block, uint32_t fnum)
{
    fm_voice* v = voice_at(voice);
    if (v == nullptr) {
        return;
    }
    v->block = block & 7;
    v->fnum = fnum & 0x3FF;
    v->pending |= fm_pending_pitch;
}

void fm_engine_set_voice_mix(uint32_t voice, uint32_t mix_voice, uint32_t ratio_a_enabled)
{
    fm_voice* v = voice_at(voice);
    if (v == nullptr) {
        return;
    }
    v->mix_voice = static_cast<uint8_t>(mix_voice & 63);
    v->group_ratio_a_enabled = ratio_a_enabled & 1;
}

void fm_engine_set_voice_key(uint32_t voice, uint32_t key, uint32_t reset, uint32_t mute)
{
    fm_voice* v = voice_at(voice);
    if (v == nullptr) {
        return;
    }
    v->mute = mute & 1;
    // A further reset raises nothing while one is still pending; no setter here clears that flag.
    if (v->eg_reset_pending == 0 && (reset & 1)) {
        v->pending |= fm_pending_key_off;
        v->eg_reset_pending = 1;
    }
    // Only a change of key state raises a bit, so repeating the same key value does not retrigger
    // the voice.
    if (key & 1) {
        if (v->key_on == 0) {
            v->key_on = 1;
            v->pending |= fm_pending_key_on;
        }
    } else if (v->key_on == 1) {
        v->key_on = 0;
        v->pending |= fm_pending_key_off;
    }
}

void fm_engine_set_voice_filter_key(uint32_t voice, uint32_t value)
{
    fm_voice* v = voice_at(voice);
    if (v == nullptr) {
        return;
    }
    v->filter_key_follow = value & 0x1FFF;
}

void fm_engine_set_master(uint32_t shift, uint32_t level)
{
    if (g_engine == nullptr) {
        return;
    }
    g_engine->output_shift = shift & 3;
    // Level is clamped while shift wraps: level 0x9000 becomes 0x7FFF, but shift 5 becomes 1.
    g_engine->master_level = level > 0x7FFF ? 0x7FFF : level;
}

// The wave engine object: creation and deletion, and the setters that the
// register decoders call. Setters only store fields and raise pending bits; the
// block render applies them at the next block boundary (the mute bit at once).
#include "chipsim/sample/wave_engine.h"

#include <new>

#include "chipsim/sample/engine_rate.h"
#include "chipsim/tables/fm_tables.h"
#include "chipsim/tables/wave_tables.h"
#include "chipsim/voice/sound_memory.h"

namespace {

// Stays null until an engine is completely built. The voice setters reach it through voice_at, so
// register writes that arrive without an engine are dropped.
wave_engine* g_engine = nullptr;

// Also stops register sets 32-63, which the decoder passes on unchanged: they get null here
// instead of an index past the 32 voices.
wave_voice* voice_at(uint32_t voice)
{
    if (g_engine == nullptr || voice >= wave_voice_count) {
        return nullptr;
    }
    return &g_engine->voices[voice];
}

} // namespace

wave_engine* wave_engine_instance()
{
    return g_engine;
}

// Works only on the object passed in, never on g_engine. After false some voices are only partly
// built, and the caller has to release and delete the engine.
bool wave_engine_construct(wave_engine* e, uint32_t rate, mix_param_table* table)
{
    e->mix_table = table;
    e->master = 0x7FFF;
    e->out_shift = 0;
    e->rate = sample_engine_rate(rate);
    const int r = voice_rate_index(e->rate);
    e->attack_table = wave_attack_table[r];
    e->decay_table = wave_decay_table[r];
    e->peg_rate_table = wave_peg_rate_table[r];
    e->lfo_step_table = fm_lfo_step_table[fm_rate_block(e->rate)];
    for (wave_voice& v : e->voices) {
        v.key = v.hold = v.vib_depth = v.trem_depth = 0;
        v.active = 0;
        v.eg_state = wave_eg_off;
        v.lfo_phase = 0;
        v.flags = 0;
        v.sounding = 0;
        // Unity in Q16; volume_gain below is unity in Q15. prepare_voice compares the three ratios
        // with the mix table's and recomputes the pitch step when one differs.
        v.pitch_ratio = v.group_ratio_a = v.group_ratio_b = 0x10000;
        v.volume_gain = 0x8000;
        v.eg_level = 0;
        v.mix_voice = 0;
        v.mute = 0;
        v.eg_reset_pending = 0;
        v.no_key_edge = 0;
        v.peg_state = wave_eg_off;
        v.filter = make_voice_filter(e->rate);
        v.level_ramp_obj.reset(new (std::nothrow) level_ramp(e->rate));
        v.pan_ramp_obj.reset(new (std::nothrow) pan_ramp(e->rate));
        v.noise_gen.reset(new (std::nothrow) noise_source(0u, 0));
        // The trailing parentheses zero the ring. It takes 64 KB per voice, so 2 MB for the 32
        // voices.
        v.adpcm_cache.reset(new (std::nothrow) int16_t[wave_adpcm_ring]());
        if (!v.filter || !v.level_ramp_obj || !v.pan_ramp_obj || !v.noise_gen || !v.adpcm_cache) {
            return false;
        }
    }
    return true;
}

// Resetting an empty unique_ptr does nothing, so this also serves an engine whose construction
// stopped halfway.
void wave_engine_release_voices(wave_engine* e)
{
    for (wave_voice& v : e->voices) {
        v.key = 0;
        v.active = 0;
        v.eg_state = wave_eg_off;
        v.peg_state = wave_eg_off;
        v.filter.reset();
        v.level_ramp_obj.reset();
        v.pan_ramp_obj.reset();
        v.noise_gen.reset();
        v.adpcm_cache.reset();
    }
}

// The new engine is built before the old one is freed, so a failure returns -1 and leaves the
// running engine in place. For a moment both exist in memory.
int create_wave_engine(uint32_t rate, mix_param_table* table)
{
    if (table == nullptr) {
        return -1;
    }
    wave_engine* e = new (std::nothrow) wave_engine;
    if (e == nullptr) {
        return -1;
    }
    if (!wave_engine_construct(e, rate, table)) {
        wave_engine_release_voices(e);
        delete e;
        return -1;
    }
    // Has to come before the assignment, because it deletes whatever g_engine points to.
    free_wave_engine(); // a second create replaces the first rather than leaking it
    g_engine = e;
    return 0;
}

void free_wave_engine()
{
    if (g_engine == nullptr) {
        return;
    }
    wave_engine_release_voices(g_engine);
    delete g_engine;
    g_engine = nullptr;
}

// The masks keep later table indexes in range, such as sl for the 16 sustain levels and tl for the
// 64 total levels. prepare_voice skips the voice until active is set here, and clears it again
// once envelope and filter have ended.
void wave_engine_set_voice_tone(uint32_t voice, const wave_tone_params& t)
{
    wave_voice* v = voice_at(voice);
    if (v == nullptr) {
        return;
    }
    v->active = 0;
    v->pan = t.pan & 31;
    v->group_pan_only = t.group_pan_only;
    v->pan_mode = t.pan_mode;
    v->ks_octave = t.ks_octave & 7;
    v->filter_on = t.filter_on;
    v->lfo_rate = t.lfo_rate & 3;
    v->format = t.format & 3;
    v->ignore_key_off = t.ignore_key_off;
    v->release_at_sr = t.release_at_sr;
    v->noise = t.noise;
    v->ksr = t.ksr;
    v->ksl = t.ksl & 3;
    v->ar = t.ar & 31;
    v->dr = t.dr & 31;
    v->sr = t.sr & 31;
    v->rr = t.rr & 31;
    v->sl = t.sl & 15;
    v->tl = t.tl & 63;
    // Turns the 2-bit exponent into a factor: 3 becomes 8.
    v->vib_scale = static_cast<uint8_t>(1u << (t.vib_scale & 3));
    v->vib_on = t.vib_on;
    v->trem_add = t.trem_add & 3;
    v->trem_on = t.trem_on;
    v->peg_on = t.peg_on;
    v->peg_ignore_key_off = t.peg_ignore_key_off;
    v->peg_hold = t.peg_hold;
    for (int i = 0; i < 4; ++i) {
        v->peg_rate[i] = t.peg_rate[i] & 31;
    }
    for (int i = 0; i < 5; ++i) {
        v->peg_level[i] = t.peg_level[i];
    }
    v->filter_params = t.filter_params;
    for (int32_t& level : v->filter_params.cutoff_level) {
        level &= 0x1FFF;
    }
    v->ks_rate_offset = 0;
    v->vib_active = v->vib_depth != 0 ? v->vib_on : 0;
    // prepare_voice recomputes the two hold flags only when the mix voice's hold changes, so a
    // tone loaded under a steady hold needs them set here.
    v->release_at_sr_active = v->hold != 0 ? v->release_at_sr : 0;
    v->peg_hold_active = v->hold != 0 ? v->peg_hold : 0;
    v->wave_address = t.sample_address;
    v->wave_data = sound_memory_ptr(t.sample_address);
    v->wave_bytes = sound_memory_bytes_left(t.sample_address);
    v->loop = t.loop & 0x7FFF;
    v->end = t.end & 0x7FFF;
    v->active = 1;
    v->flags |= wave_pending_tone;
}

// Needs no pending bit, since mix_voice reads volume_gain afresh for each block.
void wave_engine_set_voice_volume(uint32_t voice, uint32_t level, uint32_t no_key_edge)
{
    wave_voice* v = voice_at(voice);
    if (v == nullptr) {
        return;
    }
    v->volume_gain = level_to_gain(static_cast<int32_t>(level & 31));
    v->no_key_edge = no_key_edge & 1;
}

void wave_engine_set_voice_channel(uint32_t voice, uint32_t mix_voice, uint32_t ratio_a_on)
{
    wave_voice* v = voice_at(voice);
    if (v == nullptr) {
        return;
    }
    v->mix_voice = static_cast<uint8_t>(mix_voice & 0x3F);
    v->ratio_a_on = ratio_a_on & 1;
}

void wave_engine_set_voice_pitch(uint32_t voice, uint32_t block, uint32_t fnum)
{
    wave_voice* v = voice_at(voice);
    if (v == nullptr) {
        return;
    }
    v->block = block & 7;
    v->fnum = fnum & 0x3FF;
    // Block 5 with fnum 0 gives 1024 << 6 = 65536, which pitch_step at 48000 Hz and unity ratios
    // turns into 0x10000, one tone sample per output sample. Block 0 with fnum 0 still gives 2048
    // here; pitch_step tests for that pair itself and answers 0.
    v->freq_word = (v->fnum + 1024) << (v->block + 1);
    v->flags |= wave_pending_pitch;
}

void wave_engine_set_voice_key(uint32_t voice, uint32_t key, uint32_t reset, uint32_t mute)
{
    wave_voice* v = voice_at(voice);
    if (v == nullptr) {
        return;
    }
    v->mute = mute & 1;
    // The reset borrows the key-off bit to make apply_keys run. If the key is still down, the
    // envelope is cleared and then starts again from key-on.
    if (v->eg_reset_pending == 0 && reset != 0) {
        v->eg_reset_pending = 1;
        v->flags |= wave_pending_key_off;
    }
    // Only a change of key raises a bit. On and off within one block leaves both bits set with key
    // 0, which apply_keys plays as a key-on and releases at the next block.
    if (key == 1 && v->key == 0) {
        v->key = 1;
        v->flags |= wave_pending_key_on;
    } else if (key != 1 && v->key == 1) {
        v->key = 0;
        v->flags |= wave_pending_key_off;
    }
}

void wave_engine_set_voice_filter_key(uint32_t voice, uint32_t value)
{
    wave_voice* v = voice_at(voice);
    if (v == nullptr) {
        return;
    }
    v->filter_key = value & 0x1FFF;
}

void wave_engine_set_master(uint32_t shift, uint32_t master)
{
    if (g_engine == nullptr) {
        return;
    }
    g_engine->out_shift = shift & 3;
    // Capped at 15 bits because the mix gains are multiplied by it and shifted right by 15, so it
    // can only lower them.
    g_engine->master = master > 0x7FFF ? 0x7FFF : master;
}

// The synth object: creation and deletion, and the setters that the register
// decoders call. Partial, pitch, mix voice and key settings wait for the next
// set-up; filter settings reach the filter at once; levels, pan and sends are
// read by the next render block.
#include "chipsim/sample/synth_engine.h"

#include <new>

#include "chipsim/tables/synth_tables.h"

namespace {

// Keeps the single synth, with its one voice, that the setters below write to and render_synth
// plays. create_synth publishes it only after synth_init has built the filter, ramps and noise
// source, so setters that find a synth may use those parts without checking them. The filter keeps
// its own settings, which is why a change to filter_params is followed by apply_filter_params.
synth* g_synth = nullptr;

// The filter starts fully open; once switched on, its cutoff moves toward the
// sustain level (registers 87/88) at the sustain rate (register 89).
voice_filter_params initial_filter_params()
{
    voice_filter_params p;
    // Entry 3 and env_rate[2] are not set here; they are the sustain level and rate that the
    // register setters fill in later.
    p.cutoff_level[0] = p.cutoff_level[1] = p.cutoff_level[2] = 8184;
    p.env_rate[0] = p.env_rate[1] = p.env_rate[3] = 31;
    return p;
}

template <class T>
bool make_part(std::unique_ptr<T>& part, uint32_t rate)
{
    // The nothrow form turns a failed allocation into a null part, which the result reports as
    // false.
    part.reset(new (std::nothrow) T(rate));
    return part != nullptr;
}

// Hands over the whole parameter set, so a setter changes its own field in the stored copy and the
// other settings stay as they were.
void apply_filter_params(synth_voice& v)
{
    voice_filter_set_params(v.filter.get(), v.filter_params);
}

} // namespace

synth* synth_instance()
{
    return g_synth;
}

// On false the voice may be only partly built; create_synth then releases and deletes it.
bool synth_init(synth* s, uint32_t rate, mix_param_table* table)
{
    s->level_gain = 0x8000;
    s->mix_table = table;
    s->rate = rate;
    // The envelope tables are chosen by the output rate, so a synth can't change its rate later
    // without fetching them again.
    const synth_rate_tables& t = synth_tables_for_rate(rate);
    s->release_table = t.release_table;
    s->release_length = t.release_length;
    s->decay_factor = t.decay_factor;

    synth_voice& v = s->voice;
    // Resetting the voice would drop parts already made, so it must come before they are created.
    v = synth_voice{};
    // The ramps and the noise source don't exist yet at this point, so this set-up call can't
    // depend on them.
    synth_setup(*s, false);

    v.filter = make_voice_filter(rate);
    // The checks stop at the first failure, so later parts stay empty; synth_release copes with
    // that, because resetting an empty pointer does nothing.
    if (!v.filter || !make_part(v.level_ramp_obj, rate) || !make_part(v.pan_ramp_obj, rate)) {
        return false;
    }
    v.noise.reset(new (std::nothrow) noise_source(0u, 0));
    if (v.noise == nullptr) {
        return false;
    }
    v.filter_params = initial_filter_params();
    // The filter has to exist by now, since the parameters are passed to it directly.
    apply_filter_params(v);
    return true;
}

void synth_release(synth* s)
{
    synth_voice& v = s->voice;
    v.filter.reset();
    v.level_ramp_obj.reset();
    v.pan_ramp_obj.reset();
    v.noise.reset();
}

// Returns -1 for a null table or a failed allocation, and an existing synth is then left
// untouched.
int create_synth(uint32_t rate, mix_param_table* table)
{
    if (table == nullptr) {
        return -1;
    }
    synth* s = new (std::nothrow) synth;
    if (s == nullptr) {
        return -1;
    }
    if (!synth_init(s, rate, table)) {
        synth_release(s);
        delete s;
        return -1;
    }
    free_synth(); // a second create replaces the first rather than leaking it
    g_synth = s;
    return 0;
}

void free_synth()
{
    if (g_synth == nullptr) {
        return;
    }
    synth_release(g_synth);
    delete g_synth;
    g_synth = nullptr;
}

// Both arrays must hold synth_partial_count entries; they are read without a check. Wave numbers
// are cut to 0 to 31 and the invert flag to one bit.
void synth_set_partial_waves(const uint8_t* waves, const uint8_t* inverts)
{
    if (g_synth == nullptr) {
        return;
    }
    synth_voice& v = g_synth->voice;
    for (uint32_t k = 0; k < synth_partial_count; ++k) {
        v.partial_wave[k] = waves[k] & 31;
        v.partial_invert[k] = inverts[k] & 1;
    }
}

// The three arrays need synth_partial_count entries each. Levels keep 7 bits, blocks 3 and
// frequency numbers 10, so stray high bits can't leave the valid range.
void synth_set_partial_pitch(const uint8_t* levels, const uint8_t* blocks, const int32_t* fnums)
{
    if (g_synth == nullptr) {
        return;
    }
    synth_voice& v = g_synth->voice;
    for (uint32_t k = 0; k < synth_partial_count; ++k) {
        v.partial_level[k] = levels[k] & 0x7F;
        v.partial_block[k] = blocks[k] & 7;
        v.partial_fnum[k] = fnums[k] & 0x3FF;
    }
}

void synth_set_voice_pitch(uint32_t steady, uint32_t block, uint32_t fnum)
{
    if (g_synth == nullptr) {
        return;
    }
    synth_voice& v = g_synth->voice;
    v.steady = steady & 1;
    v.voice_block = static_cast<int32_t>(block & 7);
    v.voice_fnum = static_cast<int32_t>(fnum & 0x3FF);
}

void synth_set_mix_voice(uint32_t mix_voice, uint32_t ratio_a_on)
{
    if (g_synth == nullptr) {
        return;
    }
    synth_voice& v = g_synth->voice;
    v.mix_voice = static_cast<uint8_t>(mix_voice & 63);
    // While the voice uses its own source, the new mix voice is only remembered; synth_set_key
    // switches to it when own is cleared.
    if (!v.own) {
        v.mix_index = v.mix_voice;
    }
    v.ratio_a_on = ratio_a_on & 1;
}

void synth_set_key(uint32_t key, uint32_t own, uint32_t stop)
{
    if (g_synth == nullptr) {
        return;
    }
    synth_voice& v = g_synth->voice;
    // Stop requests are gathered with OR, so a second key write before the next render can't
    // cancel one. This setter never clears the flag.
    v.stop_request |= stop & 1;
    v.own = own & 1;
    v.mix_index = v.own ? synth_own_source : v.mix_voice;
    // Only the key level is stored; no edge is looked for here.
    v.key = key & 1;
}

// The resonance is applied before the filter is keyed, so a filter being switched on starts with
// the new value.
void synth_set_filter(uint32_t on, uint32_t resonance)
{
    if (g_synth == nullptr) {
        return;
    }
    synth_voice& v = g_synth->voice;
    v.filter_params.resonance = static_cast<uint8_t>(resonance & 31);
    apply_filter_params(v);
    on &= 1;
    // The filter is keyed only when the switch changes. Writing a new resonance with the filter
    // already on therefore doesn't restart its envelope.
    if (on != v.filter_on) {
        voice_filter_key(v.filter.get(), on ? filter_key_on : filter_key_reset);
        v.filter_on = static_cast<uint8_t>(on);
    }
}

void synth_set_cutoff_sustain(uint32_t level)
{
    if (g_synth == nullptr) {
        return;
    }
    synth_voice& v = g_synth->voice;
    // The level keeps 13 bits, 0 to 8191.
    v.filter_params.cutoff_level[3] = static_cast<int32_t>(level & 0x1FFF);
    apply_filter_params(v);
}

// Entry 2 is the sustain rate, the speed at which the cutoff moves toward the level set by
// synth_set_cutoff_sustain.
void synth_set_filter_sustain_rate(uint32_t restart, uint32_t rate)
{
    if (g_synth == nullptr) {
        return;
    }
    synth_voice& v = g_synth->voice;
    v.filter_params.lfo_restart = static_cast<uint8_t>(restart & 1);
    v.filter_params.env_rate[2] = static_cast<uint8_t>(rate & 31);
    apply_filter_params(v);
}

void synth_set_filter_lfo(uint32_t depth, uint32_t random, uint32_t rate)
{
    if (g_synth == nullptr) {
        return;
    }
    synth_voice& v = g_synth->voice;
    v.filter_params.lfo_depth = static_cast<uint8_t>(depth & 7);
    v.filter_params.lfo_random = static_cast<uint8_t>(random & 1);
    v.filter_params.lfo_rate = static_cast<uint8_t>(rate & 7);
    apply_filter_params(v);
}

void synth_set_pan(uint32_t pan, uint32_t pan_mode)
{
    if (g_synth == nullptr) {
        return;
    }
    g_synth->voice.pan = static_cast<int32_t>(pan & 31);
    g_synth->voice.pan_mode = static_cast<uint8_t>(pan_mode & 1);
}

void synth_set_volume(uint32_t level, uint32_t edge)
{
    if (g_synth == nullptr) {
        return;
    }
    synth_voice& v = g_synth->voice;
    // This form of level_to_gain also takes the voice's level ramp, unlike the sends below, which
    // convert the level alone.
    v.volume_gain = level_to_gain(v.level_ramp_obj.get(), static_cast<int32_t>(level & 31));
    v.no_key_edge = static_cast<int32_t>(edge & 1);
}

void synth_set_level(uint32_t shift, int32_t gain)
{
    if (g_synth == nullptr) {
        return;
    }
    // The shift is done unsigned so that a negative gain is well defined and high bits drop out. A
    // gain of 0x8000 with shift 1 gives 0x10000; only shifts 0 to 3 are possible.
    g_synth->level_gain = static_cast<int32_t>(static_cast<uint32_t>(gain) << (shift & 3));
}

// The numbering differs from the FIFO unit: here send 1 sets own_send_a and send 3 sets own_dry,
// while there send 1 sets the dry level.
void synth_set_send1(uint32_t level)
{
    if (g_synth != nullptr) {
        g_synth->voice.own_send_a = level_to_gain(static_cast<int32_t>(level & 31));
    }
}

void synth_set_send2(uint32_t level)
{
    if (g_synth != nullptr) {
        g_synth->voice.own_send_b = level_to_gain(static_cast<int32_t>(level & 31));
    }
}

void synth_set_send3(uint32_t level)
{
    if (g_synth != nullptr) {
        g_synth->voice.own_dry = level_to_gain(static_cast<int32_t>(level & 31));
    }
}

void synth_load_user_wave(uint32_t waveform, const uint8_t* data)
{
    const int slot = user_wave_slot(waveform);
    if (g_synth == nullptr || data == nullptr || slot < 0) {
        // A negative slot means the waveform has no user memory, so it must be turned away before
        // it is used as an index.
        return;
    }
    // Decoding writes straight into the synth's wave memory, so the caller's data isn't needed by
    // this function afterwards.
    user_wave_decode(data, g_synth->user_waves[slot]);
}

// Without a synth or buses nothing is added and the buses keep what other sources have mixed.
void render_synth(uint32_t n, mix_bus* buses)
{
    if (g_synth != nullptr && buses != nullptr) {
        synth_render(*g_synth, n, buses);
    }
}

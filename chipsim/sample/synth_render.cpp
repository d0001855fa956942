// The synth's share of a render block. The set-up turns the partial registers
// into eight oscillators at fixed pitches and the voice pitch into a grain
// length; the envelope repeats grains of that length (each from full amplitude
// and phase 0, decaying, ending in a short fade) or holds a steady tone; the
// partial sum goes through the optional voice filter, the volume, the level
// ramp, the engine level, the pan ramp and the sends into the buses.
#include "chipsim/sample/synth_engine.h"
#include "chipsim/tables/fm_tables.h"
#include "chipsim/tables/synth_tables.h"
#include "chipsim/voice/mix_param_table.h"

namespace {

// The partial phase step per unit of F-number << block at 48000 Hz: the partials
// keep the same pitch at every output rate, up to this division's truncation.
constexpr uint32_t partial_step_base = 0xBB80000u;

// (a x b) >> shift on the full 64-bit product, arithmetic; the low 32 bits.
inline int32_t mul_shift(int64_t a, int64_t b, int shift)
{
    return static_cast<int32_t>((a * b) >> shift);
}

// (f x ratio) >> 16 on the full product; the low 32 bits.
inline uint32_t scale_by_ratio(uint32_t f, uint32_t ratio)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(f) * ratio) >> 16);
}

// 32-bit bus additions wrap instead of overflowing.
inline void bus_add(int32_t& bus, int32_t x)
{
    bus = static_cast<int32_t>(static_cast<uint32_t>(bus) + static_cast<uint32_t>(x));
}

const int16_t* waveform(const synth& s, uint32_t number)
{
    const int slot = user_wave_slot(number);
    return slot >= 0 ? s.user_waves[slot] : fm_waveform_table[number & 31];
}

int32_t clamp16(int32_t x)
{
    return x < -32768 ? -32768 : x > 32767 ? 32767 : x;
}

// The block's noise: one new value, smoothed over several blocks.
void step_noise(synth_voice& v)
{
    const int32_t x = noise_next(v.noise.get());
    int32_t* h = v.noise_hist;
    const int32_t b = (h[0] + x) >> 1;
    const int32_t c = (h[1] + b) >> 1;
    v.noise_value = (h[3] + c) >> 2;
    h[0] = x;
    h[1] = b;
    h[3] = (h[2] + c) >> 1;
    h[2] = c;
}

// The key, taken at each block start: a key-off sends a running grain to its
// fade, a key-on starts a silent voice.
void take_key(synth& s)
{
    synth_voice& v = s.voice;
    if (v.key == 0 && v.env_state != synth_env_off && v.env_state != synth_env_release) {
        v.count = 0;
        v.env_state = synth_env_release;
        synth_setup(s, false);
    } else if (v.key == 1 && v.env_state == synth_env_off) {
        v.env_state = synth_env_setup;
        synth_setup(s, false);
    }
}

int32_t partial_sum(synth_voice& v)
{
    int32_t sum = 0;
    const int32_t noise = v.steady_at_setup ? v.noise_value : 0;
    for (synth_partial& p : v.partials) {
        if (p.amplitude != 0) {
            const int32_t w = clamp16(p.wave[p.phase >> 22] + noise);
            sum += (w * p.amplitude) >> 15;
        }
        p.phase += p.step;
    }
    return sum;
}

// A silent voice stays silent until the next block's key step: its envelope is
// 0 in state 0, whatever the partials read, so only the phases move (and a
// pending hard stop is taken). The filter still runs, on zeros, to keep its
// envelope and integrators going.
template <bool filtered>
void render_silent_samples(synth& s, int32_t* out, uint32_t c)
{
    synth_voice& v = s.voice;
    v.stop_request = 0;
    v.env = 0;
    for (synth_partial& p : v.partials) {
        p.phase += p.step * c;
    }
    for (uint32_t j = 0; j < c; ++j) {
        int32_t x = 0;
        if constexpr (filtered) {
            x = mul_shift(voice_filter_process(v.filter.get(), 0), v.volume_gain, 15);
        }
        out[j] = x;
    }
}

template <bool filtered>
void render_voice_samples(synth& s, int32_t* out, uint32_t c)
{
    if (s.voice.env_state == synth_env_off) {
        render_silent_samples<filtered>(s, out, c);
        return;
    }
    synth_voice& v = s.voice;
    for (uint32_t j = 0; j < c; ++j) {
        synth_voice_tick(s);
        int32_t x = mul_shift(partial_sum(v), v.env, 15);
        if constexpr (filtered) {
            x = voice_filter_process(v.filter.get(), x);
        }
        out[j] = mul_shift(x, v.volume_gain, 15);
    }
}

// The mix levels, routing and pitch ratios of the block; a changed ratio
// rebuilds the grain length (the phases run on).
void take_mix(synth& s, uint32_t c, int32_t levels[3])
{
    synth_voice& v = s.voice;
    const uint32_t mi = v.mix_index;
    const int32_t key = v.no_key_edge ? 0 : v.key;

    const level_ramp_params lp{mix_volume(mi), mix_group_volume(mi), v.own, key};
    level_ramp_process(v.level_ramp_obj.get(), lp, s.scratch.level, c);
    const pan_ramp_params pp{v.pan, mix_pan(mi), mix_group_pan(mi), v.own, key, v.pan_mode};
    pan_ramp_render(v.pan_ramp_obj.get(), pp, s.scratch.pan_left, s.scratch.pan_right, c);

    if (v.own) {
        levels[0] = v.own_dry;
        levels[1] = v.own_send_a;
        levels[2] = v.own_send_b;
    } else {
        levels[0] = mix_dry_gain(mi);
        levels[1] = mix_send_a_gain(mi);
        levels[2] = mix_send_b_gain(mi);
    }
    const uint32_t routing = static_cast<uint32_t>(mix_routing(mi));
    v.routing_mode = static_cast<uint8_t>(routing & 0xC0);
    v.routing_port = static_cast<uint8_t>(routing & 3);

    bool changed = false;
    auto follow = [&changed](uint32_t& seen, int32_t now) {
        if (seen != static_cast<uint32_t>(now)) {
            seen = static_cast<uint32_t>(now);
            changed = true;
        }
    };
    if (!v.own) {
        follow(v.ratio, mix_pitch_ratio(mi));
    }
    follow(v.ratio_a, mix_group_ratio_a(mi));
    follow(v.ratio_b, mix_group_ratio_b(mi));
    if (changed) {
        synth_setup(s, false);
    }
}

// The block's voice samples through the level ramp and the engine level into
// the buses at offset o.
void mix_block(synth& s, const int32_t levels[3], uint32_t c, mix_bus* buses, uint32_t o)
{
    const synth_voice& v = s.voice;
    synth_scratch& b = s.scratch;
    const int32_t dry_level = levels[0], send_a = levels[1], send_b = levels[2];
    for (uint32_t j = 0; j < c; ++j) {
        const int32_t t = mul_shift(s.level_gain, mul_shift(b.level[j], b.voice[j], 15), 15);
        b.voice[j] = t;
        b.dry[j] = mul_shift(dry_level, t, 15);
    }
    if (dry_level != 0) {
        if (v.routing_mode == mix_route_main) {
            int32_t* left = buses[bus_main_left] + o;
            int32_t* right = buses[bus_main_right] + o;
            for (uint32_t j = 0; j < c; ++j) {
                bus_add(left[j], mul_shift(b.dry[j], b.pan_left[j], 15));
                bus_add(right[j], mul_shift(b.dry[j], b.pan_right[j], 15));
            }
        } else if (v.routing_mode == mix_route_direct) {
            int32_t* direct = buses[bus_direct_0 + v.routing_port] + o;
            for (uint32_t j = 0; j < c; ++j) {
                bus_add(direct[j], b.dry[j]);
            }
        }
        // The alternative pair and "none" take no dry output from the synth.
    }
    if (send_a != 0) {
        int32_t* bus = buses[bus_send_a] + o;
        for (uint32_t j = 0; j < c; ++j) {
            bus_add(bus[j], mul_shift(send_a, b.voice[j], 15));
        }
    }
    if (send_b != 0) {
        int32_t* left = buses[bus_send_b_left] + o;
        int32_t* right = buses[bus_send_b_right] + o;
        for (uint32_t j = 0; j < c; ++j) {
            const int32_t x = mul_shift(send_b, b.voice[j], 15);
            bus_add(left[j], mul_shift(x, b.pan_left[j], 15));
            bus_add(right[j], mul_shift(x, b.pan_right[j], 15));
        }
    }
}

} // namespace

void synth_setup(synth& s, bool restart)
{
    synth_voice& v = s.voice;
    v.key_at_setup = v.key;
    v.steady_at_setup = v.steady;
    v.decay = v.steady ? synth_steady_decay : s.decay_factor;

    const uint64_t pitch = static_cast<uint64_t>(v.voice_fnum & 0x3FF) << (v.voice_block & 7);
    uint32_t f = static_cast<uint32_t>((pitch * 48000u) >> 20);
    f = scale_by_ratio(f, v.ratio_b);
    if (!v.own) {
        f = scale_by_ratio(f, v.ratio);
        if (v.ratio_a_on == 1) {
            f = scale_by_ratio(f, v.ratio_a);
        }
    }
    if (f == 0) {
        f = 1;
    }
    v.grain_length = s.rate / f;

    const uint32_t step_unit = partial_step_base / s.rate;
    for (uint32_t k = 0; k < synth_partial_count; ++k) {
        synth_partial& p = v.partials[k];
        p.step = step_unit * (static_cast<uint32_t>(v.partial_fnum[k] & 0x3FF) << (v.partial_block[k] & 7));
        const int32_t a = synth_amp_table[v.partial_level[k] & 0x7F];
        p.amplitude = v.partial_invert[k] == 1 ? -a : a;
        p.wave = v.steady ? fm_waveform_table[0] : waveform(s, v.partial_wave[k] & 31);
    }
    if (restart) {
        for (synth_partial& p : v.partials) {
            p.phase = 0;
        }
        v.env = synth_env_full;
        v.env_state = synth_env_grain;
    }
}

void synth_voice_tick(synth& s)
{
    synth_voice& v = s.voice;
    if (v.stop_request) {
        v.env = 0;
        v.env_state = synth_env_off;
        v.stop_request = 0;
    }
    switch (v.env_state) {
    case synth_env_setup:
        synth_setup(s, true);
        break;
    case synth_env_grain:
        if (v.steady_at_setup == 1) {
            break;
        }
        v.env = static_cast<uint32_t>((static_cast<uint64_t>(v.env) * v.decay) >> 30);
        if (static_cast<uint32_t>(v.count) + 1 < v.grain_length) {
            v.count += 1;
        } else {
            v.count = 0;
            v.env_state = synth_env_release;
        }
        break;
    case synth_env_release:
        v.count += 1;
        if (v.count < s.release_length) {
            v.env = static_cast<uint32_t>((static_cast<uint64_t>(v.env) * s.release_table[v.count]) >> 15);
        } else {
            v.env = 0;
            v.env_state = (v.steady_at_setup == 1 || v.key_at_setup == 0) ? synth_env_off : synth_env_setup;
        }
        break;
    default:
        break;
    }
}

void synth_voice_render(synth& s, int32_t* out, uint32_t c)
{
    synth_voice& v = s.voice;
    take_key(s);
    step_noise(v);
    if (c > synth_block_max) {
        c = synth_block_max;
    }
    if (v.filter_on) {
        voice_filter_set_resonance_offset(v.filter.get(), mix_resonance_offset(v.mix_index));
        voice_filter_set_cutoff_offset(v.filter.get(), mix_cutoff_offset(v.mix_index));
        render_voice_samples<true>(s, out, c);
    } else {
        render_voice_samples<false>(s, out, c);
    }
}

void synth_render(synth& s, uint32_t n, mix_bus* buses)
{
    synth_voice& v = s.voice;
    if (v.steady == 1 && v.steady_at_setup == 1) {
        synth_setup(s, false); // committed changes apply at once in steady mode
    } else if (v.steady == 0 && v.steady_at_setup == 1 && v.env_state != synth_env_off &&
               v.env_state != synth_env_release) {
        v.count = 0;
        v.env_state = synth_env_release;
    }
    // The buses hold one render block; never write past them.
    if (n > static_cast<uint32_t>(mix_bus_samples)) {
        n = mix_bus_samples;
    }
    for (uint32_t o = 0; o < n; o += synth_block_max) {
        const uint32_t c = n - o < synth_block_max ? n - o : synth_block_max;
        int32_t levels[3];
        take_mix(s, c, levels);
        synth_voice_render(s, s.scratch.voice, c);
        mix_block(s, levels, c, buses, o);
    }
}

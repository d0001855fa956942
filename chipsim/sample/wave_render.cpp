// The wave engine's share of a render block: blocks of at most 32 samples; per
// block and active voice the liveness test, the volume and pan ramps, the mix
// gains and routing, the polled mix changes, the pending register changes (tone,
// keys, pitch, envelope rates, LFO rows), the LFO, the renderer sample by sample,
// and the mixing into the buses. The filtered voices of a block run their
// filters side by side in one batch after the last voice.
#include <algorithm>
#include <type_traits>

#include "chipsim/sample/wave_engine.h"
#include "chipsim/tables/fm_tables.h"
#include "chipsim/voice/avx2_clones.h"
#include "chipsim/voice/bus_mix.h"
#include "chipsim/voice/mix_param_table.h"

namespace {

// The pitch step: 0x10000 plays one tone sample per output sample; at ratios 1.0
// the tone plays 48000 x (1 + fnum / 1024) x 2^(block - 5) samples a second at
// every output rate. Every product in 64 bits, every result kept as 32 bits.
uint32_t pitch_step(const wave_voice& v, uint32_t rate)
{
    if (v.block == 0 && v.fnum == 0) {
        return 0;
    }
    const uint32_t q = 0x5DC00000u / rate; // 48000 x 32768 / rate
    uint32_t t = static_cast<uint32_t>((uint64_t{q} * v.freq_word) >> 15);
    t = static_cast<uint32_t>((uint64_t{t} * v.pitch_ratio) >> 16);
    t = static_cast<uint32_t>((uint64_t{t} * v.group_ratio_b) >> 16);
    if (v.ratio_a_on) {
        t = static_cast<uint32_t>((uint64_t{t} * v.group_ratio_a) >> 16);
    }
    return t;
}

// Keys, resets and releases the envelopes and the filter; answers the key event
// (0 off, 1 on, 2 on and released at the next block).
uint32_t apply_keys(wave_voice& v, uint32_t f)
{
    uint32_t e = v.key;
    if (e == 0 && (f & wave_pending_key_on) && (f & wave_pending_key_off)) {
        e = 2;
    }
    voice_filter* filter = v.filter.get();
    if (v.eg_reset_pending) {
        v.eg_state = wave_eg_off;
        v.eg_level = 0;
        v.eg_reset_pending = 0;
        voice_filter_key(filter, filter_key_reset);
    }
    if (e == 0) {
        voice_filter_key(filter, filter_key_off);
        if (v.eg_state != wave_eg_off && !v.ignore_key_off) {
            v.eg_state = wave_eg_release;
        }
        if (v.peg_state != wave_eg_off && !v.peg_ignore_key_off) {
            v.peg_state = wave_eg_release;
        }
    } else {
        v.eg_state = wave_eg_key_on;
        v.peg_state = wave_eg_key_on;
        voice_filter_key(filter, filter_key_on);
    }
    return e;
}

// Everything of a voice's block before its samples. False when the voice is not
// active (it is then skipped, its pending flags wait).
bool prepare_voice(wave_engine& e, wave_voice& v, wave_block_buffers& buf, uint32_t b)
{
    if (v.eg_state != wave_eg_off || voice_filter_state(v.filter.get()) != 0) {
        v.sounding = 2;
    } else if (v.sounding == 2 && !(v.flags & wave_pending_key_on)) {
        v.active = 0;
        v.sounding = 0;
    }
    if (!v.active) {
        return false;
    }
    const uint32_t mv = v.mix_voice;
    const int32_t k = v.no_key_edge ? 0 : ((v.flags & wave_pending_key_on) ? 1 : 0);
    level_ramp_process(v.level_ramp_obj.get(), {mix_volume(mv), mix_group_volume(mv), 0, k}, buf.level_gains, b);
    pan_ramp_render(v.pan_ramp_obj.get(), {v.pan, mix_pan(mv), mix_group_pan(mv), v.group_pan_only, k, v.pan_mode},
                    buf.pan_left, buf.pan_right, b);

    v.dry_gain = (static_cast<uint32_t>(mix_dry_gain(mv)) * e.master) >> 15;
    v.send_a_gain = (static_cast<uint32_t>(mix_send_a_gain(mv)) * e.master) >> 15;
    v.send_b_gain = (static_cast<uint32_t>(mix_send_b_gain(mv)) * e.master) >> 15;
    const uint32_t routing = static_cast<uint32_t>(mix_routing(mv)) & 0xFF;
    v.routing = static_cast<uint8_t>(routing & 0xC0);
    v.port = static_cast<uint8_t>(routing & 3);

    uint32_t f = v.flags;
    const uint8_t hold = static_cast<uint8_t>(mix_hold(mv));
    if (hold != v.hold) {
        voice_filter_set_hold(v.filter.get(), hold);
        f |= wave_pending_hold;
        v.hold = hold;
    }
    const uint32_t ratio = static_cast<uint32_t>(mix_pitch_ratio(mv));
    const uint32_t ratio_a = static_cast<uint32_t>(mix_group_ratio_a(mv));
    const uint32_t ratio_b = static_cast<uint32_t>(mix_group_ratio_b(mv));
    if (ratio != v.pitch_ratio || ratio_a != v.group_ratio_a || ratio_b != v.group_ratio_b) {
        f |= wave_pending_pitch;
        v.pitch_ratio = ratio;
        v.group_ratio_a = ratio_a;
        v.group_ratio_b = ratio_b;
    }
    const uint8_t vib = static_cast<uint8_t>(mix_vibrato_depth(mv));
    const uint8_t trem = static_cast<uint8_t>(mix_tremolo_depth(mv));
    if (vib != v.vib_depth || trem != v.trem_depth) {
        f |= wave_pending_lfo;
        v.vib_depth = vib;
        v.trem_depth = trem;
    }
    if (f & wave_pending_hold) {
        v.release_at_sr_active = v.hold && v.release_at_sr;
        v.peg_hold_active = v.hold && v.peg_hold;
    }
    if (f & wave_pending_tone) {
        v.sustain_level = fm_sustain_table[v.sl & 15];
        v.tl_amp = fm_total_level_table[v.tl & 63];
        if (v.filter_on) {
            voice_filter_set_params(v.filter.get(), v.filter_params);
        }
        v.render_fn = wave_render_fn_for(v);
        if (!v.noise && v.format == wave_format_adpcm) {
            v.adpcm_pos = 0;
            v.adpcm = adpcm_state{};
        }
    }
    if (v.filter_on) {
        voice_filter* filter = v.filter.get();
        voice_filter_set_hold(filter, mix_hold(mv));
        voice_filter_set_resonance_offset(filter, mix_resonance_offset(mv));
        voice_filter_set_cutoff_offset(filter, mix_cutoff_offset(mv));
        voice_filter_set_key_follow(filter, static_cast<int32_t>(v.filter_key));
    }
    uint32_t key_event = 0;
    if (f & (wave_pending_key_on | wave_pending_key_off)) {
        key_event = apply_keys(v, f);
    }
    if (f & (wave_pending_tone | wave_pending_pitch)) {
        wave_voice_apply_key_scaling(v);
        v.base_step = pitch_step(v, e.rate);
    }
    if (f & (wave_pending_tone | wave_pending_pitch | wave_pending_hold)) {
        wave_voice_setup_envelopes(v, e);
    }
    if (f & (wave_pending_tone | wave_pending_lfo)) {
        wave_voice_setup_lfo_rows(v);
    }
    v.flags = key_event == 2 ? wave_pending_key_off : 0;
    if (v.eg_state != wave_eg_off) {
        wave_voice_step_lfo(v, e, b);
    }
    return true;
}

// The renderer's samples, b of them. A noise voice through its filter runs the
// filter sample by sample, so that its noise draws and the filter's keep their
// order; every other filtered voice leaves its filter to the batch.
void render_samples(wave_engine& e, wave_voice& v, wave_block_buffers& buf, uint32_t b)
{
    const wave_render_fn fn = v.render_fn;
    if (fn == nullptr) { // no tone applied yet: nothing to play
        std::fill(buf.signal, buf.signal + b, 0);
        return;
    }
    if (v.filter_on && fn == wave_render_noise) {
        for (uint32_t i = 0; i < b; ++i) {
            fn(v, buf.signal + i, 1);
            buf.signal[i] = voice_filter_process(v.filter.get(), buf.signal[i]);
        }
        return;
    }
    fn(v, buf.signal, b);
    if (!v.filter_on) {
        return;
    }
    voice_filter_batch_add(&e.filters, v.filter.get(), buf.signal, b);
}

// One level of a voice's b samples: the level ramp, then the level. A filtered
// sample spans 24 bits, so its products are formed in 64 bits; a renderer's own
// samples stay within 16 bits and theirs fit in 32.
template <bool Wide>
void level_signal(const int32_t* __restrict signal, const int32_t* __restrict gains, int32_t level,
                  int32_t* __restrict out, uint32_t b)
{
    using wide = std::conditional_t<Wide, int64_t, int32_t>;
    for (uint32_t i = 0; i < b; ++i) {
        const wide x = (static_cast<wide>(signal[i]) * gains[i]) >> 15;
        out[i] = static_cast<int32_t>((x * level) >> 15);
    }
}

void level_signal(bool wide, const wave_block_buffers& buf, int32_t level, int32_t* out, uint32_t b)
{
    if (wide) {
        level_signal<true>(buf.signal, buf.level_gains, level, out, b);
    } else {
        level_signal<false>(buf.signal, buf.level_gains, level, out, b);
    }
}

// Levels and mixing of a voice's b samples into the buses at pos. An output whose
// gain or level is 0 adds nothing and is not computed.
CHIPSIM_AVX2_CLONES void mix_voice(const wave_engine& e, const wave_voice& v, const wave_block_buffers& buf,
                                   uint32_t b, mix_bus* buses, uint32_t pos)
{
    if (v.mute) {
        return;
    }
    const bool wide = v.filter_on != 0;
    const uint32_t h = 15 - e.out_shift;
    int32_t x[wave_block_max];
    const int32_t d = (v.volume_gain * static_cast<int32_t>(v.dry_gain)) >> 15;
    if (v.dry_gain != 0 && (v.routing == mix_route_main || v.routing == mix_route_direct)) {
        level_signal(wide, buf, d, x, b);
        if (v.routing == mix_route_main) {
            mix_panned(x, buf.pan_left, buf.pan_right, h, buses[bus_main_left] + pos, buses[bus_main_right] + pos, b);
        } else {
            mix_plain(x, e.out_shift, buses[bus_direct_0 + v.port] + pos, b);
        }
    }
    const int32_t a = (v.volume_gain * static_cast<int32_t>(v.send_a_gain)) >> 15;
    if (v.send_a_gain != 0 && a != 0) {
        level_signal(wide, buf, a, x, b);
        mix_plain(x, e.out_shift, buses[bus_send_a] + pos, b);
    }
    const int32_t s = (v.volume_gain * static_cast<int32_t>(v.send_b_gain)) >> 15;
    if (v.send_b_gain != 0 && s != 0) {
        level_signal(wide, buf, s, x, b);
        mix_panned(x, buf.pan_left, buf.pan_right, h, buses[bus_send_b_left] + pos, buses[bus_send_b_right] + pos, b);
    }
}

void render_block(wave_engine& e, uint32_t b, mix_bus* buses, uint32_t pos)
{
    uint32_t filtered[wave_voice_count];
    uint32_t filtered_count = 0;
    for (uint32_t i = 0; i < wave_voice_count; ++i) {
        wave_voice& v = e.voices[i];
        wave_block_buffers& buf = e.buffers[i];
        if (!prepare_voice(e, v, buf, b)) {
            continue;
        }
        render_samples(e, v, buf, b);
        if (v.filter_on && v.render_fn != wave_render_noise) {
            filtered[filtered_count++] = i;
        } else {
            mix_voice(e, v, buf, b, buses, pos);
        }
    }
    voice_filter_batch_run(&e.filters);
    for (uint32_t k = 0; k < filtered_count; ++k) {
        const uint32_t i = filtered[k];
        mix_voice(e, e.voices[i], e.buffers[i], b, buses, pos);
    }
}

} // namespace

void wave_engine_render(uint32_t n, mix_bus* buses)
{
    wave_engine* e = wave_engine_instance();
    if (e == nullptr || buses == nullptr) {
        return;
    }
    // The buses hold one render block; never write past them.
    if (n > static_cast<uint32_t>(mix_bus_samples)) {
        n = mix_bus_samples;
    }
    for (uint32_t pos = 0; pos < n; pos += wave_block_max) {
        const uint32_t b = n - pos < wave_block_max ? n - pos : wave_block_max;
        render_block(*e, b, buses, pos);
    }
}

void render_wave_engine(uint32_t n, mix_bus* buses)
{
    wave_engine_render(n, buses);
}

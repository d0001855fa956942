// The FM engine's share of a render block: chunks of at most 32 samples; per
// chunk and active voice the sounding test, the volume and pan ramps, the mix
// levels and routing, the chunk update, the kernel, and the mixing into the buses.
// Active voices go two at a time through the kernels (fm_render_pair), each with
// its own set of chunk buffers; filtered voices meet in one filter batch.
#include "chipsim/fm/fm_engine.h"
#include "chipsim/voice/bus_mix.h"
#include "chipsim/voice/mix_param_table.h"

namespace {

bool voice_still_sounds(const fm_voice& v)
{
    for (const fm_operator& op : v.ops) {
        if (op.eg_state != fm_eg_off) {
            return true;
        }
    }
    return voice_filter_state(v.filter.get()) != 0;
}

// Everything of a voice's chunk up to its kernel: the sounding test, the volume
// and pan ramps, the mix levels and routing, the chunk update. False when the
// voice is not active (it is then not rendered).
bool prepare_voice(fm_engine& e, uint32_t index, uint32_t c, fm_chunk_buffers& buf)
{
    fm_voice& v = e.voices[index];
    if (voice_still_sounds(v)) {
        v.sounding = 2;
    } else if (v.sounding == 2 && !(v.pending & fm_pending_key_on)) {
        v.active = 0;
        v.sounding = 0;
    }
    if (!v.active) {
        return false;
    }
    const uint32_t mv = v.mix_voice;
    const int32_t kf = v.no_key_edge ? 0 : ((v.pending & fm_pending_key_on) ? 1 : 0);

    level_ramp_params lp{mix_volume(mv), mix_group_volume(mv), 0, kf};
    level_ramp_process(v.level_ramp_obj.get(), lp, buf.volume, c);
    v.level_gains = buf.volume;

    pan_ramp_params pp{v.tone_pan, mix_pan(mv), mix_group_pan(mv), v.group_pan_only, kf, v.pan_mode};
    pan_ramp_render(v.pan_ramp_obj.get(), pp, buf.pan_left, buf.pan_right, c);

    v.dry_level = (static_cast<uint32_t>(mix_dry_gain(mv)) * e.master_level) >> 15;
    v.send_a_level = (static_cast<uint32_t>(mix_send_a_gain(mv)) * e.master_level) >> 15;
    v.send_b_level = (static_cast<uint32_t>(mix_send_b_gain(mv)) * e.master_level) >> 15;

    const uint32_t routing = static_cast<uint32_t>(mix_routing(mv)) & 0xFF;
    v.output_mode = static_cast<uint8_t>(routing & 0xC0);
    v.direct_port = static_cast<uint8_t>(routing & 3);

    fm_voice_update_block(index, c);
    return true;
}

// Adds a voice's kernel outputs into the buses.
void mix_voice(const fm_engine& e, const fm_voice& v, const fm_chunk_buffers& buf, uint32_t c,
               mix_bus* buses, uint32_t pos)
{
    if (v.mute) {
        return;
    }
    const uint32_t sh = 15 - e.output_shift;
    if (v.dry_level != 0) {
        if (v.output_mode == mix_route_main) {
            mix_panned(buf.dry, buf.pan_left, buf.pan_right, sh, buses[bus_main_left] + pos,
                       buses[bus_main_right] + pos, c);
        } else if (v.output_mode == mix_route_direct) {
            mix_plain(buf.dry, e.output_shift, buses[bus_direct_0 + v.direct_port] + pos, c);
        }
    }
    if (v.send_a_level != 0) {
        mix_plain(buf.send_a, e.output_shift, buses[bus_send_a] + pos, c);
    }
    if (v.send_b_level != 0) {
        mix_panned(buf.send_b, buf.pan_left, buf.pan_right, sh, buses[bus_send_b_left] + pos,
                   buses[bus_send_b_right] + pos, c);
    }
}

// After its kernel: an unfiltered voice goes into the buses, a filtered one
// joins the chunk's filter batch (its filter envelope runs now, in voice order).
void finish_voice(fm_engine& e, fm_voice& v, fm_chunk_buffers& buf, uint32_t c, mix_bus* buses,
                  uint32_t pos)
{
    if (v.filter_enabled) {
        voice_filter_batch_add(&e.filters, v.filter.get(), buf.dry, c);
    } else {
        mix_voice(e, v, buf, c, buses, pos);
    }
}

// One chunk of every voice, in voice order. Voices are taken two at a time, so
// that two of one kernel share a sample loop; the filters of the filtered voices
// run together after the last kernel. Nothing a voice does touches another, and
// the bus additions wrap, so neither the pairing nor the batch changes a sample.
void render_chunk(fm_engine& e, uint32_t c, mix_bus* buses, uint32_t pos)
{
    uint32_t waiting = fm_voice_count;
    uint32_t filtered[fm_voice_count];
    uint32_t filtered_count = 0;
    for (uint32_t i = 0; i < fm_voice_count; ++i) {
        if (!prepare_voice(e, i, c, e.chunk[i])) {
            continue;
        }
        fm_voice& v = e.voices[i];
        if (v.filter_enabled) {
            filtered[filtered_count++] = i;
        }
        if (waiting == fm_voice_count) {
            waiting = i;
            continue;
        }
        fm_voice& w = e.voices[waiting];
        fm_render_pair(&w, e.chunk[waiting], &v, e.chunk[i], c);
        finish_voice(e, w, e.chunk[waiting], c, buses, pos);
        finish_voice(e, v, e.chunk[i], c, buses, pos);
        waiting = fm_voice_count;
    }
    if (waiting != fm_voice_count) {
        fm_voice& w = e.voices[waiting];
        fm_chunk_buffers& buf = e.chunk[waiting];
        w.kernel(&w, buf.dry, buf.send_a, buf.send_b, c);
        finish_voice(e, w, buf, c, buses, pos);
    }
    voice_filter_batch_run(&e.filters);
    for (uint32_t k = 0; k < filtered_count; ++k) {
        const uint32_t i = filtered[k];
        fm_filtered_outputs(e.voices[i], e.chunk[i], c);
        mix_voice(e, e.voices[i], e.chunk[i], c, buses, pos);
    }
}

} // namespace

uint32_t fm_engine_render(uint32_t n, mix_bus* buses)
{
    fm_engine* e = fm_engine_instance();
    if (e == nullptr || buses == nullptr) {
        return 0;
    }
    // The buses hold one render block; never write past them.
    if (n > static_cast<uint32_t>(mix_bus_samples)) {
        n = mix_bus_samples;
    }
    uint32_t pos = 0;
    while (n != 0) {
        const uint32_t c = n < fm_chunk_max ? n : fm_chunk_max;
        n -= c;
        render_chunk(*e, c, buses, pos);
        pos += c;
    }
    return pos;
}

uint32_t render_fm_engine(uint32_t n, mix_bus* buses)
{
    return fm_engine_render(n, buses);
}

// The FM engine's share of a render block: chunks of at most 32 samples; per
// chunk and active voice the sounding test, the volume and pan ramps, the mix
// levels and routing, the chunk update, the kernel, and the mixing into the buses.
#include "chipsim/fm/fm_engine.h"
#include "chipsim/voice/mix_param_table.h"

namespace {

// 32-bit bus additions wrap instead of overflowing.
inline void bus_add(int32_t& bus, int64_t x)
{
    bus = static_cast<int32_t>(static_cast<uint32_t>(bus) + static_cast<uint32_t>(x));
}

bool voice_still_sounds(const fm_voice& v)
{
    for (const fm_operator& op : v.ops) {
        if (op.eg_state != fm_eg_off) {
            return true;
        }
    }
    return voice_filter_state(v.filter.get()) != 0;
}

// Panned pair: (x x gain) >> sh per side. Loud algorithms and the filtered kernels
// exceed 32 bits here, so the products are 64-bit.
void mix_panned(const int32_t* x, const int32_t* left, const int32_t* right, uint32_t sh,
                int32_t* bus_l, int32_t* bus_r, uint32_t c)
{
    for (uint32_t j = 0; j < c; ++j) {
        bus_add(bus_l[j], (static_cast<int64_t>(x[j]) * left[j]) >> sh);
        bus_add(bus_r[j], (static_cast<int64_t>(x[j]) * right[j]) >> sh);
    }
}

void mix_plain(const int32_t* x, uint32_t shift, int32_t* bus, uint32_t c)
{
    for (uint32_t j = 0; j < c; ++j) {
        bus_add(bus[j], static_cast<int64_t>(x[j]) * (int64_t{1} << shift));
    }
}

void render_voice(fm_engine& e, uint32_t index, uint32_t c, mix_bus* buses, uint32_t pos)
{
    fm_voice& v = e.voices[index];
    if (voice_still_sounds(v)) {
        v.sounding = 2;
    } else if (v.sounding == 2 && !(v.pending & fm_pending_key_on)) {
        v.active = 0;
        v.sounding = 0;
    }
    if (!v.active) {
        return;
    }
    const uint32_t mv = v.mix_voice;
    const int32_t kf = v.no_key_edge ? 0 : ((v.pending & fm_pending_key_on) ? 1 : 0);
    fm_chunk_buffers& buf = e.chunk;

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
    v.kernel(&v, buf.dry, buf.send_a, buf.send_b, c);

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
        for (uint32_t i = 0; i < fm_voice_count; ++i) {
            render_voice(*e, i, c, buses, pos);
        }
        pos += c;
    }
    return pos;
}

uint32_t render_fm_engine(uint32_t n, mix_bus* buses)
{
    return fm_engine_render(n, buses);
}

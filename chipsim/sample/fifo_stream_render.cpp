// The FIFO stream unit's share of a render block: blocks of at most 64 samples;
// per block and channel the pending changes (ratio, format, key, pitch), then for
// a playing channel the ramps, gains and routing of the block, the fetch and
// optional filter per sample, the request test and the mixing into the buses.
#include "chipsim/sample/fifo_stream.h"

#include "chipsim/voice/mix_param_table.h"

namespace {

// 0x5DC00000 = 48000 x 32768: the step is the same number of stream samples per
// second at every output rate.
constexpr uint32_t step_numerator = 0x5DC00000u;

// 32-bit bus additions wrap instead of overflowing.
inline void bus_add(int32_t& bus, int64_t x)
{
    // Both operands are reduced modulo 2^32 before the addition, so a 64-bit x outside the int32_t
    // range wraps too.
    bus = static_cast<int32_t>(static_cast<uint32_t>(bus) + static_cast<uint32_t>(x));
}

// Turns freq_word into the 16.16 step, scaled by the mix source's Q16 ratio. At 48000 Hz q is
// 32768, so with a ratio of 0x10000 the step equals freq_word; at 24000 Hz q is 65536 and the step
// doubles. The rate divides, so it must not be zero.
void update_step(const fifo_stream_unit& u, fifo_stream_channel& c)
{
    // With a zero step the position stands still: fetch repeats one frame and takes no bytes from
    // the FIFO.
    if (c.block == 0 && c.fnum == 0) {
        c.step = 0;
        return;
    }
    const uint64_t q = step_numerator / u.rate;
    const uint32_t t = static_cast<uint32_t>((q * c.freq_word) >> 15);
    c.step = static_cast<uint32_t>((uint64_t{t} * c.ratio) >> 16);
}

void key_filters(fifo_stream_channel& c, voice_filter_key_kind kind)
{
    voice_filter_key(c.filter_left.get(), kind);
    voice_filter_key(c.filter_right.get(), kind);
}

// Pending changes, for every channel whether it plays or not, in the order
// ratio, format, key, pitch.
void apply_pending(const fifo_stream_unit& u, fifo_stream_channel& c)
{
    // The ratio is polled in every block, before render_channel recomputes mix_index. A difference
    // raises the pitch flag so that update_step runs below.
    const uint32_t r = static_cast<uint32_t>(mix_group_ratio_b(c.mix_index));
    if (r != c.ratio) {
        c.ratio = r;
        c.flags |= fifo_pending_pitch;
    }
    // Format comes before key so that a key-on in the same block primes with the new fetcher, mask
    // and fill. A channel already playing keeps its phase and history, so its first output still
    // comes from frames decoded in the old format.
    if (c.flags & fifo_pending_format) {
        c.fetch = fifo_fetcher_for(c.format, c.stereo);
        c.mask = c.stereo ? fifo_mask_stereo : fifo_mask_mono;
        // For unsigned 8-bit data 0x80 decodes to (128 - 128) * 256 = 0, as 0x00 does for signed
        // data, so an empty FIFO gives silent PCM samples.
        c.fill = (c.format == fifo_format_adpcm || c.format == fifo_format_pcm8u) ? 0x80 : 0x00;
        if (c.format == fifo_format_adpcm) {
            adpcm_reset(c.adpcm_left);
            adpcm_reset(c.adpcm_right);
        }
    }
    if (c.flags & (fifo_pending_key_on | fifo_pending_key_off)) {
        uint32_t m = c.key;
        // The key went down and up again between two blocks. When both edges are pending but the
        // key is now down, m stays 1.
        if (m == 0 && (c.flags & fifo_pending_key_on) && (c.flags & fifo_pending_key_off))
            m = 2;
        if (m == 0) {
            c.state = fifo_idle;
            key_filters(c, filter_key_reset);
        } else if (m == 1) {
            // A channel that is already playing carries on, so a release and new press between two
            // blocks neither restarts nor primes it again.
            if (c.state != fifo_playing) {
                // Phase 0 makes slot 0 the current frame and slot 1 the next, the order in which
                // the priming call below fills them. That call reads FIFO data but leaves the
                // phase alone.
                c.phase = 0;
                c.state = fifo_playing;
                if (c.fetch == nullptr)
                    c.fetch = fifo_fetcher_for(c.format, c.stereo);
                c.fetch(c, nullptr);
                key_filters(c, filter_key_on);
            }
        } else {
            c.phase = 0;
            c.state = fifo_silenced;
        }
    }
    if (c.flags & (fifo_pending_format | fifo_pending_pitch))
        update_step(u, c);
    c.flags = 0;
}

// One block of a playing channel into the work arrays; answers whether its FIFO
// is at or below the request threshold afterwards.
bool render_channel(fifo_stream_unit& u, uint32_t k, uint32_t b)
{
    fifo_stream_channel& c = u.channels[k];
    fifo_block_buffers& w = u.work;
    c.mix_index = c.own ? fifo_own_source + k : c.mix_voice;
    const uint32_t s = c.mix_index;
    voice_filter_set_params(c.filter_left.get(), c.filter_params);
    voice_filter_set_params(c.filter_right.get(), c.filter_params);

    const int32_t key = c.no_key_edge ? 0 : static_cast<int32_t>(c.key);
    // Own mode raises the same flag as voice_level_off.
    const level_ramp_params lp{mix_volume(s), mix_group_volume(s),
                               static_cast<int32_t>(c.voice_level_off | c.own), key};
    level_ramp_process(c.level_ramp_obj.get(), lp, w.level_gains, b);
    const pan_ramp_params pp{static_cast<int32_t>(c.pan), mix_pan(s), mix_group_pan(s),
                             static_cast<int32_t>(c.own), key, static_cast<int32_t>(c.pan_flag)};
    pan_ramp_render(c.pan_ramp_obj.get(), pp, w.pan_left, w.pan_right, b);

    const uint32_t master = static_cast<uint32_t>(c.master);
    const uint32_t dry = c.own ? static_cast<uint32_t>(c.own_dry) : static_cast<uint32_t>(mix_dry_gain(s));
    const uint32_t send_a = c.own ? static_cast<uint32_t>(c.own_send_a) : static_cast<uint32_t>(mix_send_a_gain(s));
    const uint32_t send_b = c.own ? static_cast<uint32_t>(c.own_send_b) : static_cast<uint32_t>(mix_send_b_gain(s));
    // A master of 0x8000 is unity; 0x4000 turns a gain of 0x7FFF into 0x3FFF. The results stay in
    // the channel because mix_channel skips a path whose gain is zero.
    c.dry_gain = static_cast<uint32_t>((uint64_t{dry} * master) >> 15);
    c.send_a_gain = static_cast<uint32_t>((uint64_t{send_a} * master) >> 15);
    c.send_b_gain = static_cast<uint32_t>((uint64_t{send_b} * master) >> 15);

    const uint32_t routing = static_cast<uint32_t>(mix_routing(s)) & 0xFF;
    c.routing = static_cast<uint8_t>(routing & 0xC0);
    c.port = static_cast<uint8_t>(routing & 3);

    // Volume is folded in once per block, leaving one multiplication per sample and path.
    const int64_t d = (int64_t{c.volume_gain} * c.dry_gain) >> 15;
    const int64_t a = (int64_t{c.volume_gain} * c.send_a_gain) >> 15;
    const int64_t sb = (int64_t{c.volume_gain} * c.send_b_gain) >> 15;

    if (c.filter_on) {
        for (voice_filter* f : {c.filter_left.get(), c.filter_right.get()}) {
            voice_filter_set_resonance_offset(f, mix_resonance_offset(s));
            voice_filter_set_cutoff_offset(f, mix_cutoff_offset(s));
        }
    }
    // The filter output spans 24 bits: every product with a sample is 64-bit.
    for (uint32_t i = 0; i < b; ++i) {
        int32_t frame[2];
        // The frame belongs to the position before the advance. From phase 0 with a step of
        // 0x18000, the first call reads one new frame and the second reads two.
        c.fetch(c, frame);
        int64_t left = frame[0];
        int64_t right = frame[1];
        if (c.filter_on) {
            left = voice_filter_process(c.filter_left.get(), frame[0]);
            right = voice_filter_process(c.filter_right.get(), frame[1]);
        }
        left = (left * w.level_gains[i]) >> 15;
        right = (right * w.level_gains[i]) >> 15;
        w.dry[i][0] = static_cast<int32_t>((left * d) >> 15);
        w.dry[i][1] = static_cast<int32_t>((right * d) >> 15);
        // Send A is mono: the sides are averaged before the gain, so 1000 and 500 give 750. Send B
        // keeps both sides for panning.
        w.send_a[i] = static_cast<int32_t>((((left + right) >> 1) * a) >> 15);
        w.send_b[i][0] = static_cast<int32_t>((left * sb) >> 15);
        w.send_b[i][1] = static_cast<int32_t>((right * sb) >> 15);
    }
    return fifo_stream_get_count(k) <= c.threshold;
}

void mix_channel(const fifo_stream_channel& c, const fifo_block_buffers& w, mix_bus* buses, uint32_t o, uint32_t b)
{
    // The output shift is taken off the Q15 pan shift, which keeps low bits that a later left
    // shift would lose. With a shift of 2, h is 13, and 1000 at pan gain 0x4000 gives 2000. The
    // shift must not exceed 15.
    const uint32_t h = 15 - c.out_shift;
    const int64_t up = int64_t{1} << c.out_shift;
    // Routing governs the dry path alone; the sends below are added whatever it says.
    if (c.dry_gain != 0 && c.routing != mix_route_none) {
        // A direct bus takes the average of both sides, without pan gains, on the bus that port
        // 0-3 selects.
        if (c.routing == mix_route_direct) {
            int32_t* bus = buses[bus_direct_0 + c.port] + o;
            for (uint32_t i = 0; i < b; ++i)
                bus_add(bus[i], ((int64_t{w.dry[i][0]} + w.dry[i][1]) >> 1) * up);
        } else {
            const bool alt = c.routing == mix_route_alt;
            int32_t* left = buses[alt ? bus_alt_left : bus_main_left] + o;
            int32_t* right = buses[alt ? bus_alt_right : bus_main_right] + o;
            for (uint32_t i = 0; i < b; ++i) {
                bus_add(left[i], (int64_t{w.dry[i][0]} * w.pan_left[i]) >> h);
                bus_add(right[i], (int64_t{w.dry[i][1]} * w.pan_right[i]) >> h);
            }
        }
    }
    if (c.send_a_gain != 0) {
        int32_t* bus = buses[bus_send_a] + o;
        for (uint32_t i = 0; i < b; ++i)
            bus_add(bus[i], int64_t{w.send_a[i]} * up);
    }
    if (c.send_b_gain != 0) {
        int32_t* left = buses[bus_send_b_left] + o;
        int32_t* right = buses[bus_send_b_right] + o;
        for (uint32_t i = 0; i < b; ++i) {
            bus_add(left[i], (int64_t{w.send_b[i][0]} * w.pan_left[i]) >> h);
            bus_add(right[i], (int64_t{w.send_b[i][1]} * w.pan_right[i]) >> h);
        }
    }
}

} // namespace

uint32_t fifo_stream_render(uint32_t n, mix_bus* buses)
{
    fifo_stream_unit* u = fifo_stream_instance();
    if (u == nullptr || buses == nullptr)
        return 0;
    // The buses hold one render block; never write past them.
    if (n > static_cast<uint32_t>(mix_bus_samples))
        n = mix_bus_samples;
    uint32_t requests = 0;
    // 100 samples run as blocks of 64 and 36, and o places each block in the buses.
    for (uint32_t o = 0; o < n;) {
        const uint32_t b = n - o < fifo_block_max ? n - o : fifo_block_max;
        for (uint32_t k = 0; k < fifo_channel_count; ++k) {
            fifo_stream_channel& c = u->channels[k];
            apply_pending(*u, c);
            if (c.state != fifo_playing)
                continue;
            if (render_channel(*u, k, b))
                requests |= 1u << k;
            // The work arrays are shared, so this channel must be mixed before the next one
            // renders over them.
            mix_channel(c, u->work, buses, o, b);
        }
        o += b;
    }
    return requests;
}

uint32_t render_fifo_stream_unit(uint32_t n, mix_bus* buses) { return fifo_stream_render(n, buses); }

// The stream player object, its setters and its block render.
#include "chipsim/sample/stream_player.h"

#include <new>

#include "chipsim/sample/engine_rate.h"
#include "chipsim/voice/mix_param_table.h"

namespace {

// Plays up to two looping buffers into the mix buses from one shared player. A buffer passes from
// stream_player_set_buffers to pending, becomes active at a rising key, and is then read by
// render_channel at the step that stream_player_set_rate worked out. The gain arrays in the player
// are scratch space shared by both channels, so the channels are rendered one after the other.
stream_player* g_player = nullptr;

// Source rates of the 4-bit rate code.
constexpr uint32_t stream_rate_table[16] = {48000, 44100, 32000, 32000, 24000, 22050, 16000, 12000,
                                            12000, 11025, 8000,  8000,  8000,  8000,  8000,  8000};

// The fixed mix sources of channels 0 and 1.
constexpr uint32_t player_source[stream_player_channels] = {137, 139};

// Also returns null while no player exists, which makes the setters do nothing until
// create_stream_player has succeeded.
stream_player_channel* channel_at(uint32_t channel)
{
    if (g_player == nullptr || channel >= stream_player_channels)
        return nullptr;
    return &g_player->channels[channel];
}

// Register sets 0 and 2 name channels 0 and 1; sets 1 and 3 reach no channel.
stream_player_channel* set_at(uint32_t set) { return (set & 1) ? nullptr : channel_at(set >> 1); }

// 32-bit bus additions wrap instead of overflowing.
inline void bus_add(int32_t& bus, int64_t x)
{
    bus = static_cast<int32_t>(static_cast<uint32_t>(bus) + static_cast<uint32_t>(x));
}

// Adds count samples of one channel to the buses from offset o on. count must not exceed
// stream_player_block_max, the size of the gain arrays.
void render_channel(stream_player& p, stream_player_channel& c, uint32_t source, mix_bus* buses, uint32_t o,
                    uint32_t count)
{
    // The ramps run before the buffer check, so level, pan and routing stay current even while the
    // channel has nothing to play.
    const level_ramp_params lp{c.volume, mix_group_volume(source), 0, 1};
    level_ramp_process(c.level_ramp_obj.get(), lp, p.level_gains, count);
    const pan_ramp_params pp{c.pan, 0, mix_group_pan(source), 1, 1, c.pan_mode};
    pan_ramp_render(c.pan_ramp_obj.get(), pp, p.pan_left, p.pan_right, count);
    const uint32_t r = static_cast<uint32_t>(mix_routing(source));
    // The top two bits choose the kind of route and the low two bits the direct bus, 0 to 3.
    c.routing_mode = static_cast<uint8_t>(r & 0xC0);
    c.routing_port = static_cast<uint8_t>(r & 3);

    // No buffer (a null pointer or length 0) adds nothing and keeps the position.
    const uint32_t len = c.active.length;
    const int16_t* left = c.active.left;
    const int16_t* right = c.active.right;
    if (len == 0 || left == nullptr || right == nullptr)
        return;

    const int64_t route = c.route_gain;
    const int64_t send_a = c.send_a_gain;
    const int64_t send_b = c.send_b_gain;
    for (uint32_t i = 0; i < count; ++i) {
        // The buffers loop; a position left over from longer buffers is brought
        // into range in one step.
        uint32_t pos = c.phase >> 16;
        // The modulo keeps the fraction: with len 100, position 250.5 becomes 50.5.
        if (pos >= len) {
            pos %= len;
            c.phase = (pos << 16) | (c.phase & 0xFFFF);
        }
        int64_t l = left[pos];
        int64_t rr = right[pos];
        const uint32_t fraction = c.phase & 0xFFFF;
        if (fraction != 0) {
            // After the last sample comes the first one, so the loop point is interpolated like
            // any other.
            const uint32_t next = pos + 1 == len ? 0 : pos + 1;
            // The fraction is in 1/65536 steps. Between samples 100 and 200, a fraction of 32768
            // adds (100 * 32768) >> 16 = 50. The 64-bit type leaves room for the product and keeps
            // its sign.
            l += ((left[next] - l) * fraction) >> 16;
            rr += ((right[next] - rr) * fraction) >> 16;
        }
        // The step is added after the samples are fetched, so the first output of a run comes from
        // the stored position.
        c.phase += c.step;
        l = (l * p.level_gains[i]) >> 15;
        rr = (rr * p.level_gains[i]) >> 15;
        // The mono mix is the average of both sides, so it can't exceed the louder one. It feeds
        // the direct buses and send A.
        const int64_t m = (l + rr) >> 1;

        if (route != 0) {
            switch (c.routing_mode) {
            case mix_route_main:
            case mix_route_alt: {
                const bool alt = c.routing_mode == mix_route_alt;
                // Pan and route level are combined first, then applied to the sample; each Q15
                // product is shifted back by 15.
                const int64_t gl = (int64_t{p.pan_left[i]} * route) >> 15;
                const int64_t gr = (int64_t{p.pan_right[i]} * route) >> 15;
                bus_add(buses[alt ? bus_alt_left : bus_main_left][o + i], (l * gl) >> 15);
                bus_add(buses[alt ? bus_alt_right : bus_main_right][o + i], (rr * gr) >> 15);
                break;
            }
            case mix_route_direct: bus_add(buses[bus_direct_0 + c.routing_port][o + i], (m * route) >> 15); break;
            // Another mode adds nothing to the routed buses, but the sends below still run.
            default: break;
            }
        }
        if (send_a != 0)
            bus_add(buses[bus_send_a][o + i], (send_a * m) >> 15);
        if (send_b != 0) {
            // Send B is stereo and follows the pan, while send A is mono and ignores it.
            bus_add(buses[bus_send_b_left][o + i], (((l * send_b) >> 15) * p.pan_left[i]) >> 15);
            bus_add(buses[bus_send_b_right][o + i], (((rr * send_b) >> 15) * p.pan_right[i]) >> 15);
        }
    }
}

} // namespace

stream_player* stream_player_instance() { return g_player; }

// Returns -1 when an allocation fails, and the previous player then keeps running, since it is
// freed only after the new one is complete.
int create_stream_player(uint32_t rate)
{
    stream_player* p = new (std::nothrow) stream_player;
    if (p == nullptr)
        return -1;
    // Steps are computed from this adjusted rate, while the ramps below take the rate as given.
    p->rate = sample_engine_rate(rate);
    for (stream_player_channel& c : p->channels) {
        c.level_ramp_obj.reset(new (std::nothrow) level_ramp(rate));
        c.pan_ramp_obj.reset(new (std::nothrow) pan_ramp(rate));
        if (!c.level_ramp_obj || !c.pan_ramp_obj) {
            // Deleting the player also frees the ramps made so far, as the channels own them
            // through unique_ptr.
            delete p;
            return -1;
        }
    }
    free_stream_player(); // a second create replaces the first rather than leaking it
    g_player = p;
    return 0;
}

void free_stream_player()
{
    // Deleting a null pointer does nothing, so this may be called with no player.
    delete g_player;
    g_player = nullptr;
}

int query_stream_player(int) { return 0; }

void stream_player_set_rate(uint32_t channel, uint32_t code)
{
    stream_player_channel* c = channel_at(channel);
    if (c == nullptr)
        return;
    c->source_rate = stream_rate_table[code & 15];
    // All table rates are below 65536, so the shift fits in 32 bits. At a player rate of 48000, a
    // source rate of 24000 gives 32768, half a source sample per output sample.
    c->step = (c->source_rate << 16) / g_player->rate;
}

// The buffers wait in pending, so a channel that is already playing goes on with its active ones
// until the next rising key.
void stream_player_set_buffers(uint32_t channel, const stream_buffer_info& buffers)
{
    if (stream_player_channel* c = channel_at(channel))
        c->pending = buffers;
}

void stream_player_key(uint32_t channel, uint32_t key, uint32_t pause)
{
    stream_player_channel* c = channel_at(channel);
    if (c == nullptr)
        return;
    // Only a change from 0 to 1 takes the buffers; writing key 1 again, for example to change
    // pause, leaves the active ones alone. The play position is not touched here, so
    // render_channel brings it into range if the new buffers are shorter.
    if (c->key == 0 && key == 1) {
        const bool both = c->pending.left != nullptr && c->pending.right != nullptr;
        // If one side is missing the length becomes 0, which render_channel treats as no buffer.
        c->active = both ? c->pending : stream_buffer_info{c->pending.left, c->pending.right, 0};
    }
    c->key = static_cast<int32_t>(key & 1);
    c->pause = static_cast<int32_t>(pause & 1);
}

void stream_player_set_pan(uint32_t set, uint32_t pan, uint32_t mode)
{
    if (stream_player_channel* c = set_at(set)) {
        c->pan = static_cast<int32_t>(pan & 31);
        c->pan_mode = static_cast<int32_t>(mode & 1);
    }
}

void stream_player_set_volume(uint32_t set, uint32_t level)
{
    if (stream_player_channel* c = set_at(set))
        c->volume = static_cast<int32_t>(level & 31);
}

void stream_player_set_send2(uint32_t set, uint32_t level)
{
    if (stream_player_channel* c = set_at(set)) {
        c->send_a_level = static_cast<int32_t>(level & 31);
        // The gain is worked out once here, so the sample loop needs no conversion and can skip
        // the send when it is 0.
        c->send_a_gain = level_to_gain(c->send_a_level);
    }
}

void stream_player_set_send34(uint32_t set, uint32_t level)
{
    if (stream_player_channel* c = set_at(set)) {
        c->send_b_level = static_cast<int32_t>(level & 31);
        c->send_b_gain = level_to_gain(c->send_b_level);
    }
}

void stream_player_set_route_level(uint32_t set, uint32_t level)
{
    if (stream_player_channel* c = set_at(set)) {
        c->route_level = static_cast<int32_t>(level & 31);
        c->route_gain = level_to_gain(c->route_level);
    }
}

void stream_player_render(uint32_t n, mix_bus* buses)
{
    if (g_player == nullptr || buses == nullptr)
        return;
    // The buses hold mix_bus_samples samples, so a longer request is cut to that.
    if (n > static_cast<uint32_t>(mix_bus_samples))
        n = mix_bus_samples;
    for (uint32_t o = 0; o < n;) {
        // The gain arrays limit a block to 64 samples: n = 150 is rendered as 64, 64 and 22.
        const uint32_t count = n - o < stream_player_block_max ? n - o : stream_player_block_max;
        for (uint32_t ch = 0; ch < stream_player_channels; ++ch) {
            stream_player_channel& c = g_player->channels[ch];
            // A paused or keyed-off channel is skipped entirely, so its position and ramps stand
            // still and play resumes where it stopped.
            if (c.key == 1 && c.pause == 0)
                render_channel(*g_player, c, player_source[ch], buses, o, count);
        }
        o += count;
    }
}

void render_stream_player(uint32_t n, mix_bus* buses) { stream_player_render(n, buses); }

// The FIFO stream unit object: creation and deletion, the FIFO ring, the key
// logic and the setters that the register decoders call. Setters store fields and
// raise pending bits; the block render applies them at the next block boundary.
#include "chipsim/sample/fifo_stream.h"

#include <algorithm>
#include <new>

#include "chipsim/sample/engine_rate.h"
#include "chipsim/voice/level_ramp.h"
#include "chipsim/voice/register_images.h"

namespace {

// Holds the one unit that the setters reach through fifo_stream_channel_at, so calls made before
// creation or after deletion are dropped. fifo_stream_write_data fills a channel's ring and
// fifo_stream_read_byte drains it, and both wrap by the mask that fifo_stream_set_format picks.
// The pointer is set only once the filters and ramps of each channel exist, so code that finds a
// unit can count on them.
fifo_stream_unit* g_unit = nullptr;

void reset_decoders(fifo_stream_channel& c)
{
    adpcm_reset(c.adpcm_left);
    adpcm_reset(c.adpcm_right);
}

} // namespace

fifo_stream_unit* fifo_stream_instance() { return g_unit; }

// Null stands for both a missing unit and a channel number out of range. Callers that index
// g_unit->channels directly, for the partner of a pair, do so only after this check has passed.
fifo_stream_channel* fifo_stream_channel_at(uint32_t k)
{
    if (g_unit == nullptr || k >= fifo_channel_count)
        return nullptr;
    return &g_unit->channels[k];
}

// On false some channels may hold parts and others none; the caller must then release the channels
// and delete the unit.
bool fifo_stream_construct(fifo_stream_unit* u, uint32_t rate, mix_param_table* table)
{
    u->mix_table = table;
    // The unit keeps the rate that sample_engine_rate returns, which need not be the one passed
    // in; the parts below are built from the argument itself.
    u->rate = sample_engine_rate(rate);
    for (fifo_stream_channel& c : u->channels) {
        // Assigning a fresh channel drops old state and parts, so it has to come before the filter
        // fields and the new parts are set.
        c = fifo_stream_channel{};
        // The fixed parts of the filter description: no release target, the
        // fastest release, no key follow and no hold.
        c.filter_params.cutoff_level[4] = 0;
        c.filter_params.env_rate[3] = 31;
        // The voice parts take the rate as given, like every other engine's.
        c.filter_left = make_voice_filter(rate);
        c.filter_right = make_voice_filter(rate);
        c.level_ramp_obj.reset(new (std::nothrow) level_ramp(rate));
        c.pan_ramp_obj.reset(new (std::nothrow) pan_ramp(rate));
        if (!c.filter_left || !c.filter_right || !c.level_ramp_obj || !c.pan_ramp_obj)
            return false;
    }
    return true;
}

void fifo_stream_release_channels(fifo_stream_unit* u)
{
    for (fifo_stream_channel& c : u->channels) {
        c.filter_left.reset();
        c.filter_right.reset();
        c.level_ramp_obj.reset();
        c.pan_ramp_obj.reset();
    }
}

// Returns 0 on success and -1 for a null table or a failed allocation. The new unit is complete
// before the old one is freed, so a failed create leaves the running unit in place.
int create_fifo_stream_unit(uint32_t rate, mix_param_table* table)
{
    if (table == nullptr)
        return -1;
    fifo_stream_unit* u = new (std::nothrow) fifo_stream_unit;
    if (u == nullptr)
        return -1;
    if (!fifo_stream_construct(u, rate, table)) {
        fifo_stream_release_channels(u);
        delete u;
        return -1;
    }
    free_fifo_stream_unit(); // a second create replaces the first rather than leaking it
    g_unit = u;
    return 0;
}

void free_fifo_stream_unit()
{
    if (g_unit == nullptr)
        return;
    fifo_stream_release_channels(g_unit);
    delete g_unit;
    g_unit = nullptr;
}

void fifo_stream_set_format(uint32_t k, uint32_t stereo, uint32_t voice_level_off, uint32_t format)
{
    fifo_stream_channel* c = fifo_stream_channel_at(k);
    if (c == nullptr)
        return;
    // Only the even channel of a pair can carry two sides.
    c->stereo = (k & 1) ? 0 : static_cast<uint8_t>(stereo & 1);
    c->voice_level_off = static_cast<uint8_t>(voice_level_off & 1);
    c->format = static_cast<uint8_t>(format & 3);
    // The mask is the ring size minus one and wraps both indices. It is chosen from the stored
    // stereo flag, not the argument, so an odd channel gets the mono ring even when stereo is
    // asked for.
    c->mask = c->stereo ? fifo_mask_stereo : fifo_mask_mono;
    c->flags |= fifo_pending_format;
}

void fifo_stream_set_pan(uint32_t k, uint32_t pan, uint32_t pan_flag)
{
    if (fifo_stream_channel* c = fifo_stream_channel_at(k)) {
        c->pan = pan & 31;
        c->pan_flag = pan_flag & 1;
    }
}

void fifo_stream_set_volume(uint32_t k, uint32_t level, uint32_t no_key_edge)
{
    if (fifo_stream_channel* c = fifo_stream_channel_at(k)) {
        c->volume_gain = level_to_gain(static_cast<int32_t>(level & 31));
        c->no_key_edge = no_key_edge & 1;
    }
}

// Only the number is stored here. fifo_stream_set_key copies it into mix_index, so a new mix voice
// takes effect with the next key write.
void fifo_stream_set_channel(uint32_t k, uint32_t mix_voice)
{
    if (fifo_stream_channel* c = fifo_stream_channel_at(k))
        c->mix_voice = mix_voice & 63;
}

void fifo_stream_set_pitch(uint32_t k, uint32_t block, uint32_t fnum)
{
    fifo_stream_channel* c = fifo_stream_channel_at(k);
    if (c == nullptr)
        return;
    c->block = block & 7;
    c->fnum = fnum & 0x3FF;
    // The 10-bit fnum gets an implied leading one, giving 1024 to 2047, and each block step
    // doubles the result. With fnum 512 and block 3 this is 1536 << 4 = 24576.
    c->freq_word = (c->fnum + 1024) << (c->block + 1);
    c->flags |= fifo_pending_pitch;
}

// Key and stop act on edges, found by comparing the arguments with the stored values, so repeating
// the same write raises no new bit. The edge tests therefore have to run before the new values are
// stored.
void fifo_stream_set_key(uint32_t k, uint32_t key, uint32_t own, uint32_t stop)
{
    fifo_stream_channel* c = fifo_stream_channel_at(k);
    if (c == nullptr)
        return;
    c->own = own & 1;
    // A channel with own set uses a mix source of its own, fifo_own_source + k; otherwise it
    // shares the source of its mix voice.
    c->mix_index = c->own ? fifo_own_source + k : c->mix_voice;
    if (stop == 1 && c->stop == 0) {
        c->flags |= fifo_pending_key_off;
        // A stopped stereo pair stops its odd side too.
        if (c->stereo) {
            // stereo is set only on even channels, so k + 1 is the odd half of the same pair.
            fifo_stream_channel& odd = g_unit->channels[k + 1];
            odd.flags |= fifo_pending_key_off;
            // Clearing the stored key lets a later key of 1 on the odd channel count as a rising
            // edge again.
            odd.key = 0;
        }
    }
    c->stop = stop & 1;
    // A stop edge and a rising key in one call leave both the key-off and the key-on bit raised.
    if (key == 1 && c->key == 0)
        c->flags |= fifo_pending_key_on;
    else if (key != 1 && c->key == 1)
        c->flags |= fifo_pending_key_off;
    c->key = key == 1 ? 1 : 0;
}

void fifo_stream_set_filter(uint32_t k, uint32_t on, uint32_t resonance)
{
    if (fifo_stream_channel* c = fifo_stream_channel_at(k)) {
        c->filter_on = static_cast<uint8_t>(on & 1);
        c->filter_params.resonance = static_cast<uint8_t>(resonance & 31);
    }
}

void fifo_stream_set_cutoff(uint32_t k, uint32_t which, uint32_t level)
{
    fifo_stream_channel* c = fifo_stream_channel_at(k);
    // which counts from 1, so 1 to 4 reach entries 0 to 3. Entry 4, the release target, keeps the
    // value from construction.
    if (c != nullptr && which >= 1 && which <= 4)
        c->filter_params.cutoff_level[which - 1] = static_cast<int32_t>(level & 0x1FFF);
}

void fifo_stream_set_filter_rate(uint32_t k, uint32_t which, uint32_t rate)
{
    fifo_stream_channel* c = fifo_stream_channel_at(k);
    // Values 1 to 3 reach entries 0 to 2; the release rate in entry 3 stays at 31.
    if (c != nullptr && which >= 1 && which <= 3)
        c->filter_params.env_rate[which - 1] = static_cast<uint8_t>(rate & 31);
}

void fifo_stream_set_lfo_restart(uint32_t k, uint32_t restart)
{
    if (fifo_stream_channel* c = fifo_stream_channel_at(k))
        c->filter_params.lfo_restart = static_cast<uint8_t>(restart & 1);
}

void fifo_stream_set_filter_lfo(uint32_t k, uint32_t depth, uint32_t random, uint32_t rate)
{
    if (fifo_stream_channel* c = fifo_stream_channel_at(k)) {
        c->filter_params.lfo_depth = static_cast<uint8_t>(depth & 7);
        c->filter_params.lfo_random = static_cast<uint8_t>(random & 1);
        c->filter_params.lfo_rate = static_cast<uint8_t>(rate & 7);
    }
}

// Clears the register image and the filter fields together so that reads and sound agree. The
// image is cleared first and does not depend on the unit existing.
void clear_fifo_stream_channel(uint32_t k)
{
    // The image starts at register 94, so registers 101 to 113 are bytes 7 to 19; the + 1 makes
    // the end inclusive, 13 bytes in all.
    if (uint8_t* regs = fifo_stream_regs(k))
        std::fill(regs + (101 - 94), regs + (113 - 94) + 1, uint8_t{0});
    fifo_stream_channel* c = fifo_stream_channel_at(k);
    if (c == nullptr)
        return;
    c->filter_on = 0;
    voice_filter_params& p = c->filter_params;
    p.resonance = 0;
    // Entry 4 and env_rate[3] are left out on purpose: they are the fixed parts set at
    // construction.
    for (uint32_t i = 0; i < 4; ++i)
        p.cutoff_level[i] = 0;
    for (uint32_t i = 0; i < 3; ++i)
        p.env_rate[i] = 0;
    p.lfo_restart = 0;
    p.lfo_depth = 0;
    p.lfo_random = 0;
    p.lfo_rate = 0;
}

void fifo_stream_set_threshold(uint32_t k, uint32_t level, uint32_t enable)
{
    fifo_stream_channel* c = fifo_stream_channel_at(k);
    if (c == nullptr)
        return;
    c->irq_level = level & 7;
    c->irq_enable = enable & 1;
    // The level counts eighths of the ring, using the mask in force at this call. With a mask of
    // 1023 and level 3 the threshold is 128 * 3 = 384 bytes.
    c->threshold = c->irq_enable ? ((c->mask + 1) >> 3) * c->irq_level : fifo_threshold_off;
}

void fifo_stream_write_data(uint32_t k, uint8_t byte)
{
    fifo_stream_channel* c = fifo_stream_channel_at(k);
    if (c == nullptr)
        return;
    // A full FIFO: the byte replaces the next one to be read.
    c->fifo[c->write_index & c->mask] = byte;
    // The count exceeds the mask only when the ring is full. Both indices then meet, and neither
    // the index nor the count may move, or the reader would lose its place.
    if (c->fill_count > c->mask)
        return;
    c->write_index = (c->write_index + 1) & c->mask;
    c->fill_count += 1;
}

uint8_t fifo_stream_read_byte(fifo_stream_channel& c)
{
    // An empty ring yields the fill byte and leaves the indices alone, so reading on after the
    // data runs out does not disturb later writes.
    if (c.fill_count == 0)
        return c.fill;
    const uint8_t b = c.fifo[c.read_index & c.mask];
    c.read_index = (c.read_index + 1) & c.mask;
    c.fill_count -= 1;
    return b;
}

uint32_t fifo_stream_get_count(uint32_t k)
{
    const fifo_stream_channel* c = fifo_stream_channel_at(k);
    return c ? c->fill_count : 0;
}

// Old bytes stay in the array but can't be read, because the count is 0. The decoders are reset
// only in the ADPCM format, where their state depends on the bytes that came before.
void fifo_stream_reset_fifo(uint32_t k)
{
    fifo_stream_channel* c = fifo_stream_channel_at(k);
    if (c == nullptr)
        return;
    c->read_index = 0;
    c->write_index = 0;
    c->fill_count = 0;
    if (c->format == fifo_format_adpcm)
        reset_decoders(*c);
}

void fifo_stream_set_output(uint32_t k, uint32_t shift, int32_t master)
{
    if (fifo_stream_channel* c = fifo_stream_channel_at(k)) {
        c->out_shift = shift & 3;
        c->master = master;
    }
}

void fifo_stream_set_send1(uint32_t k, uint32_t level)
{
    if (fifo_stream_channel* c = fifo_stream_channel_at(k))
        c->own_dry = level_to_gain(static_cast<int32_t>(level & 31));
}

void fifo_stream_set_send2(uint32_t k, uint32_t level)
{
    if (fifo_stream_channel* c = fifo_stream_channel_at(k))
        c->own_send_a = level_to_gain(static_cast<int32_t>(level & 31));
}

void fifo_stream_set_send3(uint32_t k, uint32_t level)
{
    if (fifo_stream_channel* c = fifo_stream_channel_at(k))
        c->own_send_b = level_to_gain(static_cast<int32_t>(level & 31));
}

void fifo_stream_set_adpcm_state(uint32_t k, int32_t predictor, int32_t step)
{
    fifo_stream_channel* c = fifo_stream_channel_at(k);
    if (c == nullptr)
        return;
    c->adpcm_left = adpcm_state{step, predictor};
    // An odd channel also serves as the right side of its pair, so its state is copied into the
    // right decoder of the even channel before it.
    if (k & 1)
        g_unit->channels[k - 1].adpcm_right = adpcm_state{step, predictor};
}

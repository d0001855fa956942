// Register decoders of the FIFO stream unit. Each stores its masked byte in the
// channel's register image, then calls the unit's setter.
//
// Voice registers of the channel selected by register 93 (7-bit values):
//   94     -x------ Stereo (channels 0 and 2 only; 1 and 3 keep it 0)
//          --x----- Borrowed mix voice volume left out
//          ------xx Format: 0 ADPCM, 1 16-bit, 2 8-bit unsigned, 3 8-bit signed
//   95     -xxxxx-- Pan
//          -------x Pan mode
//   96     -xxxxx-- Volume
//          -------x No key edge for the level and pan ramps
//   97     --xxx--- Block
//          -----xxx F-number bits 9-7
//   98     -xxxxxxx F-number bits 6-0 (commits the pitch)
//   99     --xxxxxx Mix voice
//   100    -x------ Key
//          --x----- Own mode (fixed mix source 132 + channel, own sends)
//          ---x---- Stop: empties the FIFO, clears 101-113, keys off
//          ----xxxx kept in the image only
//   101    -x------ Filter on
//          ---xxxxx Resonance
//   102    --xxxxxx Cutoff start bits 12-7
//   103    -xxxxxxx Cutoff start bits 6-0 (commits)
//   104/105          Cutoff attack target, as 102/103
//   106/107          Cutoff decay target, as 102/103
//   108/109          Cutoff sustain level, as 102/103
//   110    ---xxxxx Filter attack rate
//   111    ---xxxxx Filter decay rate
//   112    -x------ LFO restart at key-on
//          ---xxxxx Filter sustain rate
//   113    -xxx---- LFO depth
//          ----x--- LFO random
//          -----xxx LFO rate
// While channel 0 (2) is stereo, channel 1 (3) takes no register writes and no
// port bytes.
//
// Control registers:
//   41     -----xxx Request level of all four channels (chip core)
//   142    ----xxxx ADPCM state preset enabled, bit k for channel k
//   143+4k xxxxxxxx Preset predictor bits 15-8
//   144+4k xxxxxxxx Preset predictor bits 7-0 (applies the preset)
//   145+4k -xxxxxxx Preset step bits 14-8
//   146+4k xxxxxxxx Preset step bits 7-0 (applies the preset)
//   160    ------xx Channel for 161-163
//   161    -xxxxx-- Own send A level
//   162    -xxxxx-- Own send B level
//   163    -xxxxx-- Own dry level
//   168+k  -xxxxx-- Channel k master level
//          ------xx Channel k output shift
#include "chipsim/sample/fifo_stream.h"

#include "chipsim/voice/register_images.h"

namespace {

constexpr uint32_t first_reg = 94;
constexpr uint32_t last_reg = 113;

uint8_t image_mask(uint32_t reg)
{
    switch (reg) {
    case 94: return 0x63;
    case 95:
    case 96: return 0x7D;
    case 97:
    case 99: return 0x3F;
    case 101:
    case 112: return 0x5F;
    case 110:
    case 111: return 0x1F;
    default: break;
    }
    if (reg >= 102 && reg <= 109)
        return (reg % 2 == 0) ? 0x3F : 0x7F;
    return 0x7F;
}

// The odd channel of a stereo pair belongs to its even partner.
bool locked_by_pair(uint32_t k)
{
    if ((k & 1) == 0)
        return false;
    const uint8_t* pair = fifo_stream_regs(k - 1);
    return pair != nullptr && (pair[0] & 0x40) != 0;
}

bool key_mode_bit() { return (control_reg_read(2) & 0x80) != 0; }

void write_key_register(uint32_t k, uint8_t* regs, uint8_t v)
{
    uint8_t& image = regs[100 - first_reg];
    const uint8_t old_value = image;
    uint32_t key = (v >> 6) & 1u;
    const uint32_t own = (v >> 5) & 1u;
    const uint32_t stop = (v >> 4) & 1u;
    if (!key_mode_bit()) {
        if ((old_value & 0x10) == 0 && stop) {
            stop_fifo_stream_channel(k);
            clear_fifo_stream_channel(k);
            fifo_stream_set_key(k, 0, own, 1);
            key = 0;
        } else {
            if ((old_value & 0x40) == 0 && key) {
                // A rising key restarts the filter LFO, whatever the stop bit.
                fifo_stream_set_lfo_restart(k, 1);
                regs[112 - first_reg] |= 0x40;
            }
            if (!stop)
                fifo_stream_set_key(k, key, own, 0);
        }
    }
    image = static_cast<uint8_t>((v & 0x2F) | (key << 6) | (stop << 4));
}

// Registers 102-109: pairs of an image-only high part and a committing low part.
void write_cutoff(uint32_t k, uint32_t reg, const uint8_t* regs, uint8_t v)
{
    if (reg % 2 == 0)
        return;
    const uint32_t level = ((uint32_t{regs[reg - 1 - first_reg]} << 7) | v) & 0x1FFF;
    fifo_stream_set_cutoff(k, (reg - 101) / 2, level);
}

} // namespace

void route_fifo_stream_regs(uint32_t k, uint32_t reg, uint8_t value)
{
    uint8_t* regs = fifo_stream_regs(k);
    if (regs == nullptr || reg < first_reg || reg > last_reg || locked_by_pair(k))
        return;
    const uint8_t v = value & 0x7F;
    if (reg == 100) {
        write_key_register(k, regs, v);
        return;
    }
    uint8_t image = v & image_mask(reg);
    if (reg == 94 && (k & 1))
        image &= 0x23;   // no stereo on an odd channel
    regs[reg - first_reg] = image;

    switch (reg) {
    case 94: {
        fifo_stream_set_format(k, (image >> 6) & 1u, (image >> 5) & 1u, image & 3u);
        // The capacity may have changed: the request threshold follows it.
        if (const fifo_stream_channel* c = fifo_stream_channel_at(k))
            fifo_stream_set_threshold(k, c->irq_level, c->irq_enable);
        break;
    }
    case 95: fifo_stream_set_pan(k, (image >> 2) & 31u, image & 1u); break;
    case 96: fifo_stream_set_volume(k, (image >> 2) & 31u, image & 1u); break;
    case 98: {
        const uint8_t high = regs[97 - first_reg];
        fifo_stream_set_pitch(k, (high >> 3) & 7u, ((uint32_t{high} << 7) | image) & 0x3FF);
        break;
    }
    case 99: fifo_stream_set_channel(k, image & 63u); break;
    case 101: fifo_stream_set_filter(k, (image >> 6) & 1u, image & 31u); break;
    case 110: fifo_stream_set_filter_rate(k, 1, image); break;
    case 111: fifo_stream_set_filter_rate(k, 2, image); break;
    case 112:
        fifo_stream_set_filter_rate(k, 3, image & 31u);
        fifo_stream_set_lfo_restart(k, (image >> 6) & 1u);
        break;
    case 113: fifo_stream_set_filter_lfo(k, (image >> 4) & 7u, (image >> 3) & 1u, image & 7u); break;
    default:
        if (reg >= 102 && reg <= 109)
            write_cutoff(k, reg, regs, image);
        break;   // 97 latches only
    }
}

void write_fifo_stream_port(uint32_t k, uint8_t value)
{
    if (!locked_by_pair(k))
        fifo_stream_write_data(k, value);
}

uint32_t fifo_stream_level(uint32_t k) { return fifo_stream_get_count(k); }

void set_fifo_stream_irq(uint32_t k, uint32_t level, uint32_t enable) { fifo_stream_set_threshold(k, level, enable); }

void stop_fifo_stream_channel(uint32_t k) { fifo_stream_reset_fifo(k); }

namespace {

// Channel k's preset from registers 142-146 + 4k, or the initial state when its
// bit in 142 is clear.
void apply_fifo_stream_preset(uint32_t k)
{
    int32_t predictor = 0;
    int32_t step = adpcm_step_min;
    if ((control_reg_read(142) >> k) & 1u) {
        const uint32_t base = 143 + 4 * k;
        predictor = static_cast<int16_t>(static_cast<uint16_t>((control_reg_read(base) << 8) | control_reg_read(base + 1)));
        step = ((control_reg_read(base + 2) << 8) | control_reg_read(base + 3)) & 0x7FFF;
    }
    fifo_stream_set_adpcm_state(k, predictor, step);
}

} // namespace

void route_fifo_stream_presets(uint32_t reg, uint8_t v)
{
    if (reg < 142 || reg > 158)
        return;
    if (reg == 142) {
        control_reg_write(reg, v & 0x0F);
        return;
    }
    const uint32_t k = (reg - 143) / 4;
    const uint32_t field = (reg - 143) % 4;
    control_reg_write(reg, field == 2 ? v & 0x7F : v);
    if (k < fifo_channel_count && (field == 1 || field == 3))
        apply_fifo_stream_preset(k);
}

void route_fifo_stream_sends(uint32_t reg, uint8_t v)
{
    if (reg < 160 || reg > 163)
        return;
    if (reg == 160) {
        control_reg_write(reg, v & 0x03);
        return;
    }
    control_reg_write(reg, v & 0x7C);
    const uint32_t k = control_reg_read(160) & 3u;
    const uint32_t level = (v >> 2) & 31u;
    if (reg == 161)
        fifo_stream_set_send2(k, level);
    else if (reg == 162)
        fifo_stream_set_send3(k, level);
    else
        fifo_stream_set_send1(k, level);
}

void set_fifo_stream_output(uint32_t reg, uint32_t shift, int32_t master)
{
    if (reg >= 168 && reg <= 171)
        fifo_stream_set_output(reg - 168, shift, master);
}

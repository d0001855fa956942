// Register decoders of the wavetable synth. Bit 7 of a voice register value
// never arrives (it ends a burst run), so every value is 7 bits.
//
// Voice registers
//   41-43  -xxxxxxx  user waveform 15: address bits 21-15, 14-8, 7-1; 43 loads it
//   44-46  -xxxxxxx  user waveform 23, likewise; 46 loads it
//   47-49  -xxxxxxx  user waveform 31, likewise; 49 loads it
//   50-57  --x-----  partial 1-8: invert                       (staged)
//   50-57  ---xxxxx  partial 1-8: waveform number              (staged)
//   58+3k  -xxxxxxx  partial k+1: level, 0.75 dB steps down    (staged)
//   59+3k  --xxx---  partial k+1: block                        (staged)
//   59+3k  -----xxx  partial k+1: F-number bits 9-7            (staged)
//   60+3k  -xxxxxxx  partial k+1: F-number bits 6-0            (staged)
//   82     -x------  steady mode                               (staged)
//   82     --xxx---  voice block                               (staged)
//   82     -----xxx  voice F-number bits 9-7                   (staged)
//   83     -xxxxxxx  voice F-number bits 6-0; commits 50-83
//   84     -x------  the group's pitch ratio A scales the grain too
//   84     --xxxxxx  mix voice
//   85     -x------  key
//   85     --x-----  own mode: fixed source 136 and own send levels
//   85     ---x----  hard stop
//   86     -x------  filter on
//   86     ---xxxxx  filter resonance
//   87     --xxxxxx  filter sustain cutoff bits 12-7 (latched)
//   88     -xxxxxxx  filter sustain cutoff bits 6-0
//   89     -x------  filter LFO restart on key-on
//   89     ---xxxxx  filter sustain rate
//   90     -xxx----  filter LFO depth
//   90     ----x---  filter LFO random
//   90     -----xxx  filter LFO rate
//   91     -xxxxx--  pan
//   91     -------x  pan mode
//   92     -xxxxx--  volume
//   92     -------x  no key edge for the level and pan ramps
// Control registers
//   29     -xxxxx--  engine level (level_table index)
//   29     ------xx  engine level shift
//   165    -xxxxx--  own-mode send A level
//   166    -xxxxx--  own-mode send B level
//   167    -xxxxx--  own-mode dry level
//
// Registers 50 to 82 only gather: their images and the voice change when 83
// commits the whole set, so that a partial set never sounds half written.
#include "chipsim/sample/synth_engine.h"
#include "chipsim/voice/register_images.h"

namespace {

constexpr uint32_t staged_first = 50;
constexpr uint32_t staged_last = 83;

// Image masks of the staged registers.
uint8_t staged_mask(uint32_t reg)
{
    if (reg <= 57) {
        return 0x3F;
    }
    if (reg <= 81) {
        return (reg - 58) % 3 == 1 ? 0x3F : 0x7F;
    }
    return 0x7F;
}

void commit_partials(const uint8_t* staged)
{
    for (uint32_t reg = staged_first; reg <= staged_last; ++reg) {
        voice_reg_write(reg, staged[reg - staged_first]);
    }
    uint8_t waves[synth_partial_count], inverts[synth_partial_count];
    uint8_t levels[synth_partial_count], blocks[synth_partial_count];
    int32_t fnums[synth_partial_count];
    for (uint32_t k = 0; k < synth_partial_count; ++k) {
        waves[k] = staged[k] & 0x1F;
        inverts[k] = (staged[k] >> 5) & 1;
        const uint8_t* pitch = staged + 8 + 3 * k;
        levels[k] = pitch[0] & 0x7F;
        blocks[k] = (pitch[1] >> 3) & 7;
        fnums[k] = ((pitch[1] << 7) | pitch[2]) & 0x3FF;
    }
    synth_set_partial_waves(waves, inverts);
    synth_set_partial_pitch(levels, blocks, fnums);
    const uint8_t voice = staged[32];
    synth_set_voice_pitch((voice >> 6) & 1, (voice >> 3) & 7, ((voice << 7) | staged[33]) & 0x3FF);
}

// Register 85. While control register 2 bit 7 is set the key, own and stop bits
// do not reach the synth, but a rising key still arms the filter LFO restart.
void write_key(uint8_t v)
{
    if ((control_reg_read(2) & 0x80) == 0) {
        synth_set_key((v >> 6) & 1, (v >> 5) & 1, (v >> 4) & 1);
    }
    if ((voice_reg_read(85) & 0x40) == 0 && (v & 0x40) != 0) {
        const uint8_t rate = voice_reg_read(89) & 0x1F;
        synth_set_filter_sustain_rate(1, rate);
        voice_reg_write(89, static_cast<uint8_t>(rate | 0x40));
    }
    voice_reg_write(85, v);
}

} // namespace

void route_synth_regs(uint32_t reg, uint8_t value)
{
    const uint8_t v = value & 0x7F;
    if (reg < staged_first || reg > 92) {
        return;
    }
    if (reg <= staged_last) {
        synth* s = synth_instance();
        if (s == nullptr) {
            return;
        }
        s->staging[reg - staged_first] = v & staged_mask(reg);
        if (reg == staged_last) {
            commit_partials(s->staging);
        }
        return;
    }
    switch (reg) {
    case 84:
        voice_reg_write(84, v);
        synth_set_mix_voice(v & 0x3F, (v >> 6) & 1);
        break;
    case 85: write_key(v); break;
    case 86:
        voice_reg_write(86, v & 0x5F);
        synth_set_filter((v >> 6) & 1, v & 0x1F);
        break;
    case 87: voice_reg_write(87, v & 0x3F); break;
    case 88:
        voice_reg_write(88, v);
        synth_set_cutoff_sustain(((static_cast<uint32_t>(voice_reg_read(87)) << 7) | v) & 0x1FFF);
        break;
    case 89:
        voice_reg_write(89, v & 0x5F);
        synth_set_filter_sustain_rate((v >> 6) & 1, v & 0x1F);
        break;
    case 90:
        voice_reg_write(90, v);
        synth_set_filter_lfo((v >> 4) & 7, (v >> 3) & 1, v & 7);
        break;
    case 91:
        voice_reg_write(91, v & 0x7D);
        synth_set_pan((v >> 2) & 31, v & 1);
        break;
    default: // 92
        voice_reg_write(92, v & 0x7D);
        synth_set_volume((v >> 2) & 31, v & 1);
        break;
    }
}

void load_synth_user_wave(uint32_t reg, uint8_t value)
{
    (void)value; // the FM engine's decoder has stored it in the image
    const user_wave_source source = user_wave_source_for_reg(reg);
    synth_load_user_wave(source.waveform, source.data);
}

void set_synth_level(uint32_t shift, int32_t gain)
{
    synth_set_level(shift, gain);
}

void set_synth_sends(uint32_t reg, uint8_t value)
{
    if (reg < 165 || reg > 167) {
        return;
    }
    control_reg_write(reg, value & 0x7C);
    const uint32_t level = (value >> 2) & 0x1F;
    switch (reg) {
    case 165: synth_set_send1(level); break;
    case 166: synth_set_send2(level); break;
    default: synth_set_send3(level); break;
    }
}

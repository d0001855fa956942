// Decoding of FM tone records from sound memory.
#include "chipsim/fm/fm_tone.h"

#include "chipsim/voice/sound_memory.h"

namespace {

// A 5-bit rate from its 4-bit high part and low bit: 0 when the high part is 0.
uint8_t tone_rate(uint32_t high, uint32_t low_bit)
{
    return high == 0 ? 0 : static_cast<uint8_t>(high * 2 + (low_bit & 1));
}

} // namespace

int decode_fm_operator(fm_operator_params* out, const uint8_t* b)
{
    if (out == nullptr || b == nullptr) {
        return 0;
    }
    out->sustain_rate = tone_rate(b[0] >> 4, b[5] >> 1);
    out->ignore_key_off = (b[0] >> 3) & 1;
    out->fixed_pitch = (b[0] >> 2) & 1;
    out->hold_enabled = (b[0] >> 1) & 1;
    out->key_scale_rate = b[0] & 1;
    out->release_rate = tone_rate(b[1] >> 4, b[5]);
    out->decay_rate = tone_rate(b[1] & 0x0F, b[5] >> 2);
    out->attack_rate = tone_rate(b[2] >> 4, b[5] >> 3);
    out->sustain_level = b[2] & 0x0F;
    out->total_level = b[3] >> 2;
    out->ksl = b[3] & 3;
    out->am_depth = (b[4] >> 5) & 3;
    out->am_enabled = (b[4] >> 4) & 1;
    out->vibrato_depth = (b[4] >> 1) & 3;
    out->vibrato_enabled = b[4] & 1;
    out->waveform = b[6] >> 3;
    out->feedback = b[6] & 7;
    out->fixed_block = (b[7] >> 2) & 7;
    out->fixed_fnum = ((b[7] & 3u) << 8) | b[8];
    out->multiple = b[9] >> 4;
    out->detune = b[9] & 0x0F;
    return 1;
}

int decode_fm_tone_tail(voice_filter_params* out, const uint8_t* b)
{
    return decode_voice_filter_block(out, b);
}

int decode_fm_tone(uint32_t register_set, uint32_t address, fm_tone_params* out)
{
    if (out == nullptr || address > fm_tone_address_limit || register_set >= 64) {
        return 0;
    }
    // The longest record, through the bounds-checked reader: a record near the end
    // of sound memory reads 0xFF beyond it instead of running off the array.
    uint8_t rec[fm_tone_record_size_4op];
    sound_memory_copy(address, rec, fm_tone_record_size_4op);

    fm_tone_params t;
    t.tone_pan = rec[0] >> 3;
    t.octave_code = rec[0] & 3;
    t.lfo_rate = rec[1] >> 6;
    t.group_pan_only = (rec[1] >> 5) & 1;
    t.pan_mode = (rec[1] >> 4) & 1;
    t.filter = (rec[1] >> 3) & 1;
    t.algorithm = rec[1] & 7;

    const bool four_ops = t.algorithm >= 2;
    const int op_count = four_ops ? 4 : 2;
    for (int i = 0; i < op_count; ++i) {
        decode_fm_operator(&t.ops[i], rec + 2 + fm_operator_block_size * i);
    }
    // Only operators 1 and 3 ever feed back.
    t.ops[1].feedback = 0;
    t.ops[3].feedback = 0;
    decode_fm_tone_tail(&t.filter_params, rec + 2 + fm_operator_block_size * op_count);
    *out = t;
    return 1;
}

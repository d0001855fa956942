// Decoding of wave tone headers from sound memory.
//
// Header at an even address A, byte i at A + i, multi-byte fields big-endian:
//   0     xxxxx--- pan 0-31
//   0     -----xxx key-scaling octave
//   1     xx------ LFO rate (1.9, 4.2, 6.1, 7.2 Hz)
//   1     --x----- group pan only
//   1     ---x---- pan mode
//   1     ----x--- filter on (0 for sets 32-63 while control register 2 bit 7 is set)
//   1     -----x-- noise
//   1     ------xx format: 0 ADPCM, 1 16-bit, 2 8-bit unsigned, 3 8-bit signed
//   2     xxxx---- sustain rate bits 4-1
//   2     ----x--- ignore key-off
//   2     -----x-- pitch envelope on
//   2     ------x- release at sustain rate while the mix voice holds
//   2     -------x rate key scaling
//   3     xxxx---- release rate bits 4-1
//   3     ----xxxx decay rate bits 4-1
//   4     xxxx---- attack rate bits 4-1
//   4     ----xxxx sustain level
//   5     xxxxxx-- total level (0.75 dB steps)
//   5     ------xx level key scaling (off, 3, 1.5, 6 dB per octave)
//   6     -xx----- tremolo depth added to the mix voice's
//   6     ---x---- tremolo on
//   6     -----xx- vibrato scale (x1, x2, x4, x8)
//   6     -------x vibrato on
//   7     ----x--- attack rate bit 0
//   7     -----x-- decay rate bit 0
//   7     ------x- sustain rate bit 0
//   7     -------x release rate bit 0
//   8-9   xxxxxxxx xxxxxxxx start address (byte 8 << 9 | byte 9 << 1)
//   10-11 -xxxxxxx xxxxxxxx loop point (sample index)
//   12-13 -xxxxxxx xxxxxxxx end point (samples 0 to end - 1 play)
//   14-29 the voice filter block (drawn in voice_filter.cpp):
//   14    ---xxxxx filter resonance
//   15    xxx--xxx filter LFO depth, random, restart, rate
//   16-25 ---xxxxx xxxxxxxx filter cutoff levels 1-5
//   26-29 x--xxxxx filter no release, hold, key follow 1, 2; envelope rates
//   30    x------- pitch envelope ignores key-off
//   31    x------- pitch envelope holds its release while the mix voice holds
//   30-33 ---xxxxx pitch envelope rates 1-4
//   34-38 xxxxxxxx pitch envelope levels 0-4, signed, 9.45 cents each
#include "chipsim/sample/wave_tone.h"

#include "chipsim/voice/register_images.h"
#include "chipsim/voice/sound_memory.h"

namespace {

// A 5-bit rate from its 4-bit high part and its low bit.
uint8_t tone_rate(uint32_t high, uint32_t low_bit)
{
    return static_cast<uint8_t>(((high & 15) << 1) | (low_bit & 1));
}

uint32_t be16(const uint8_t* p) { return (static_cast<uint32_t>(p[0]) << 8) | p[1]; }

} // namespace

uint32_t wave_sample_span(uint8_t format, uint32_t n)
{
    const uint32_t shift = format == wave_format_adpcm ? 0 : format == wave_format_pcm16 ? 2 : 1;
    return ((n << shift) + 1) >> 1;
}

int decode_wave_tone(uint32_t register_set, uint32_t address, wave_tone_params* out)
{
    if (out == nullptr || address > wave_tone_address_limit || register_set >= 64) {
        return 0;
    }
    // Through the bounds-checked reader: a header within the last 38 bytes of
    // sound memory reads 0xFF beyond it instead of running off the array.
    uint8_t h[wave_tone_header_size];
    sound_memory_copy(address, h, wave_tone_header_size);

    wave_tone_params t;
    t.pan = h[0] >> 3;
    t.ks_octave = h[0] & 7;
    t.lfo_rate = h[1] >> 6;
    t.group_pan_only = (h[1] >> 5) & 1;
    t.pan_mode = (h[1] >> 4) & 1;
    t.filter_on = (h[1] >> 3) & 1;
    if (register_set >= 32 && (control_reg_read(2) & 0x80)) {
        t.filter_on = 0;
    }
    t.noise = (h[1] >> 2) & 1;
    t.format = h[1] & 3;
    t.sr = tone_rate(h[2] >> 4, h[7] >> 1);
    t.ignore_key_off = (h[2] >> 3) & 1;
    t.peg_on = (h[2] >> 2) & 1;
    t.release_at_sr = (h[2] >> 1) & 1;
    t.ksr = h[2] & 1;
    t.rr = tone_rate(h[3] >> 4, h[7]);
    t.dr = tone_rate(h[3] & 15, h[7] >> 2);
    t.ar = tone_rate(h[4] >> 4, h[7] >> 3);
    t.sl = h[4] & 15;
    t.tl = h[5] >> 2;
    t.ksl = h[5] & 3;
    t.trem_add = (h[6] >> 5) & 3;
    t.trem_on = (h[6] >> 4) & 1;
    t.vib_scale = (h[6] >> 1) & 3;
    t.vib_on = h[6] & 1;

    const uint32_t start = ((static_cast<uint32_t>(h[8]) << 9) | (static_cast<uint32_t>(h[9]) << 1)) & 0x1FFFE;
    if (start > wave_tone_address_limit) {
        return 0;
    }
    t.sample_address = start;
    t.loop = be16(h + 10) & 0x7FFF;
    t.end = be16(h + 12) & 0x7FFF;
    if (start + wave_sample_span(t.format, t.loop) > wave_tone_address_limit ||
        start + wave_sample_span(t.format, t.end) > wave_tone_address_limit) {
        return 0;
    }

    decode_voice_filter_block(&t.filter_params, h + 14);
    t.peg_ignore_key_off = h[30] >> 7;
    t.peg_hold = h[31] >> 7;
    for (int i = 0; i < 4; ++i) {
        t.peg_rate[i] = h[30 + i] & 0x1F;
    }
    for (int i = 0; i < 5; ++i) {
        t.peg_level[i] = h[34 + i];
    }
    *out = t;
    return 1;
}

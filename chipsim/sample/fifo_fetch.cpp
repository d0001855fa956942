// The eight fetchers of a FIFO stream channel, one per format and channel count.
// Each keeps the two most recent frames in the channel's history, returns the
// frame linearly interpolated at the fractional position, advances the position
// by the step and reads as many new frames as the position passed.
//
// History slot p holds the frame of the integer positions of parity p (bit 16 of
// the phase): the current frame is in slot phase >> 16, the next in the other.
#include "chipsim/sample/fifo_stream.h"

namespace {

// 16-bit little-endian two's complement; a missing byte reads as the fill (0).
int32_t read_pcm16(fifo_stream_channel& c)
{
    const uint32_t low = fifo_stream_read_byte(c);
    const uint32_t high = fifo_stream_read_byte(c);
    return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

int32_t read_pcm8u(fifo_stream_channel& c) { return (static_cast<int32_t>(fifo_stream_read_byte(c)) - 128) * 256; }

int32_t read_pcm8s(fifo_stream_channel& c) { return static_cast<int8_t>(fifo_stream_read_byte(c)) * 256; }

// Frame readers: each reads the frame of the position of parity slot into it.
template <int32_t (*Sample)(fifo_stream_channel&)>
struct pcm_mono {
    static void read(fifo_stream_channel& c, uint32_t slot) { c.history_left[slot] = Sample(c); }
};

template <int32_t (*Sample)(fifo_stream_channel&)>
struct pcm_stereo {
    static void read(fifo_stream_channel& c, uint32_t slot)
    {
        c.history_left[slot] = Sample(c);
        c.history_right[slot] = Sample(c);
    }
};

// Two positions per byte: the even one reads the byte and decodes its low
// nibble, the odd one decodes the high nibble. A byte boundary that finds the
// FIFO empty makes both positions silent and holds the decoder until data come.
struct adpcm_mono {
    static void read(fifo_stream_channel& c, uint32_t slot)
    {
        uint32_t code;
        if (slot == 0) {
            c.adpcm_dry = c.fill_count == 0 ? 1 : 0;
            c.adpcm_byte = fifo_stream_read_byte(c);
            code = c.adpcm_byte & 0x0Fu;
        } else {
            code = c.adpcm_byte >> 4;
        }
        c.history_left[slot] = c.adpcm_dry ? 0 : adpcm_decode_nibble(code, c.adpcm_left);
    }
    static void prime(fifo_stream_channel& c)
    {
        if (c.fill_count == 0) {
            c.history_left[0] = c.history_left[1] = 0;
            return;
        }
        c.adpcm_dry = 0;
        c.adpcm_byte = fifo_stream_read_byte(c);
        c.history_left[0] = adpcm_decode_nibble(c.adpcm_byte & 0x0Fu, c.adpcm_left);
        c.history_left[1] = adpcm_decode_nibble(c.adpcm_byte >> 4, c.adpcm_left);
    }
};

// One byte per frame, left in the low nibble; an empty FIFO gives a silent
// frame without running either decoder.
struct adpcm_stereo {
    static void read(fifo_stream_channel& c, uint32_t slot)
    {
        if (c.fill_count == 0) {
            c.history_left[slot] = c.history_right[slot] = 0;
            return;
        }
        const uint8_t b = fifo_stream_read_byte(c);
        c.history_left[slot] = adpcm_decode_nibble(b & 0x0Fu, c.adpcm_left);
        c.history_right[slot] = adpcm_decode_nibble(b >> 4, c.adpcm_right);
    }
};

template <class Reader>
void prime_history(fifo_stream_channel& c)
{
    if constexpr (requires { Reader::prime(c); }) {
        Reader::prime(c);
    } else {
        Reader::read(c, 0);
        Reader::read(c, 1);
    }
}

// c + f (o - c) / 65536 with the product formed in 64 bits and shifted arithmetically.
int32_t interpolate(const int32_t* history, uint32_t i, uint32_t f)
{
    const int32_t current = history[i];
    if (f == 0)
        return current;
    const int64_t diff = static_cast<int64_t>(history[1 - i]) - current;
    return static_cast<int32_t>(current + ((static_cast<int64_t>(f) * diff) >> 16));
}

template <class Reader, bool Stereo>
void fetch(fifo_stream_channel& c, int32_t* frame)
{
    if (frame == nullptr) {
        prime_history<Reader>(c);
        return;
    }
    const uint32_t i = (c.phase >> 16) & 1;
    const uint32_t f = c.phase & 0xFFFF;
    frame[0] = interpolate(c.history_left, i, f);
    frame[1] = Stereo ? interpolate(c.history_right, i, f) : frame[0];

    // In 64 bits, so that no step can wrap the position backwards.
    const uint64_t p = uint64_t{c.phase & 0x1FFFF} + c.step;
    const uint64_t passed = (p >> 16) - i;
    uint32_t slot = i;
    for (uint64_t r = 0; r < passed; ++r) {
        Reader::read(c, slot);
        slot ^= 1;
    }
    c.phase = static_cast<uint32_t>(p & 0x1FFFF);
}

constexpr fifo_fetch_fn fetchers[8] = {
    fetch<adpcm_mono, false>,
    fetch<adpcm_stereo, true>,
    fetch<pcm_mono<read_pcm16>, false>,
    fetch<pcm_stereo<read_pcm16>, true>,
    fetch<pcm_mono<read_pcm8u>, false>,
    fetch<pcm_stereo<read_pcm8u>, true>,
    fetch<pcm_mono<read_pcm8s>, false>,
    fetch<pcm_stereo<read_pcm8s>, true>,
};

} // namespace

fifo_fetch_fn fifo_fetcher_for(uint32_t format, uint32_t stereo)
{
    return fetchers[(format & 3) * 2 + (stereo & 1)];
}

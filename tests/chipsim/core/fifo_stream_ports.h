// A FIFO stream channel driven through the host ports: set up at full level on
// the main pair, fed through its data port, and the host's output captured.
#pragma once

#include <cstdint>
#include <vector>

#include "chip_fixture.h"

namespace chip_test {

struct stream_channel {
    uint8_t channel = 0;
    uint8_t format = 1;      // 0 ADPCM, 1 16-bit, 2 8-bit unsigned, 3 8-bit signed
    bool stereo = false;
    uint8_t block = 5;       // block 5, F-number 0: 48000 stream samples per second
    uint16_t fnum = 0;
};

// Mix voice k at volume 31 in group 0 at volume 31, the channel at volume 31 with
// pan mode on (both sides at full gain), master level 31, and the master output
// levels at unity; not yet keyed.
inline void setup_stream(const stream_channel& s)
{
    write_control(24, 0x7C);
    write_control(25, 0x7C);
    write_voice(11, static_cast<uint8_t>(0x40 | s.channel));   // reset mix voice k
    write_voice(12, 0x7C);
    write_voice(114, 0x40);
    write_voice(115, 0x7C);
    write_voice(93, s.channel);
    write_voice(94, static_cast<uint8_t>((s.stereo ? 0x40 : 0) | s.format));
    write_voice(95, 0x41);
    write_voice(96, 0x7C);
    write_voice(97, static_cast<uint8_t>((s.block << 3) | (s.fnum >> 7)));
    write_voice(98, static_cast<uint8_t>(s.fnum & 0x7F));
    write_voice(99, s.channel);
    write_control(static_cast<uint8_t>(168 + s.channel), 0x7C);
}

inline void key_stream(uint8_t channel, uint8_t value = 0x40)
{
    write_voice(93, channel);
    write_voice(100, value);
}

inline void feed_stream(uint8_t channel, const std::vector<uint8_t>& bytes)
{
    for (uint8_t b : bytes)
        Hw_WriteReg(static_cast<uint8_t>(6 + channel), b);
}

inline std::vector<uint8_t> pcm16_bytes(const std::vector<int32_t>& samples)
{
    std::vector<uint8_t> bytes;
    for (int32_t s : samples) {
        bytes.push_back(static_cast<uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    return bytes;
}

// Full level in Q15 as the level and pan tables give it: 32767. A stream sample
// reaches the main pair through the level ramp, the channel level and the pan.
inline int32_t full_gain(int64_t x) { return static_cast<int32_t>((x * 32767) >> 15); }
inline int32_t through_channel(int32_t x) { return full_gain(full_gain(full_gain(x))); }

struct stereo_output {
    std::vector<int16_t> left, right;
};

inline stereo_output generate_pair(uint32_t n)
{
    stereo_output out{std::vector<int16_t>(n), std::vector<int16_t>(n)};
    Hw_Generate(out.left.data(), out.right.data(), n);
    return out;
}

} // namespace chip_test

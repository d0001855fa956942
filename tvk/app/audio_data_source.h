// The one callback through which the waveform control and the audition player
// reach the clip and report what happens to it. The application implements it;
// neither client touches the clip directly.
#pragma once

#include <cstdint>

// (code, a, b, c) -> result. Only the low 16 bits of the code count. The
// arguments are pointer-wide because two codes carry addresses (the channel
// samples of code 3 come back as the result, the buffer of code 0x105 goes in
// as `a`); codes and results keep their values.
using AudioDataSource = intptr_t (*)(int32_t code, intptr_t a, intptr_t b, intptr_t c);

enum : int32_t {
    kDataChannelBytes = 1,      // bytes in one channel buffer of the clip
    kDataUnused = 2,            // answers 0
    kDataChannelSamples = 3,    // b: channel 1 or 2; the address of its int16 samples, 0 if none
    kDataChannelCount = 4,      // 1 or 2
    kDataSampleRate = 5,        // Hz
    kDataPlayStarted = 0x101,   // event
    kDataPlayStopped = 0x103,   // event
    kDataPlayPosition = 0x104,  // event; b: elapsed milliseconds since the start
    kDataFillAdpcm = 0x105,     // a: buffer, b: byte count, c: byte offset; ADPCM bytes that carry clip data
    kDataSelection = 0x200,     // event; b: first, c: last selected sample (both -1: none)
};

// What event codes and unknown codes answer.
inline constexpr intptr_t kDataNoAnswer = -1;

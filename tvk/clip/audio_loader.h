// Loading WAV and AIFF file images into a clip of planar 16-bit samples, and
// writing a clip as a canonical PCM WAV image.
#pragma once

#include <cstdint>

#include "tvk/clip/wave_clip.h"

enum : int {
    kAudioKindWav = 1,
    kAudioKindAiff = 2,
};

// Results of loading (0 is success).
enum : int {
    kLoadErrChannels = -990,     // more than 2 channels
    kLoadErrBits = -991,         // bits per sample other than 8 or 16
    kLoadErrRate = -992,         // sample rate outside 4000 to 48000 Hz
    kLoadErrNotReadable = -993,  // not a readable WAV or AIFF file
    kLoadErrTooShort = -989,     // the data holds no frames
    kLoadErrArgument = -998,     // null image or clip, empty image
    kLoadErrMemory = -1000,      // out of memory, or unreadable sample data
};

constexpr uint32_t kMinLoadRate = 4000;
constexpr uint32_t kMaxLoadRate = 48000;

// kind 1 WAV, 2 AIFF. Before the format has been accepted a failure leaves the
// clip unchanged; after it (out of memory, unreadable samples) the clip is empty.
int LoadAudioImage(int kind, const void* image, uint32_t size, WaveClip* clip);
int LoadWavImage(const void* image, uint32_t size, WaveClip* clip);
int LoadAiffImage(const void* image, uint32_t size, WaveClip* clip);

// Writes the clip as a 44-byte-header PCM WAV image (8-bit samples as unsigned
// bytes) at the start of destination and zeroes the rest of it. The image
// length, or -998 for bad arguments or too small a destination.
int WriteWavImage(void* destination, uint32_t capacity, const WaveClip* clip);

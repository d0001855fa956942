// A 10-minute 48 kHz stereo 16-bit WAV file of noise, written for the
// benchmarks of opening and saving.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tvk/app/whole_file.h"
#include "tvk/clip/audio_loader.h"
#include "tvk/clip/wave_clip.h"

namespace benchclip {

inline constexpr uint32_t kRate = 48000;
inline constexpr uint32_t kFrames = kRate * 600;

// Writes the file to path; false when it cannot be written.
inline bool WriteTenMinuteWav(const std::string& path)
{
    WaveClip clip{};
    clip.channels = 2;
    clip.bitsPerSample = 16;
    clip.sampleRate = kRate;
    AllocClip(&clip, kFrames);
    uint32_t noise = 1;
    for (uint32_t i = 0; i < kFrames; ++i) {
        noise = noise * 1664525u + 1013904223u;
        ClipSamples16(&clip, 0)[i] = int16_t(noise >> 16);
        ClipSamples16(&clip, 1)[i] = int16_t(noise >> 8);
    }
    std::vector<uint8_t> image(size_t(kFrames) * 4 + 44);
    const int length = WriteWavImage(image.data(), uint32_t(image.size()), &clip);
    FreeClip(&clip);
    return length > 0 && WriteWholeFile(path.c_str(), image.data(), uint32_t(length), nullptr);
}

}  // namespace benchclip

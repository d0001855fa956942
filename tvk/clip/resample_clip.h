// Converting a whole clip to another sample rate.
#pragma once

#include "tvk/clip/wave_clip.h"

// Filter of every clip conversion: 256 taps, with a coefficient table when the
// reduced output rate is at most 640 and the table at most 81920 values.
inline constexpr int kResampleTaps = 256;
inline constexpr unsigned kResampleTableRateLimit = 640;
inline constexpr unsigned kResampleTableSizeLimit = 81920;

// Resamples a 16-bit source clip to the rate in destination->sampleRate. The
// destination must carry the source's channels and bits per sample; its buffers
// are replaced only on success. The source's length as a WAV image (positive) on
// success; -998 for mismatched or unusable clips, a rate the filter refuses or
// too little output; -1000 when memory runs out or the source holds no samples.
int ResampleClip(const WaveClip* source, WaveClip* destination);

// Small builders of clip records for the clip tests.
#pragma once

#include <gtest/gtest.h>

#include "tvk/clip/wave_clip.h"

// A zeroed clip of the given format; the caller frees it with FreeClip.
inline WaveClip MakeClip(uint8_t channels, uint8_t bits, uint32_t rate, uint32_t frames)
{
    WaveClip clip{};
    clip.channels = channels;
    clip.bitsPerSample = bits;
    clip.sampleRate = rate;
    EXPECT_EQ(AllocClip(&clip, frames), 1);
    return clip;
}

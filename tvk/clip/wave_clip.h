// The one record in which TVK holds audio in memory: planar PCM, one buffer per
// channel, owned by the record.
#pragma once

#include <cstdint>

struct WaveClip {
    uint8_t channels;        // 1 or 2; 0 in an empty record
    uint8_t bitsPerSample;   // 8 or 16
    uint32_t sampleRate;     // Hz
    uint8_t* channel0;       // left (or mono) samples
    uint8_t* channel1;       // right samples; null when mono
    uint32_t bytesPerChannel;
};

// 16-bit samples in native order, 8-bit samples as signed bytes.
inline int16_t* ClipSamples16(const WaveClip* clip, int channel)
{
    return reinterpret_cast<int16_t*>(channel == 0 ? clip->channel0 : clip->channel1);
}
inline int8_t* ClipSamples8(const WaveClip* clip, int channel)
{
    return reinterpret_cast<int8_t*>(channel == 0 ? clip->channel0 : clip->channel1);
}

// Allocates zeroed buffers for `frames` samples per channel; channels and bits per
// sample must be set first. Existing buffers are not released. 1 on success, 0 on failure.
int AllocClip(WaveClip* clip, uint32_t frames);
// Splits interleaved stereo samples into the clip's two existing buffers (whole frames only).
void DeinterleaveClip(const void* data, uint32_t length, WaveClip* clip);
// Releases the buffers and zeroes the record. 0, or -998 for a null clip.
int FreeClip(WaveClip* clip);
int ClipDurationMs(const WaveClip* clip);
int ClipAdpcmBytes(const WaveClip* clip);
int ClipFrameCount(const WaveClip* clip);
// Independent copy of source into destination; the destination keeps its old
// contents when the copy cannot be made. 0, or -998.
int CopyClip(const WaveClip* source, WaveClip* destination);
void PutU32LE(uint8_t* bytes, uint32_t value);

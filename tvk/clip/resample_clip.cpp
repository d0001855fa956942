#include "tvk/clip/resample_clip.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "tvk/clip/clip_sample_stream.h"
#include "tvk/clip/stream_converter.h"

namespace {

constexpr int kBadArgument = -998;
constexpr int kNoMemory = -1000;
// The length of a canonical WAV image's header.
constexpr uint64_t kWavHeaderBytes = 44;
// Frames converted per step: the chain's buffers and this block are all the
// memory the conversion takes beyond its result.
constexpr int32_t kBlockFrames = 16384;

// A failure of the chain: for want of memory, or anything else.
int ChainFailure(const CSampleStream& chain) { return chain.RanOutOfMemory() ? kNoMemory : kBadArgument; }

// Pulls the converted clip out of the chain block by block, straight into the
// channel buffers of `result`.
int Convert(const WaveClip* source, WaveClip* result, uint32_t rate)
{
    const int channels = source->channels;
    CClipSampleStream stream(source);
    if (stream.m_nChannels == 0)
        return kNoMemory;
    CResampleConverter converter(&stream);
    if (converter.RanOutOfMemory())
        return kNoMemory;
    if (converter.m_nChannels != channels || rate > uint32_t(INT32_MAX) ||
        converter.Configure(int32_t(rate), kResampleTaps, kResampleTableRateLimit, kResampleTableSizeLimit) != 0)
        return ChainFailure(converter);
    const int32_t frames = converter.m_nFrames;
    if (frames <= 0)
        return kBadArgument;

    result->channels = uint8_t(channels);
    result->bitsPerSample = uint8_t(converter.m_nBitsPerSample);
    result->sampleRate = uint32_t(converter.m_nSampleRate);
    if (result->bitsPerSample != 16)
        return kBadArgument;
    if (!AllocClip(result, uint32_t(frames)))
        return kNoMemory;
    const int32_t block = std::min(frames, kBlockFrames);
    std::unique_ptr<int16_t[]> step(new (std::nothrow) int16_t[size_t(block) * size_t(channels)]);
    if (!step)
        return kNoMemory;
    int16_t* left = ClipSamples16(result, 0);
    int16_t* right = channels == 2 ? ClipSamples16(result, 1) : nullptr;
    int32_t total = 0;
    while (total < frames) {
        const int32_t n = converter.Read(step.get(), std::min(block, frames - total));
        if (n < 0)
            return ChainFailure(converter);
        if (n == 0)
            break;
        if (right) {
            for (int32_t i = 0; i < n; ++i) {
                left[total + i] = step[2 * size_t(i)];
                right[total + i] = step[2 * size_t(i) + 1];
            }
        } else {
            std::memcpy(left + total, step.get(), size_t(n) * 2);
        }
        total += n;
    }
    if (total == 0)
        return kBadArgument;
    // The chain delivers the frames it announced; should it stop short, the
    // clip ends where the conversion did.
    result->bytesPerChannel = uint32_t(total) * 2u;
    const uint64_t have = uint64_t(result->bytesPerChannel) * uint64_t(channels);
    if (have < uint64_t(converter.m_nDataBytes))
        return kBadArgument;
    return 0;
}

}  // namespace

int ResampleClip(const WaveClip* source, WaveClip* destination)
{
    if (!source || !destination || source->bitsPerSample != destination->bitsPerSample ||
        source->channels != destination->channels)
        return kBadArgument;
    const int channels = source->channels;
    if (source->bitsPerSample != 16 || (channels != 1 && channels != 2))
        return kBadArgument;
    // The result is the clip's length as a WAV image, which no longer needs to
    // be built: the chain reads the clip in place.
    const uint64_t length = uint64_t(channels) * source->bytesPerChannel + kWavHeaderBytes;
    if (length > uint64_t(INT32_MAX))
        return kNoMemory;
    if (!source->channel0 || source->bytesPerChannel == 0 || (channels == 2 && !source->channel1))
        return kNoMemory;

    WaveClip result{};
    const int rc = Convert(source, &result, destination->sampleRate);
    if (rc != 0) {
        FreeClip(&result);
        return rc;
    }
    FreeClip(destination);
    *destination = result;
    return int(length);
}

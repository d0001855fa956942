#include "tvk/clip/resample_clip.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "tvk/clip/audio_loader.h"
#include "tvk/clip/byte_stream.h"
#include "tvk/clip/stream_converter.h"
#include "tvk/clip/wav_reader.h"

namespace {

constexpr int kBadArgument = -998;
constexpr int kNoMemory = -1000;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

// Pulls the converted clip out of the chain and builds it in `result`.
int Convert(const uint8_t* image, int32_t length, int channels, WaveClip* result, uint32_t rate)
{
    // The stream reads the image in place; the caller keeps the image until the
    // stream and everything reading it are gone.
    CMemoryByteStream stream(image, uint32_t(length), CMemoryByteStream::ImageUse::Borrow);
    if (stream.Failed())
        return kNoMemory;
    CWavReader reader(&stream);
    if (reader.m_nChannels == 0)
        return kNoMemory;
    CResampleConverter converter(&reader);
    if (converter.m_nChannels != channels || rate > uint32_t(INT32_MAX) ||
        converter.Configure(int32_t(rate), kResampleTaps, kResampleTableRateLimit, kResampleTableSizeLimit) != 0)
        return kBadArgument;
    const int32_t frames = converter.m_nFrames;
    if (frames <= 0)
        return kBadArgument;
    Buffer samples(static_cast<uint8_t*>(std::calloc(size_t(channels) * size_t(frames), 2)));
    if (!samples)
        return kNoMemory;
    auto* out = reinterpret_cast<int16_t*>(samples.get());
    int32_t total = 0;
    while (total < frames) {
        const int32_t n = converter.Read(out + size_t(total) * size_t(channels), frames - total);
        if (n < 0)
            return kBadArgument;
        if (n == 0)
            break;
        total += n;
    }
    if (total == 0)
        return kBadArgument;

    result->channels = uint8_t(channels);
    result->bitsPerSample = uint8_t(converter.m_nBitsPerSample);
    result->sampleRate = uint32_t(converter.m_nSampleRate);
    if (result->bitsPerSample != 16 || !AllocClip(result, uint32_t(total)))
        return kBadArgument;
    const uint64_t have = uint64_t(result->bytesPerChannel) * uint64_t(channels);
    if (have < uint64_t(converter.m_nDataBytes))
        return kBadArgument;
    if (channels == 2)
        DeinterleaveClip(samples.get(), uint32_t(total) * 4u, result);
    else
        std::memcpy(result->channel0, samples.get(), size_t(total) * 2);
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
    const uint64_t length = uint64_t(channels) * source->bytesPerChannel + 44;
    if (length > uint64_t(INT32_MAX))
        return kNoMemory;
    Buffer image(static_cast<uint8_t*>(std::malloc(size_t(length))));
    if (!image)
        return kNoMemory;
    const int written = WriteWavImage(image.get(), uint32_t(length), source);
    if (written < 0)
        return kNoMemory;

    WaveClip result{};
    const int rc = Convert(image.get(), written, channels, &result, destination->sampleRate);
    if (rc != 0) {
        FreeClip(&result);
        return rc;
    }
    FreeClip(destination);
    *destination = result;
    return written;
}

#include "tvk/clip/audio_loader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "tvk/clip/aiff_reader.h"
#include "tvk/clip/byte_stream.h"
#include "tvk/clip/wav_reader.h"

namespace {

// Frames pulled from the reader per step: enough to amortise the calls, small
// enough to stay in cache while they are split into the channel buffers.
constexpr int32_t kStepFrames = 8192;

int CheckFormat(const CSampleStream& reader)
{
    if (reader.m_nChannels == 0)
        return kLoadErrNotReadable;
    if (reader.m_nSampleRate < int32_t(kMinLoadRate) || reader.m_nSampleRate > int32_t(kMaxLoadRate))
        return kLoadErrRate;
    if (reader.m_nBitsPerSample != 8 && reader.m_nBitsPerSample != 16)
        return kLoadErrBits;
    if (reader.m_nChannels > 2)
        return kLoadErrChannels;
    return 0;
}

// Replaces the clip with all frames of a mono or stereo reader as planar 16-bit
// samples. Frames the data does not deliver stay zero.
int FillClip(CSampleStream& reader, WaveClip* clip)
{
    FreeClip(clip);
    const int32_t frames = reader.m_nFrames;
    const int channels = reader.m_nChannels;
    clip->bitsPerSample = 16;
    clip->channels = uint8_t(channels);
    clip->sampleRate = uint32_t(reader.m_nSampleRate);
    if (frames <= 0 || !AllocClip(clip, uint32_t(frames))) {
        FreeClip(clip);
        return kLoadErrMemory;
    }
    std::unique_ptr<int16_t[]> step(new (std::nothrow) int16_t[size_t(kStepFrames) * channels]);
    if (!step) {
        FreeClip(clip);
        return kLoadErrMemory;
    }
    int16_t* left = ClipSamples16(clip, 0);
    int16_t* right = channels == 2 ? ClipSamples16(clip, 1) : nullptr;
    int32_t done = 0;
    while (done < frames) {
        const int32_t want = std::min(kStepFrames, frames - done);
        const int32_t got = reader.Read(step.get(), want);
        if (got < 0) {
            FreeClip(clip);
            return kLoadErrMemory;
        }
        if (right) {
            for (int32_t i = 0; i < got; ++i) {
                left[done + i] = step[2 * size_t(i)];
                right[done + i] = step[2 * size_t(i) + 1];
            }
        } else {
            std::memcpy(left + done, step.get(), size_t(got) * 2);
        }
        done += got;
        if (got < want)
            break;
    }
    return 0;
}

}  // namespace

int LoadAudioImage(int kind, const void* image, uint32_t size, WaveClip* clip)
{
    if (!image || size == 0 || !clip)
        return kLoadErrArgument;
    // The image outlives the stream here, so the stream reads it in place
    // instead of holding a second copy.
    CMemoryByteStream stream(image, size, CMemoryByteStream::ImageUse::Borrow);
    if (stream.Failed())
        return kLoadErrMemory;
    std::unique_ptr<CSampleStream> reader;
    if (kind == kAudioKindWav)
        reader.reset(new (std::nothrow) CWavReader(&stream));
    else if (kind == kAudioKindAiff)
        reader.reset(new (std::nothrow) CAiffReader(&stream));
    if (!reader || reader->RanOutOfMemory())
        return kLoadErrMemory;
    if (const int error = CheckFormat(*reader))
        return error;
    // A file without a single frame is as unplayable as one too short to
    // hear, and says so, rather than failing the allocation of nothing.
    if (reader->m_nFrames <= 0)
        return kLoadErrTooShort;
    return FillClip(*reader, clip);
}

int LoadWavImage(const void* image, uint32_t size, WaveClip* clip)
{
    return LoadAudioImage(kAudioKindWav, image, size, clip);
}

int LoadAiffImage(const void* image, uint32_t size, WaveClip* clip)
{
    return LoadAudioImage(kAudioKindAiff, image, size, clip);
}

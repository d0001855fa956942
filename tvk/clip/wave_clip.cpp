/*
 * Manages the buffers of planar clips and derives sizes and durations from their records.
 * AllocClip relies on the format fields being set beforehand, and FreeClip releases what it
 * allocated. The calculations trust bytesPerChannel, so it has to match the buffers whenever
 * either changes.
 */
#include "tvk/clip/wave_clip.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

unsigned BytesPerSample(const WaveClip* clip) { return clip->bitsPerSample / 8u; }

// Zeroed channel buffer. Minutes of audio take tens of megabytes; letting the
// kernel back them with huge pages saves most of the cost of faulting them in
// page by page when they are first written.
uint8_t* AllocZeroed(uint64_t bytes)
{
    auto* p = static_cast<uint8_t*>(std::calloc(size_t(bytes), 1));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHuge = uintptr_t(1) << 21;
    if (p && bytes >= 4 * kHuge) {
        // Only whole 2 MiB pages inside the block are advised, so the start is rounded up and the
        // end down. A block from 3 MiB to 13 MiB gives the range from 4 MiB to 12 MiB.
        const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
        const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + size_t(bytes)) & ~(kHuge - 1);
        if (end > begin)
            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // advice only
    }
#endif
    return p;
}

}  // namespace

int AllocClip(WaveClip* clip, uint32_t frames)
{
    if (!clip || frames == 0)
        return 0;
    // The product is formed in 64 bits so that it can't wrap before the limit test. Fewer than 8
    // bits per sample give 0 bytes and fail as well.
    const uint64_t bytes = uint64_t(frames) * BytesPerSample(clip);
    if (bytes == 0 || bytes > std::numeric_limits<uint32_t>::max())
        return 0;
    if (clip->channels >= 1) {
        clip->channel0 = AllocZeroed(bytes);
        if (!clip->channel0)
            return 0;
    }
    if (clip->channels > 1) {
        // If this allocation fails, channel0 stays in the record and the caller has to release it
        // with FreeClip, as CopyClip does.
        clip->channel1 = AllocZeroed(bytes);
        if (!clip->channel1)
            return 0;
    }
    clip->bytesPerChannel = uint32_t(bytes);
    return 1;
}

void DeinterleaveClip(const void* data, uint32_t length, WaveClip* clip)
{
    if (!data || length == 0 || !clip || !clip->channel0 || !clip->channel1 || clip->bytesPerChannel == 0)
        return;
    const unsigned width = BytesPerSample(clip);
    if (width == 0)
        return;
    std::memset(clip->channel0, 0, clip->bytesPerChannel);
    std::memset(clip->channel1, 0, clip->bytesPerChannel);
    // Only whole frames: an odd trailing sample has no partner and is dropped.
    uint32_t frames = length / width / 2;
    // Ten bytes of 16-bit input give 10 / 2 / 2 = 2 frames. The count is then cut to what one
    // channel buffer holds, so the loops below can't write past it.
    if (uint64_t(frames) * width > clip->bytesPerChannel)
        frames = clip->bytesPerChannel / width;
    const auto* in = static_cast<const uint8_t*>(data);
    if (width == 2) {
        int16_t* left = ClipSamples16(clip, 0);
        int16_t* right = ClipSamples16(clip, 1);
        for (uint32_t f = 0; f < frames; ++f) {
            int16_t pair[2];
            // Copying through a local pair puts no alignment demand on the input and keeps the
            // native byte order.
            std::memcpy(pair, in + 4 * size_t(f), 4);
            left[f] = pair[0];
            right[f] = pair[1];
        }
    } else {
        for (uint32_t f = 0; f < frames; ++f) {
            clip->channel0[f] = in[2 * size_t(f)];
            clip->channel1[f] = in[2 * size_t(f) + 1];
        }
    }
    clip->channels = 2;
    // The recorded size shrinks to the samples stored, while the buffers keep their allocated
    // size.
    clip->bytesPerChannel = width * frames;
}

int FreeClip(WaveClip* clip)
{
    if (!clip)
        return -998;
    // free accepts null, so mono and half-allocated clips can be passed. The record is zeroed
    // afterwards, which makes a second call harmless.
    std::free(clip->channel0);
    std::free(clip->channel1);
    *clip = WaveClip{};
    return 0;
}

int ClipDurationMs(const WaveClip* clip)
{
    // A width below 8 bits would make BytesPerSample 0 and the division below invalid.
    if (!clip || clip->bitsPerSample < 8 || clip->sampleRate == 0 || clip->bytesPerChannel == 0)
        return 0;
    const uint32_t frames = clip->bytesPerChannel / BytesPerSample(clip);
    const double ms = double(frames) / double(clip->sampleRate) * 1000.0;
    // Only records far outside the clip limits (a rate of a few Hz) get here.
    if (ms >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(ms);
}

int ClipAdpcmBytes(const WaveClip* clip)
{
    if (!clip || clip->bitsPerSample == 0 || clip->sampleRate == 0 || clip->bytesPerChannel == 0)
        return -1;
    // Each sample becomes 4 bits, so the PCM bytes are divided by bits / 4, and adding 0.5 rounds
    // to the nearest byte. Three 16-bit mono samples give 6 / 4 + 0.5 = 2 bytes.
    const double bytes = double(clip->channels) * clip->bytesPerChannel / (clip->bitsPerSample * 0.25) + 0.5;
    if (bytes > double(std::numeric_limits<int>::max()))
        return -1;
    return int(bytes);
}

int ClipFrameCount(const WaveClip* clip)
{
    if (!clip || clip->bitsPerSample == 0 || clip->bytesPerChannel == 0)
        return -1;
    // The cast below drops a partial sample: 9 bytes at 16 bits give 4.5 and count as 4 frames.
    const double frames = clip->bytesPerChannel / (clip->bitsPerSample * 0.125);
    if (frames > double(std::numeric_limits<int>::max()))
        return -1;
    return int(frames);
}

int CopyClip(const WaveClip* source, WaveClip* destination)
{
    if (!source || !destination || (source->bitsPerSample != 8 && source->bitsPerSample != 16))
        return -998;
    const int frames = ClipFrameCount(source);
    if (frames <= 0)
        return -998;
    // Build the copy aside so that a failed allocation leaves the destination as it was.
    WaveClip copy{};
    copy.channels = source->channels;
    copy.bitsPerSample = source->bitsPerSample;
    copy.sampleRate = source->sampleRate;
    if (!AllocClip(&copy, uint32_t(frames))) {
        FreeClip(&copy);
        return -998;
    }
    // The source may end in a partial sample for which the copy has no room, so the smaller size
    // applies.
    const uint32_t bytes = std::min(copy.bytesPerChannel, source->bytesPerChannel);
    if (source->channel0 && copy.channel0)
        std::memcpy(copy.channel0, source->channel0, bytes);
    if (source->channel1 && copy.channel1)
        std::memcpy(copy.channel1, source->channel1, bytes);
    // The old buffers are released only after the copy is complete, so source and destination may
    // be the same record.
    WaveClip old = *destination;
    *destination = copy;
    FreeClip(&old);
    return 0;
}

void PutU32LE(uint8_t* bytes, uint32_t value)
{
    // Least significant byte first, whatever the machine's order: 0x12345678 is stored as 78 56 34
    // 12.
    bytes[0] = uint8_t(value);
    bytes[1] = uint8_t(value >> 8);
    bytes[2] = uint8_t(value >> 16);
    bytes[3] = uint8_t(value >> 24);
}

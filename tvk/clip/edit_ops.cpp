/*
 * Edits clips in place (normalize, fade, trim) and mixes stereo down to mono. The in-place edits
 * first pass their range through ClampRange, which also validates the clip, then work on each
 * channel present in 8 or 16 bits. Trim and mix build their result in a separate clip and replace
 * the target only after allocation has succeeded, so a failure leaves the caller's clip as it was.
 */
#include "tvk/clip/edit_ops.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kBadArgument = -998;
constexpr int kNoMemory = -1000;

bool HasSupportedWidth(const WaveClip* clip)
{
    return clip->bitsPerSample == 8 || clip->bitsPerSample == 16;
}

// A clip marked stereo but without a second buffer counts as one channel, so the edits never touch
// a null channel1.
int ChannelsPresent(const WaveClip* clip)
{
    if (!clip->channel0)
        return 0;
    return (clip->channels > 1 && clip->channel1) ? 2 : 1;
}

uint8_t* ChannelBytes(WaveClip* clip, int channel)
{
    return channel == 0 ? clip->channel0 : clip->channel1;
}

// The range after clamping to the clip; a start past the end is left for the
// caller to judge (normalize and fade ignore it, trim refuses it).
struct Range {
    int start;
    int end;
};

int ClampRange(const WaveClip* clip, int start, int end, Range* range)
{
    if (!clip || !HasSupportedWidth(clip) || !clip->channel0)
        return kBadArgument;
    const int n = ClipFrameCount(clip);
    if (n < 1)
        return kBadArgument;
    // The end is inclusive, and a negative one means the last frame: for 1000 frames, -5 to -1
    // becomes 0 to 999.
    if (end < 0 || end > n - 1)
        end = n - 1;
    if (start < 0)
        start = 0;
    range->start = start;
    range->end = end;
    return 0;
}

template <typename T>
int PeakOf(const T* samples, const Range& range)
{
    int peak = 0;
    for (int i = range.start; i <= range.end; ++i) {
        // Widened to int before negation, because -32768 has no positive counterpart in 16 bits.
        // The peak can thus be 32768, one above full scale, and the gain then falls slightly below
        // 1.
        const int s = samples[i];
        const int magnitude = s < 0 ? -s : s;
        if (magnitude > peak)
            peak = magnitude;
    }
    return peak;
}

template <typename T>
void Scale(T* samples, const Range& range, double gain)
{
    for (int i = range.start; i <= range.end; ++i)
        samples[i] = T(double(samples[i]) * gain);
}

template <typename T>
void Fade(T* samples, const Range& range, bool fadeIn)
{
    const int count = range.end - range.start + 1;
    for (int i = 0; i < count; ++i) {
        // Over 4 samples a fade-in multiplies by 0, 1/4, 2/4, 3/4 and a fade-out by 1, 3/4, 2/4,
        // 1/4. The fade-in starts silent and stops one step short of full level; the fade-out
        // starts at full level and ends one step above silence.
        const int factor = fadeIn ? i : count - i;
        T& s = samples[range.start + i];
        s = T(double(factor) / double(count) * double(s));
    }
}

template <typename T>
void MixDown(const T* left, const T* right, T* mono, int frames)
{
    // Each side is halved before adding, so the sum stays within the sample type: two samples of
    // 32767 give 32766. Each half drops its fraction, so 3 and 5 give 1 + 2 = 3.
    for (int i = 0; i < frames; ++i)
        mono[i] = T(left[i] / 2 + right[i] / 2);
}

}  // namespace

int NormalizeClip(WaveClip* clip, int start, int end)
{
    Range range{};
    if (const int rc = ClampRange(clip, start, end, &range); rc != 0)
        return rc;
    if (range.start > range.end)
        return 0;
    const bool wide = clip->bitsPerSample == 16;
    const int fullScale = wide ? 32767 : 127;
    const int channels = ChannelsPresent(clip);
    // One peak is taken over both channels and one gain applied to both, which keeps the balance
    // between left and right.
    int peak = 0;
    for (int c = 0; c < channels; ++c) {
        const int p = wide ? PeakOf(ClipSamples16(clip, c), range) : PeakOf(ClipSamples8(clip, c), range);
        if (p > peak)
            peak = p;
    }
    // Silence has no usable gain, as it would divide by zero, and a peak at full scale would give
    // a gain of 1.
    if (peak == 0 || peak == fullScale)
        return 0;
    const double gain = double(fullScale) / double(peak);
    for (int c = 0; c < channels; ++c) {
        if (wide)
            Scale(ClipSamples16(clip, c), range, gain);
        else
            Scale(ClipSamples8(clip, c), range, gain);
    }
    return 0;
}

int FadeClip(WaveClip* clip, int start, int end, bool fadeIn)
{
    Range range{};
    if (const int rc = ClampRange(clip, start, end, &range); rc != 0)
        return rc;
    if (range.start > range.end)
        return 0;
    const int channels = ChannelsPresent(clip);
    for (int c = 0; c < channels; ++c) {
        if (clip->bitsPerSample == 16)
            Fade(ClipSamples16(clip, c), range, fadeIn);
        else
            Fade(ClipSamples8(clip, c), range, fadeIn);
    }
    return 0;
}

int FadeInClip(WaveClip* clip, int start, int end) { return FadeClip(clip, start, end, true); }

int FadeOutClip(WaveClip* clip, int start, int end) { return FadeClip(clip, start, end, false); }

int TrimClip(WaveClip* clip, int start, int end)
{
    Range range{};
    if (const int rc = ClampRange(clip, start, end, &range); rc != 0)
        return rc;
    // A start past the last frame would keep nothing, so it is an error here, unlike in normalize
    // and fade.
    if (range.start > range.end)
        return kBadArgument;
    WaveClip kept{};
    // The format is set before AllocClip, which is otherwise told only the number of frames.
    kept.channels = clip->channels;
    kept.bitsPerSample = clip->bitsPerSample;
    kept.sampleRate = clip->sampleRate;
    if (!AllocClip(&kept, uint32_t(range.end - range.start + 1))) {
        FreeClip(&kept);
        return kNoMemory;
    }
    const size_t width = clip->bitsPerSample / 8u;
    const int channels = ChannelsPresent(clip);
    for (int c = 0; c < channels; ++c) {
        uint8_t* to = ChannelBytes(&kept, c);
        // The start is a frame index and becomes a byte offset: frame 100 of a 16-bit clip begins
        // at byte 200.
        if (to)
            std::memcpy(to, ChannelBytes(clip, c) + width * size_t(range.start), kept.bytesPerChannel);
    }
    // The kept range takes the clip's place: no second copy that could fail.
    FreeClip(clip);
    *clip = kept;
    return 0;
}

int MixClipToMono(const WaveClip* source, WaveClip* destination)
{
    // Both buffers are required here, so a stereo clip lacking one is refused rather than treated
    // as mono.
    if (!source || !destination || source->channels != 2 || !HasSupportedWidth(source) ||
        !source->channel0 || !source->channel1 || source->bytesPerChannel == 0)
        return kBadArgument;
    const int frames = ClipFrameCount(source);
    if (frames < 1)
        return kBadArgument;
    // Built aside, so that the destination (which may be the source itself) is
    // only replaced once the mix exists.
    WaveClip mono{};
    mono.channels = 1;
    mono.bitsPerSample = source->bitsPerSample;
    mono.sampleRate = source->sampleRate;
    if (!AllocClip(&mono, uint32_t(frames))) {
        FreeClip(&mono);
        return kNoMemory;
    }
    if (source->bitsPerSample == 16)
        MixDown(ClipSamples16(source, 0), ClipSamples16(source, 1), ClipSamples16(&mono, 0), frames);
    else
        MixDown(ClipSamples8(source, 0), ClipSamples8(source, 1), ClipSamples8(&mono, 0), frames);
    // The destination's previous contents are released here, so it must not be an uninitialised
    // struct. The mixed buffers then belong to it, and mono is not freed on this path.
    FreeClip(destination);
    *destination = mono;
    return 0;
}

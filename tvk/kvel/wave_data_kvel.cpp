// The audio model's KVEL file build and its size estimate.
#include <climits>
#include <cstring>
#include <new>

#include "tvk/clip/wave_data.h"
#include "tvk/kvel/kvel_targets.h"

namespace {

KvelClipInfo ClipInfo(const WaveClip& clip)
{
    const int frames = ClipFrameCount(&clip);
    return KvelClipInfo{clip.channels, clip.sampleRate, frames > 0 ? uint32_t(frames) : 0u};
}

// The clip fits the target and can be coded: 16-bit samples are present.
int CheckClip(int target, const WaveClip& clip)
{
    const int result = CheckKvelTarget(target, ClipInfo(clip));
    if (result < 0)
        return result;
    if (clip.bitsPerSample != 16 || ClipAdpcmBytes(&clip) <= 0)
        return kKvelErrBadArgument;
    return 0;
}

}  // namespace

int CWaveData::ComputeKvelFileSize(int target)
{
    const int check = CheckClip(target, m_clip);
    if (check < 0)
        return check;
    std::unique_ptr<CKvelWriterBase> writer = CreateKvelWriter(target);
    if (!writer)
        return kKvelErrNoMemory;
    // The wave data are stored as they are: their length is all the estimate
    // needs of them, so the clip is neither coded nor copied.
    const int64_t size = writer->MeasureFile(m_contents, ClipInfo(m_clip), uint32_t(ClipAdpcmBytes(&m_clip)));
    if (size < 0)
        return int(size);
    return size > INT_MAX ? kKvelErrNoMemory : int(size);
}

int CWaveData::BuildKvelFile(int target, void* destination, uint32_t capacity)
{
    if (!destination)
        return kKvelErrBadArgument;
    const int check = CheckClip(target, m_clip);
    if (check < 0)
        return check;

    const int total = ClipAdpcmBytes(&m_clip);
    KvelBytes adpcm;
    KvelBytes file;
    std::unique_ptr<CKvelWriterBase> writer;
    int result = 0;
    try {
        adpcm.resize(size_t(total));
        writer = CreateKvelWriter(target);
        if (!writer)
            return kKvelErrNoMemory;

        m_stream = AdpcmStreamState{};
        m_stream.channels = m_clip.channels;
        m_stream.bitsPerSample = 4;
        m_stream.sampleRate = m_clip.sampleRate;
        m_stream.output = adpcm.data();
        m_stream.outputSize = uint32_t(total);
        result = EncodeClipAdpcm(&m_clip, &m_stream);
        // The buffer dies with this call: the state keeps only its coding states.
        m_stream.output = nullptr;
        m_stream.outputSize = 0;
        if (result < 0)
            return result;

        result = writer->Build(m_contents, ClipInfo(m_clip), adpcm, file);
    } catch (const std::bad_alloc&) {
        m_stream.output = nullptr;
        m_stream.outputSize = 0;
        return kKvelErrNoMemory;
    }
    if (result < 0)
        return result;
    if (file.size() > size_t(INT_MAX))
        return kKvelErrNoMemory;
    if (file.size() > capacity)
        return kKvelErrBufferTooSmall;
    std::memcpy(destination, file.data(), file.size());
    return int(file.size());
}

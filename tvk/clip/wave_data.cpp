// The audio model, all but the KVEL file build (wave_data_kvel.cpp).
#include "tvk/clip/wave_data.h"

#include <algorithm>
#include <cstring>

#include "tvk/clip/audio_loader.h"
#include "tvk/clip/edit_ops.h"
#include "tvk/clip/resample_clip.h"

namespace {

constexpr int kBadArgument = -998;
constexpr int kTooShort = kLoadErrTooShort;
constexpr int kNoMemory = -1000;
constexpr int kShortestClipMs = 20;
constexpr uint32_t kLowestRate = 4000;
constexpr uint32_t kHighestRate = 48000;

// Puts a clip built aside into place of the model's clip.
void Replace(WaveClip* clip, WaveClip* built)
{
    // The buffers move without being copied. Emptying the built record afterwards leaves them with
    // one owner, so callers can pass it to FreeClip on success and failure alike.
    FreeClip(clip);
    *clip = *built;
    *built = WaveClip{};
}

}  // namespace

// A play end of -1 stands for the last frame of whatever clip is loaded, as FillStream resolves
// it.
CWaveData::CWaveData() : m_clip{}, m_stream{}, m_contents{}, m_nPlayStart(0), m_nPlayEnd(-1) {}

CWaveData::~CWaveData() { FreeClip(&m_clip); }

int CWaveData::Load(int kind, const void* image, uint32_t size)
{
    if (!image)
        return kBadArgument;
    // The image is loaded into a separate record so that a failed or too short load leaves the
    // current clip in place.
    WaveClip loaded{};
    int result;
    if (kind == 0)
        result = LoadWavImage(image, size, &loaded);
    else if (kind == 1)
        result = LoadAiffImage(image, size, &loaded);
    else
        return kNoMemory;
    // The duration is truncated to whole milliseconds: 881 frames at 44100 Hz last 19.98 ms, count
    // as 19 and are rejected.
    if (result == 0 && ClipDurationMs(&loaded) < kShortestClipMs)
        result = kTooShort;
    if (result == 0)
        Replace(&m_clip, &loaded);
    FreeClip(&loaded);
    return result;
}

int CWaveData::GetBitsPerSample() const { return m_clip.bitsPerSample; }

int CWaveData::GetChannels() const { return m_clip.channels; }

int CWaveData::GetSampleRate() const { return int(m_clip.sampleRate); }

void* CWaveData::GetChannelData(int channel) const
{
    // Higher bits are ignored, so 0x101 selects the same channel as 1.
    switch (channel & 0xFF) {
    case 1:
        return m_clip.channel0;
    case 2:
        return m_clip.channels > 1 ? m_clip.channel1 : nullptr;
    default:
        return nullptr;
    }
}

int CWaveData::GetByteCount() const { return int(m_clip.bytesPerChannel); }

int CWaveData::GetFrameCount() const
{
    if (m_clip.bitsPerSample != 8 && m_clip.bitsPerSample != 16)
        return 0;
    // ClipFrameCount answers -1 for an empty clip, which callers of this method see as 0 frames.
    return std::max(ClipFrameCount(&m_clip), 0);
}

int CWaveData::SetContentsInfo(const ContentsInfoRecord* record)
{
    if (!record)
        return kBadArgument;
    std::memcpy(&m_contents, record, sizeof m_contents);
    return 0;
}

void CWaveData::SetPlayRange(int start, int end)
{
    m_nPlayStart = start;
    m_nPlayEnd = end;
}

// Copies the wanted stretch of the play range into a temporary clip and encodes that with
// m_stream. The stream is reset only at offset 0, so a playback has to start there and go on
// through consecutive offsets for the encoder state to fit the samples.
int CWaveData::FillStream(void* buffer, uint32_t bytes, uint32_t offset)
{
    const int channels = m_clip.channels;
    const int frames = GetFrameCount();
    if (!buffer || bytes == 0 || channels < 1 || channels > 2 || m_clip.bitsPerSample != 16 || frames < 1 ||
        !m_clip.channel0 || (channels == 2 && !m_clip.channel1))
        return 0;
    const int64_t last = frames - 1;
    // The end is inclusive, and a negative or too large value means the last frame.
    const int64_t end = (m_nPlayEnd < 0 || m_nPlayEnd > last) ? last : m_nPlayEnd;
    // The samples per channel that `bytes` of code hold.
    const uint64_t n = uint64_t(bytes) * 2 / uint64_t(channels);
    if (n == 0 || n > UINT32_MAX)
        return 0;
    WaveClip piece{};
    piece.channels = m_clip.channels;
    piece.bitsPerSample = m_clip.bitsPerSample;
    piece.sampleRate = m_clip.sampleRate;
    // The piece starts out zeroed and has the full length for the buffer, so samples beyond the
    // play range are coded as silence.
    if (!AllocClip(&piece, uint32_t(n))) {
        FreeClip(&piece);
        return 0;
    }
    // One coded byte holds two samples, so offset 1000 is frame 2000 in mono but frame 1000 in
    // stereo, counted from the play start.
    const int64_t first = int64_t(uint64_t(offset) * 2 / uint64_t(channels)) + std::max(m_nPlayStart, 0);
    // Both ends count: from frame 90 to frame 99 there are 99 - 90 + 1 = 10 frames. Past the end
    // nothing is copied and the result becomes 0.
    const int64_t copied = first > end ? 0 : std::min<int64_t>(int64_t(n), end - first + 1);
    for (int c = 0; c < channels && copied > 0; ++c)
        std::memcpy(ClipSamples16(&piece, c), ClipSamples16(&m_clip, c) + first, size_t(copied) * 2);

    if (offset == 0)
        m_stream = AdpcmStreamState{};
    m_stream.channels = m_clip.channels;
    m_stream.bitsPerSample = 4;
    m_stream.sampleRate = m_clip.sampleRate;
    m_stream.output = static_cast<uint8_t*>(buffer);
    m_stream.outputSize = bytes;
    const int coded = EncodeClipAdpcm(&piece, &m_stream);
    // Released before the result is tested, so that a failed encoding doesn't leak the piece.
    FreeClip(&piece);
    if (coded < 0)
        return 0;
    // A mono range of odd length ends in a byte whose low nibble alone carries
    // clip data; it counts, so that the last sample is played.
    return int((copied * channels + 1) / 2);
}

int CWaveData::Normalize(int start, int end) { return NormalizeClip(&m_clip, start, end); }

int CWaveData::FadeIn(int start, int end) { return FadeInClip(&m_clip, start, end); }

int CWaveData::FadeOut(int start, int end) { return FadeOutClip(&m_clip, start, end); }

int CWaveData::Trim(int start, int end) { return TrimClip(&m_clip, start, end); }

int CWaveData::ConvertToMono()
{
    WaveClip mono{};
    const int result = MixClipToMono(&m_clip, &mono);
    // The clip is exchanged only for a finished mix. After that mono is empty, and the FreeClip
    // below matters only on failure.
    if (result == 0)
        Replace(&m_clip, &mono);
    FreeClip(&mono);
    return result;
}

int CWaveData::Resample(uint32_t rate)
{
    if (rate < kLowestRate || rate > kHighestRate)
        return kBadArgument;
    WaveClip converted{};
    converted.channels = m_clip.channels;
    converted.bitsPerSample = m_clip.bitsPerSample;
    converted.sampleRate = rate;
    const int result = ResampleClip(&m_clip, &converted);
    // A positive result counts as success and is reported as 0. Other results leave the clip as it
    // is and are passed on.
    if (result > 0)
        Replace(&m_clip, &converted);
    FreeClip(&converted);
    return result > 0 ? 0 : result;
}

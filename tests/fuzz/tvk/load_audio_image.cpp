// Any image, read as WAV and as AIFF: the loader answers one of its codes, and
// what it loads is a well-formed clip that survives a WAV round trip. The
// readers are also driven directly with short reads, seeks and rewinds.
#include <cstdint>
#include <cstring>
#include <vector>

#include "tvk/clip/aiff_reader.h"
#include "tvk/clip/audio_loader.h"
#include "tvk/clip/byte_stream.h"
#include "tvk/clip/wav_reader.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool SameSamples(const WaveClip& a, const WaveClip& b)
{
    if (a.channels != b.channels || a.sampleRate != b.sampleRate || a.bytesPerChannel != b.bytesPerChannel)
        return false;
    if (std::memcmp(a.channel0, b.channel0, a.bytesPerChannel) != 0)
        return false;
    return a.channels == 1 || std::memcmp(a.channel1, b.channel1, a.bytesPerChannel) == 0;
}

void CheckLoaded(const WaveClip& clip, size_t imageSize)
{
    Check(clip.channels == 1 || clip.channels == 2);
    Check(clip.bitsPerSample == 16);
    Check(clip.sampleRate >= 4000 && clip.sampleRate <= 48000);
    Check(clip.bytesPerChannel > 0 && clip.bytesPerChannel % 2 == 0);
    Check(clip.channel0 && (clip.channels == 1 || clip.channel1));
    // 8-bit data at most doubles in size; nothing else may be allocated for it.
    Check(uint64_t(clip.bytesPerChannel) * clip.channels <= 2 * uint64_t(imageSize));

    const uint32_t length = clip.channels * clip.bytesPerChannel + 44;
    std::vector<uint8_t> wav(length + 3);
    Check(WriteWavImage(wav.data(), uint32_t(wav.size()), &clip) == int(length));
    WaveClip back{};
    Check(LoadWavImage(wav.data(), uint32_t(wav.size()), &back) == 0);
    Check(SameSamples(clip, back));
    FreeClip(&back);
}

void DriveReader(CSampleStream& reader)
{
    if (reader.m_nChannels == 0 || reader.m_nChannels > 8)
        return;
    std::vector<int16_t> out(size_t(reader.m_nChannels) * 7);
    int32_t total = 0;
    for (int32_t n; (n = reader.Read(out.data(), 7)) > 0;) {
        Check(n <= 7);
        total += n;
    }
    Check(total <= reader.m_nFrames);
    if (reader.Seek(reader.m_nFrames / 2) == 0)
        reader.Read(out.data(), 7);
    uint8_t raw[16];
    reader.ReadRaw(raw, sizeof raw);
    if (reader.Rewind() == 0)
        reader.Read(out.data(), 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    for (int kind : {kAudioKindWav, kAudioKindAiff}) {
        WaveClip clip{};
        const int result = LoadAudioImage(kind, data, uint32_t(size), &clip);
        if (result == 0) {
            CheckLoaded(clip, size);
        } else {
            Check(result == -989 || result == -990 || result == -991 || result == -992 || result == -993 ||
                  result == -998 || result == -1000);
            Check(clip.channel0 == nullptr && clip.channel1 == nullptr && clip.bytesPerChannel == 0);
        }
        FreeClip(&clip);

        // An exact-size copy so that any read past the end is caught.
        const std::vector<uint8_t> image(data, data + size);
        CMemoryByteStream stream(image.data(), uint32_t(image.size()));
        if (kind == kAudioKindWav) {
            CWavReader reader(&stream);
            DriveReader(reader);
        } else {
            CAiffReader reader(&stream);
            DriveReader(reader);
        }
    }
    return 0;
}

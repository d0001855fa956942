// Loading a 10-minute 48 kHz stereo 16-bit file image: throughput, and the
// peak memory of a load as a multiple of the file size, the image included.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tvk/clip/audio_loader.h"

namespace {

constexpr uint32_t kRate = 48000;
// 28,800,000 frames; at 4 bytes each the data is 115,200,000 bytes, which fits the 32-bit sizes
// used below.
constexpr uint32_t kFrames = kRate * 600;

std::vector<int16_t> Signal()
{
    std::vector<int16_t> s(size_t(kFrames) * 2);
    uint32_t noise = 1;
    for (size_t i = 0; i < s.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        // Takes the high half because the low bits of such a generator repeat after short periods.
        // The fixed start value gives both file images the same samples.
        s[i] = int16_t(noise >> 16);
    }
    return s;
}

const std::vector<uint8_t>& WavImage()
{
    // Built on the first call and kept until exit, so later calls return the same bytes.
    static const std::vector<uint8_t> image = [] {
        const std::vector<int16_t> s = Signal();
        WaveClip clip{};
        clip.channels = 2;
        clip.bitsPerSample = 16;
        clip.sampleRate = kRate;
        AllocClip(&clip, kFrames);
        for (uint32_t f = 0; f < kFrames; ++f) {
            ClipSamples16(&clip, 0)[f] = s[2 * size_t(f)];
            ClipSamples16(&clip, 1)[f] = s[2 * size_t(f) + 1];
        }
        std::vector<uint8_t> out(size_t(kFrames) * 4 + 44);
        WriteWavImage(out.data(), uint32_t(out.size()), &clip);
        FreeClip(&clip);
        return out;
    }();
    return image;
}

void PutBE(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    // Highest byte first: 18 in 4 bytes becomes 0, 0, 0, 18.
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
}

const std::vector<uint8_t>& AiffImage()
{
    static const std::vector<uint8_t> image = [] {
        const std::vector<int16_t> s = Signal();
        const uint32_t dataBytes = kFrames * 4;
        std::vector<uint8_t> out;
        // The 54 bytes before the samples are 12 for FORM and its type, 26 for the COMM chunk and
        // 16 for the SSND header with its two zero fields.
        out.reserve(dataBytes + 54);
        out.insert(out.end(), {'F', 'O', 'R', 'M'});
        // A chunk size leaves out the chunk's own 8-byte id and size, so this is the file length
        // less 8.
        PutBE(out, 4 + 26 + 16 + dataBytes, 4);
        out.insert(out.end(), {'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M'});
        PutBE(out, 18, 4);
        PutBE(out, 2, 2);
        PutBE(out, kFrames, 4);
        PutBE(out, 16, 2);
        // An 80-bit extended float: exponent 0x400E less the bias 16383 is 15, and the mantissa's
        // top 16 bits, 0xBB80, are 48000 at that scale.
        out.insert(out.end(), {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0});  // 48000
        out.insert(out.end(), {'S', 'S', 'N', 'D'});
        PutBE(out, 8 + dataBytes, 4);
        PutBE(out, 0, 4);
        PutBE(out, 0, 4);
        for (int16_t v : s)
            PutBE(out, uint16_t(v), 2);
        return out;
    }();
    return image;
}

// Resident-set figures of this process in bytes; -1 when unavailable.
long long StatusBytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon makes the whole field name match. The kernel gives these values in kB, hence the
    // factor 1024.
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;
    return -1;
}

// Peak memory of one load over the file size, the image (already resident)
// included: the resident high-water mark is reset just before the load.
double PeakMultiple(int kind, const std::vector<uint8_t>& image)
{
    std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (!clear)
        return -1;
    std::fputs("5", clear);
    // Closing flushes the buffered "5", so the reset has reached the kernel before the baseline is
    // read.
    std::fclose(clear);
    const long long before = StatusBytes("VmRSS");
    WaveClip clip{};
    LoadAudioImage(kind, image.data(), uint32_t(image.size()), &clip);
    const long long peak = StatusBytes("VmHWM");
    FreeClip(&clip);
    if (before < 0 || peak < 0)
        return -1;
    // The baseline already holds the image, so its size is added back: a load that raises the peak
    // by one file size gives 2.0.
    return double(peak - before + (long long)image.size()) / double(image.size());
}

void Load(benchmark::State& state, int kind, const std::vector<uint8_t>& image)
{
    // Taken outside the loop, so this extra load isn't timed; -1 here means the figure was
    // unavailable.
    state.counters["peak_x_file"] = PeakMultiple(kind, image);
    for (auto _ : state) {
        WaveClip clip{};
        const int result = LoadAudioImage(kind, image.data(), uint32_t(image.size()), &clip);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(clip.channel1[12345]);
        // Freeing is part of the timed pass, and keeps clips from piling up across iterations.
        FreeClip(&clip);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}

// The image is built while the arguments are evaluated, before timing starts.
void BM_LoadWav10MinStereo(benchmark::State& state) { Load(state, kAudioKindWav, WavImage()); }
void BM_LoadAiff10MinStereo(benchmark::State& state) { Load(state, kAudioKindAiff, AiffImage()); }

BENCHMARK(BM_LoadWav10MinStereo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAiff10MinStereo)->Unit(benchmark::kMillisecond);

}  // namespace

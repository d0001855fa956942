// ADPCM encoding speed, in samples per second, mono and stereo.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "tvk/clip/adpcm.h"

namespace {

// Music-like input: two tones and noise.
void FillSignal(int16_t* x, uint32_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    for (uint32_t i = 0; i < n; ++i) {
        // The peaks add up to 9000 + 5000 + 1000 = 15000, so the cast to 16 bits can't overflow.
        // The remainder becomes an int before the subtraction, which could wrap if unsigned.
        const double v = 9000 * std::sin(i * 0.031) + 5000 * std::sin(i * 0.4) + double(int(rng() % 2001) - 1000);
        x[i] = int16_t(v);
    }
}

void BM_EncodeClipAdpcm(benchmark::State& state)
{
    const auto channels = uint8_t(state.range(0));
    const auto frames = uint32_t(state.range(1));
    WaveClip clip{};
    clip.channels = channels;
    clip.bitsPerSample = 16;
    clip.sampleRate = 48000;
    AllocClip(&clip, frames);
    FillSignal(ClipSamples16(&clip, 0), frames, 1);
    // Another seed gives the second channel different noise over the same tones.
    if (channels == 2)
        FillSignal(ClipSamples16(&clip, 1), frames, 2);
    std::vector<uint8_t> out(size_t(ClipAdpcmBytes(&clip)));
    for (auto _ : state) {
        // A fresh state each pass makes every encode start alike and overwrite the same buffer.
        AdpcmStreamState s{};
        s.bitsPerSample = 4;
        s.output = out.data();
        s.outputSize = uint32_t(out.size());
        benchmark::DoNotOptimize(EncodeClipAdpcm(&clip, &s));
        benchmark::ClobberMemory();
    }
    // Counts samples, not frames: a stereo pass adds 2 x 1048576 = 2097152.
    state.SetItemsProcessed(int64_t(state.iterations()) * frames * channels);
    FreeClip(&clip);
}

BENCHMARK(BM_EncodeClipAdpcm)->ArgNames({"channels", "frames"})->Args({1, 1 << 20})->Args({2, 1 << 20});

}  // namespace

// Building a KVEL file and estimating its size through the audio model, against
// the clip's length: the build codes and copies the clip, the estimate must not
// grow with it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "tvk/clip/wave_data.h"

namespace {

// A model holding a VR-4 mono 48000 Hz clip of the given length.
class BenchModel : public CWaveData {
public:
    explicit BenchModel(int64_t seconds)
    {
        ContentsInfoRecord record{};
        record.codeType = 0x23;
        for (int k = 0; k < kContentsTextCount; ++k)
            std::strcpy(record.text[k], "Some contents text, with a comma");
        SetContentsInfo(&record);
        m_clip.channels = 1;
        m_clip.bitsPerSample = 16;
        m_clip.sampleRate = 48000;
        AllocClip(&m_clip, uint32_t(seconds * 48000));
        int16_t* x = ClipSamples16(&m_clip, 0);
        for (uint32_t i = 0; i < uint32_t(seconds * 48000); ++i)
            x[i] = int16_t(int((i * 37u) % 20000u) - 10000);
    }
};

void BM_KvelBuildFile(benchmark::State& state)
{
    BenchModel model(state.range(0));
    std::vector<uint8_t> destination(size_t(model.ComputeKvelFileSize(3)));
    for (auto _ : state)
        benchmark::DoNotOptimize(model.BuildKvelFile(3, destination.data(), uint32_t(destination.size())));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * 48000);
}

void BM_KvelFileSizeEstimate(benchmark::State& state)
{
    BenchModel model(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(model.ComputeKvelFileSize(3));
}

BENCHMARK(BM_KvelBuildFile)->ArgName("seconds")->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KvelFileSizeEstimate)->ArgName("seconds")->Arg(1)->Arg(10)->Arg(100)->Arg(2000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

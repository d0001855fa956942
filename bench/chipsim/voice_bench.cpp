// Cost per sample of the shared voice parts: the voice filter (run per voice-sample
// by the FM and wave engines, one at a time and in a batch) and the level and pan ramps (run per block).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "chipsim/voice/level_ramp.h"
#include "chipsim/voice/pan_ramp.h"
#include "chipsim/voice/voice_filter.h"
#include "chipsim/voice/voice_filter_batch.h"

namespace {

constexpr uint32_t rate = 48000;
constexpr uint32_t block = 32; // the FM and wave engines' block

voice_filter_params busy_params(uint8_t random) {
    voice_filter_params p;
    p.resonance = 20;
    const int32_t levels[5] = {3000, 7000, 5000, 6000, 2000};
    for (int i = 0; i < 5; ++i) {
        p.cutoff_level[i] = levels[i];
    }
    p.env_rate[0] = 20;
    p.env_rate[1] = 18;
    p.env_rate[2] = 10;
    p.env_rate[3] = 12;
    p.lfo_depth = 3;
    p.lfo_rate = 6;
    p.lfo_random = random;
    return p;
}

// 32 keyed filters, every fourth with random modulation.
std::array<std::unique_ptr<voice_filter>, 32> busy_filters() {
    std::array<std::unique_ptr<voice_filter>, 32> filters;
    for (int v = 0; v < 32; ++v) {
        filters[v] = std::make_unique<voice_filter>(rate);
        voice_filter_set_params(filters[v].get(), busy_params(v % 4 == 0));
        voice_filter_key(filters[v].get(), filter_key_on);
    }
    return filters;
}

std::vector<int32_t> input_signal() {
    std::vector<int32_t> x(4096);
    uint32_t s = 12345;
    for (auto& v : x) {
        s = s * 1664525u + 1013904223u;
        v = static_cast<int32_t>(s) >> 9; // 23-bit noise
    }
    return x;
}

// One filter, per sample; arg 0 triangle modulation, 1 random.
void BM_voice_filter_process(benchmark::State& state) {
    voice_filter f(rate);
    voice_filter_set_params(&f, busy_params(static_cast<uint8_t>(state.range(0))));
    voice_filter_key(&f, filter_key_on);
    const auto x = input_signal();
    size_t i = 0;
    for (auto _ : state) {
        for (uint32_t k = 0; k < block; ++k) {
            benchmark::DoNotOptimize(voice_filter_process(&f, x[(i + k) & 4095]));
        }
        i += block;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * block);
}
BENCHMARK(BM_voice_filter_process)->Arg(0)->Arg(1);

// 32 voices, each a block of 32 samples through its own filter, as the FM engine
// renders them; per voice-sample.
void BM_voice_filter_32_voices(benchmark::State& state) {
    auto filters = busy_filters();
    const auto x = input_signal();
    std::array<int32_t, block> out{};
    size_t i = 0;
    for (auto _ : state) {
        for (auto& f : filters) {
            for (uint32_t k = 0; k < block; ++k) {
                out[k] = voice_filter_process(f.get(), x[(i + k) & 4095]);
            }
            benchmark::DoNotOptimize(out.data());
        }
        i += block;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 32 * block);
}
BENCHMARK(BM_voice_filter_32_voices);

// The same 32 voices through one filter batch per block, as the engines run them
// now; per voice-sample.
void BM_voice_filter_32_voices_batched(benchmark::State& state) {
    auto filters = busy_filters();
    const auto x = input_signal();
    auto batch = std::make_unique<voice_filter_batch>();
    std::array<std::array<int32_t, block>, 32> signals{};
    size_t i = 0;
    for (auto _ : state) {
        for (int v = 0; v < 32; ++v) {
            for (uint32_t k = 0; k < block; ++k) {
                signals[v][k] = x[(i + k) & 4095];
            }
            voice_filter_batch_add(batch.get(), filters[v].get(), signals[v].data(), block);
        }
        voice_filter_batch_run(batch.get());
        benchmark::DoNotOptimize(signals.data());
        i += block;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 32 * block);
}
BENCHMARK(BM_voice_filter_32_voices_batched);

// Level ramp per sample: arg 1 keeps a glide running, arg 0 holds a steady level.
void BM_level_ramp_process(benchmark::State& state) {
    level_ramp ramp(rate);
    const bool glide = state.range(0) != 0;
    std::array<int32_t, block> out{};
    int32_t n = 0;
    for (auto _ : state) {
        const int32_t level = glide ? ((n++ / 8) % 2 ? 4 : 28) : 20;
        level_ramp_process(&ramp, {level | INT32_MIN, 31 | INT32_MIN, 0, 1}, out.data(), block);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * block);
}
BENCHMARK(BM_level_ramp_process)->Arg(0)->Arg(1);

// Pan ramp per sample (both sides): arg 1 keeps a glide running, arg 0 steady.
void BM_pan_ramp_render(benchmark::State& state) {
    pan_ramp ramp(rate);
    const bool glide = state.range(0) != 0;
    std::array<int32_t, block> left{};
    std::array<int32_t, block> right{};
    int32_t n = 0;
    for (auto _ : state) {
        const int32_t pan = glide ? ((n++ / 8) % 2 ? 2 : 29) : 20;
        pan_ramp_render(&ramp, {16, pan | INT32_MIN, 16 | INT32_MIN, 0, 1, 0}, left.data(),
                        right.data(), block);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * block);
}
BENCHMARK(BM_pan_ramp_render)->Arg(0)->Arg(1);

} // namespace

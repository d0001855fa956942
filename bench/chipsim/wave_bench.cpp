// Wave engine speed through Hw_Generate at 48000 and 44100 Hz in 1024-sample
// calls: 32 looping 16-bit voices, 32 ADPCM voices (the ring replays every loop
// pass) and 32 16-bit voices through the voice filter. Reported as seconds of
// audio per CPU second ("x_realtime") and voice-seconds per CPU second.
#include <benchmark/benchmark.h>

#include "wave_tones.h"

namespace {

using namespace bench_wave;

constexpr uint32_t call_samples = 1024;

void wave_voices(benchmark::State& state)
{
    const auto k = static_cast<tone_kind>(state.range(0));
    const uint32_t rate = static_cast<uint32_t>(state.range(1));
    constexpr int voices = 32;
    Hw_Initialize(rate, 0, quiet_callback);
    control(24, 0x7C);
    control(25, 0x7C);
    control(27, 0x7C);
    voice_run(114, {0x40, 0x7C, 0x40});
    load_tones();
    for (int v = 0; v < voices; ++v) {
        key_wave_voice(v, k);
    }
    std::vector<int16_t> left(call_samples), right(call_samples);
    Hw_Generate(left.data(), right.data(), call_samples); // past the key-on
    for (auto _ : state) {
        Hw_Generate(left.data(), right.data(), call_samples);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    const double seconds = static_cast<double>(state.iterations()) * call_samples / rate;
    state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    state.counters["voice_s_per_cpu_s"] = benchmark::Counter(seconds * voices, benchmark::Counter::kIsRate);
    Hw_Terminate();
}

void wave_args(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"kind", "rate"});
    for (int k = 0; k < 3; ++k) {
        for (int rate : {48000, 44100}) {
            b->Args({k, rate});
        }
    }
}

} // namespace

BENCHMARK(wave_voices)->Apply(wave_args);

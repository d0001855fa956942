// The whole chip under full load (full_load_scene.h) through Hw_Generate at
// 48000 and 44100 Hz in 1024-sample calls, alone and with the heaviest effect
// program downloaded through the ports and running on its buses. Reported as
// seconds of audio per CPU second ("x_realtime").
#include <benchmark/benchmark.h>

#include <random>

#include "chipsim/effects/effect_unit.h"
#include "tests/chipsim/effects/effect_download.h"
#include "full_load_scene.h"

namespace {

using namespace bench_full_load;

void run_full_load(benchmark::State& state, bool heaviest_program)
{
    const uint32_t rate = static_cast<uint32_t>(state.range(0));
    set_up_full_load(rate);
    if (heaviest_program) {
        std::mt19937 gen(7);
        effect_download::download_program(control, effect_download::heaviest_variants, gen);
        if (!the_effect_unit() || !effect_core_live(the_effect_unit()->core))
            state.SkipWithError("the program does not run");
    }
    uint32_t seed = 1;
    std::vector<int16_t> left(call_samples), right(call_samples);
    feed_fifo_streams(seed);
    Hw_Generate(left.data(), right.data(), call_samples); // past the key-on
    for (auto _ : state) {
        feed_fifo_streams(seed);
        Hw_Generate(left.data(), right.data(), call_samples);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * call_samples / rate, benchmark::Counter::kIsRate);
    Hw_Terminate();
}

void full_load(benchmark::State& state) { run_full_load(state, false); }
void full_load_heaviest_program(benchmark::State& state) { run_full_load(state, true); }

} // namespace

BENCHMARK(full_load)->ArgName("rate")->Arg(48000)->Arg(44100);
BENCHMARK(full_load_heaviest_program)->ArgName("rate")->Arg(48000)->Arg(44100);

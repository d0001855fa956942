// Cost of the effect unit's render with no effect program, which at 22050 and
// 44100 Hz is the rate converter's trip up to 48 kHz and back: per output
// sample ("per_sample") and as seconds of audio per CPU second
// ("x_realtime"). Rendered in the chip's 1 ms blocks; the buses carry silence,
// a busy main pair, or noise on all 13 buses.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "chipsim/effect_bench_noise.h"
#include "chipsim/effects/effect_unit.h"

namespace {

constexpr uint32_t blocks_per_iteration = 100;

enum load : int64_t { silent = 0, main_pair = 1, all_buses = 2 };

void converter_render(benchmark::State& state)
{
    const int32_t rate = static_cast<int32_t>(state.range(0));
    const auto busy = static_cast<load>(state.range(1));
    const int multi = static_cast<int>(state.range(2));
    const uint32_t block = static_cast<uint32_t>(rate + 999) / 1000;

    auto unit = std::make_unique<effect_unit>();
    effect_unit_init(*unit, rate);
    effect_unit_set_master_gains(*unit, 32768, 32768);

    std::mt19937 gen(1);
    const std::vector<int32_t> source = bench_noise(gen, 20000, block * blocks_per_iteration);
    unit_buses set(block);
    auto& buses = set.data;
    auto feeds = [&](int b) { return busy == all_buses || (busy == main_pair && b <= bus_main_right); };

    for (auto _ : state) {
        for (uint32_t k = 0; k < blocks_per_iteration; ++k) {
            for (int b = 0; b < mix_bus_count; ++b) {
                if (feeds(b))
                    std::copy_n(source.begin() + k * block, block, buses[b].begin());
                else
                    std::fill(buses[b].begin(), buses[b].end(), 0);
            }
            effect_unit_render(*unit, block, set.ptr, multi);
        }
        benchmark::DoNotOptimize(buses[0].data());
    }
    const double samples = static_cast<double>(state.iterations()) * block * blocks_per_iteration;
    state.counters["per_sample"] = benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter(samples / rate, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(converter_render)
    ->ArgNames({"rate", "load", "multi"})
    ->ArgsProduct({{44100, 22050}, {silent, main_pair, all_buses}, {0}})
    ->Args({44100, all_buses, 1})
    ->Args({22050, all_buses, 1})
    ->Args({48000, main_pair, 0});

// Cost of the effect unit running effect programs, per output sample and as
// seconds of audio per CPU second, in the chip's 1 ms blocks with noise on
// every bus: no program, each class-0 block [3] variant in the otherwise
// heaviest program (block [2] reverb, block [5] delay lines, block [1] feeds),
// and that program with a coefficient commit every block after 2 or 16 random
// coefficient rewrites ("commit"), which keeps that many ramps restarting. The heaviest program's share of a 30x real-time
// chip budget is printed as "share_of_30x" (1.0: all of it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "chipsim/effect_bench_noise.h"
#include "chipsim/effects/effect_unit.h"
#include "chipsim/voice/register_images.h"
#include "tests/chipsim/effects/effect_download.h"

namespace {

constexpr uint32_t blocks_per_iteration = 50;

// The unit's own register decoder, as the chip's ports reach it.
auto unit_control(effect_unit& unit)
{
    return [&unit](uint32_t reg, uint8_t v) { effect_unit_route_reg(unit, reg, v); };
}

enum program_kind : int64_t { no_program = -1 };

void effect_program_render(benchmark::State& state)
{
    const int32_t rate = static_cast<int32_t>(state.range(0));
    const int64_t block3 = state.range(1);
    const int64_t rewrites = state.range(2); // coefficients rewritten before each block's commit; 0: no commit
    const uint32_t block = static_cast<uint32_t>(rate + 999) / 1000;

    control_regs_init();
    auto unit = std::make_unique<effect_unit>();
    effect_unit_init(*unit, rate);
    effect_unit_set_master_gains(*unit, 32768, 32768);
    std::mt19937 gen(7);
    if (block3 != no_program) {
        int32_t variants[6];
        std::copy_n(effect_download::heaviest_variants, 6, variants);
        variants[variant_block3] = static_cast<int32_t>(block3);
        effect_download::download_program(unit_control(*unit), variants, gen);
        if (!effect_core_live(unit->core))
            state.SkipWithError("the program does not run");
    }

    const std::vector<int32_t> source = bench_noise(gen, 12000, block * blocks_per_iteration + mix_bus_count);
    unit_buses set(block);
    auto& buses = set.data;
    std::uniform_int_distribution<int32_t> word(1, effect_program_words - 1);
    std::uniform_int_distribution<int32_t> coef(-6000, 6000);

    for (auto _ : state) {
        for (uint32_t k = 0; k < blocks_per_iteration; ++k) {
            for (int b = 0; b < mix_bus_count; ++b)
                std::copy_n(source.begin() + k * block + static_cast<uint32_t>(b), block, buses[b].begin());
            if (rewrites > 0) {
                for (int64_t c = 0; c < rewrites; ++c)
                    effect_download::write_coefficient(unit_control(*unit), static_cast<uint32_t>(word(gen)),
                                                     static_cast<uint16_t>(coef(gen)));
                effect_download::write_coefficient(unit_control(*unit), 0, 0xFFFF);
            }
            effect_unit_render(*unit, block, set.ptr, 0);
        }
        benchmark::DoNotOptimize(buses[0].data());
    }
    const double samples = static_cast<double>(state.iterations()) * block * blocks_per_iteration;
    state.counters["ramping"] = unit->core.ramping_count; // parameters gliding at the end
    state.counters["per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter(samples / rate, benchmark::Counter::kIsRate);
    // 30x real time leaves 1/30 s of CPU per second of audio; a third of it is the goal.
    state.counters["share_of_30x"] =
        benchmark::Counter(samples / rate / 30.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(effect_program_render)
    ->ArgNames({"rate", "block3", "commit"})
    ->ArgsProduct({{48000, 44100}, {no_program, 0, 1, 2, 3, 4, 5, 6, 7, 8}, {0}})
    ->ArgsProduct({{48000, 44100}, {effect_download::heaviest_block3}, {2, 16}})
    ->Unit(benchmark::kMicrosecond);

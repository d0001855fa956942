// Render speed of an idle chip at each output rate, through both render
// functions, as seconds of audio per CPU second ("x_realtime"), and the cost of
// one million port writes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "chipsim/core/chipsim.h"

namespace {

void quiet_callback() {}

constexpr uint32_t chunk = 4800;   // samples per render call

void report_realtime(benchmark::State& state, uint32_t rate)
{
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * chunk / rate,
                                                      benchmark::Counter::kIsRate);
}

void idle_generate(benchmark::State& state)
{
    const uint32_t rate = static_cast<uint32_t>(state.range(0));
    Hw_Initialize(rate, 0, quiet_callback);
    std::vector<int16_t> left(chunk), right(chunk);
    for (auto _ : state) {
        Hw_Generate(left.data(), right.data(), chunk);
        benchmark::DoNotOptimize(left.data());
    }
    report_realtime(state, rate);
    Hw_Terminate();
}

void idle_generate_ex8(benchmark::State& state)
{
    const uint32_t rate = static_cast<uint32_t>(state.range(0));
    Hw_Initialize(rate, 0, quiet_callback);
    std::vector<int32_t> bufs[8];
    int32_t* out[8];
    for (int e = 0; e < 8; ++e) {
        bufs[e].resize(chunk);
        out[e] = bufs[e].data();
    }
    for (auto _ : state) {
        Hw_GenerateEx(out, chunk, 1);
        benchmark::DoNotOptimize(out[0]);
    }
    report_realtime(state, rate);
    Hw_Terminate();
}

// A host's typical traffic: control registers through the index/data pair and
// voice registers through burst runs, 10^6 port writes per iteration.
void million_port_writes(benchmark::State& state)
{
    Hw_Initialize(48000, 0, quiet_callback);
    for (auto _ : state) {
        for (int i = 0; i < 250000; ++i) {
            const uint8_t v = static_cast<uint8_t>(i);
            Hw_WriteReg(1, 4);                 // control register 4
            Hw_WriteReg(2, v);
            Hw_WriteReg(3, 0x8C);              // voice register 12 of the selected mix voice
            Hw_WriteReg(3, static_cast<uint8_t>(v | 0x80));
        }
    }
    state.counters["ns_per_write"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e6, benchmark::Counter::kIsRate |
                                                                              benchmark::Counter::kInvert);
    Hw_Terminate();
}

} // namespace

BENCHMARK(idle_generate)->Arg(22050)->Arg(24000)->Arg(32000)->Arg(44100)->Arg(48000)->Unit(benchmark::kMicrosecond);
BENCHMARK(idle_generate_ex8)->Arg(22050)->Arg(24000)->Arg(32000)->Arg(44100)->Arg(48000)->Unit(benchmark::kMicrosecond);
BENCHMARK(million_port_writes)->Unit(benchmark::kMillisecond);

// Wavetable synth speed at 48000 and 44100 Hz: eight sounding partials in the
// normal (grain) mode, without and with the voice filter (cutoff moving under
// its triangle modulation), and in steady mode through the filter. Measured
// through Hw_Generate in 1024-sample calls, next to the idle chip, and on the
// synth's own render alone (blocks of one millisecond into the mix buses), as
// seconds of audio per CPU second ("x_realtime").
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "chipsim/core/chipsim.h"
#include "chipsim/sample/synth_interface.h"
#include "chipsim/voice/mix_param_table.h"
#include "chipsim/voice/register_images.h"

namespace {

void quiet_callback() {}

constexpr uint32_t call_samples = 1024;

enum kind { idle, grain, grain_filtered, steady_filtered };

// Voice registers 50 to 92: eight partials on different waveforms and
// octaves, the voice pitch, mix voice 0, key, filter, pan, volume.
std::vector<uint8_t> synth_registers(kind k)
{
    std::vector<uint8_t> r;
    for (uint8_t p = 0; p < 8; ++p)
        r.push_back(static_cast<uint8_t>(3 * p % 29)); // waveforms 0, 3, 6, ...
    for (uint8_t p = 0; p < 8; ++p) {
        const uint32_t fnum = 300 + 61 * p;
        r.push_back(static_cast<uint8_t>(2 * p));       // levels 0 to 14
        r.push_back(static_cast<uint8_t>(((3 + p / 2) << 3) | (fnum >> 7)));
        r.push_back(static_cast<uint8_t>(fnum & 0x7F));
    }
    const bool steady = k == steady_filtered;
    const bool filtered = k != grain;
    r.push_back(static_cast<uint8_t>((steady ? 0x40 : 0) | (4 << 3) | (583 >> 7))); // 82
    r.push_back(583 & 0x7F);                                                         // 83 commits
    r.push_back(0x00);                                                               // 84 mix voice 0
    r.push_back(0x00);                                                               // 85 key: later
    r.push_back(filtered ? 0x48 : 0x00);                                             // 86 filter, resonance 8
    r.push_back(0x30);                                                               // 87-88 sustain cutoff 6144
    r.push_back(0x00);
    r.push_back(0x1F);                                                               // 89 fast sustain rate
    r.push_back(0x35);                                                               // 90 LFO depth 3, rate 5
    r.push_back(0x41);                                                               // 91 centre, pan mode
    r.push_back(0x7C);                                                               // 92 volume 31
    return r;
}

void voice_write(uint8_t reg, uint8_t value)
{
    Hw_WriteReg(3, static_cast<uint8_t>(0x80 | reg));
    Hw_WriteReg(3, static_cast<uint8_t>(0x80 | value));
}

void control(uint8_t reg, uint8_t value)
{
    Hw_WriteReg(1, reg);
    Hw_WriteReg(2, value);
}

void report(benchmark::State& state, uint32_t rate, uint32_t samples_per_iteration)
{
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * samples_per_iteration / rate, benchmark::Counter::kIsRate);
}

void synth_chip(benchmark::State& state)
{
    const kind k = static_cast<kind>(state.range(0));
    const uint32_t rate = static_cast<uint32_t>(state.range(1));
    Hw_Initialize(rate, 0, quiet_callback);
    control(24, 0x7C);
    control(25, 0x7C);
    control(29, 0x7C);
    voice_write(11, 0x40);
    voice_write(12, 0x7C);
    if (k != idle) {
        const auto regs = synth_registers(k);
        for (uint32_t i = 0; i < regs.size(); ++i)
            voice_write(static_cast<uint8_t>(50 + i), regs[i]);
        voice_write(85, 0x40);
    }
    std::vector<int16_t> left(call_samples), right(call_samples);
    Hw_Generate(left.data(), right.data(), call_samples);
    for (auto _ : state) {
        Hw_Generate(left.data(), right.data(), call_samples);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    report(state, rate, call_samples);
    Hw_Terminate();
}

// The synth's own render, as the chip core calls it: blocks of one millisecond.
void synth_engine_only(benchmark::State& state)
{
    const kind k = static_cast<kind>(state.range(0));
    const uint32_t rate = static_cast<uint32_t>(state.range(1));
    control_regs_init();
    mix_param_table table(rate);
    write_mix_voice_reg(0, 12, 0x7C);
    write_mix_group_reg(0, 115, 0x7C);
    if (create_synth(rate, &table) != 0) {
        state.SkipWithError("no synth");
        return;
    }
    set_synth_level(0, 0x8000);
    const auto regs = synth_registers(k);
    for (uint32_t i = 0; i < regs.size(); ++i)
        route_synth_regs(50 + i, regs[i]);
    route_synth_regs(85, 0x40);
    const uint32_t block = (rate + 999) / 1000;
    std::vector<int32_t> storage(mix_bus_count * mix_bus_samples);
    mix_bus buses[mix_bus_count];
    for (int b = 0; b < mix_bus_count; ++b)
        buses[b] = storage.data() + b * mix_bus_samples;
    const uint32_t blocks = call_samples / block;
    for (auto _ : state) {
        for (uint32_t i = 0; i < blocks; ++i)
            render_synth(block, buses);
        benchmark::DoNotOptimize(storage.data());
        benchmark::ClobberMemory();
    }
    report(state, rate, blocks * block);
    free_synth();
}

void chip_args(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"kind", "rate"});
    for (int k : {idle, grain, grain_filtered, steady_filtered})
        for (int rate : {48000, 44100})
            b->Args({k, rate});
}

void engine_args(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"kind", "rate"});
    for (int k : {grain, grain_filtered, steady_filtered})
        for (int rate : {48000, 44100})
            b->Args({k, rate});
}

} // namespace

BENCHMARK(synth_chip)->Apply(chip_args);
BENCHMARK(synth_engine_only)->Apply(engine_args);

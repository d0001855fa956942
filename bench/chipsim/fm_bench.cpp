// FM engine speed through Hw_Generate at 48000 Hz (32 filtered voices also at
// 44100 Hz) in 1024-sample calls: 0, 1, 8 and 32 voices of six kinds (0 algorithm 0; 1 algorithm 2 with feedback on
// operators 1 and 3; 2 algorithm 4 through the voice filter; 3 algorithm 4 with
// vibrato and tremolo on every operator; 4 kind 1 with envelopes that move every
// sample; 5 algorithms 2-7 in turn, so that neighbouring voices never share a
// kernel), every operator sounding. Reported as voice-seconds per CPU second and
// CPU time per operator-sample.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "chip_ports.h"

namespace {

using namespace bench_ports;

constexpr uint32_t call_samples = 1024;

// A sounding operator: instant attack, the given total level, multiple,
// feedback and LFO byte (byte 4 of the block). It holds at full level, or, when
// decaying, falls towards -12 dB within half a second and then keeps falling
// slowly (a 96 dB fall takes half a minute), so that its level moves every sample.
std::vector<uint8_t> op_block(int tl, int mul, int fb, uint8_t lfo = 0, bool decaying = false)
{
    if (decaying) {
        return {0x10, 0x84, 0xF4, static_cast<uint8_t>(tl << 2), lfo, 0x08,
                static_cast<uint8_t>(fb), 0x00, 0x00, static_cast<uint8_t>(mul << 4)};
    }
    return {0x00, 0x80, 0xF0, static_cast<uint8_t>(tl << 2), lfo, 0x08,
            static_cast<uint8_t>(fb), 0x00, 0x00, static_cast<uint8_t>(mul << 4)};
}

enum kind { alg0, alg2_feedback, alg4_filtered, alg4_lfo, alg2_decaying, mixed_algorithms };
constexpr int kind_count = 6;
constexpr int op_counts[kind_count] = {2, 4, 4, 4, 4, 4};

// Filter block: open cutoff with a slow triangle on it, moderate resonance.
const std::vector<uint8_t> filter_block = {0x10, 0x64, 0x1C, 0x00, 0x1C, 0x00, 0x1C, 0x00,
                                           0x1C, 0x00, 0x1C, 0x00, 0,    0,    0,    0};

// The tone records of a kind; voice v plays record v modulo their number.
std::vector<std::vector<uint8_t>> tones(kind k)
{
    std::vector<std::vector<uint8_t>> out;
    auto tone = [&out](uint8_t header1, const std::vector<std::vector<uint8_t>>& ops) {
        std::vector<uint8_t> t = {0x80, header1};
        for (const auto& op : ops) {
            t.insert(t.end(), op.begin(), op.end());
        }
        t.insert(t.end(), filter_block.begin(), filter_block.end());
        out.push_back(t);
    };
    auto chain = [](uint8_t lfo, bool decaying) {
        std::vector<std::vector<uint8_t>> ops;
        for (int i = 0; i < 4; ++i) {
            ops.push_back(op_block(i == 3 ? 0 : 24, i + 1, i == 0 ? 4 : 0, lfo, decaying));
        }
        return ops;
    };
    auto four_carriers = [](bool decaying) {
        return std::vector<std::vector<uint8_t>>{
            op_block(8, 1, 5, 0, decaying), op_block(8, 2, 0, 0, decaying),
            op_block(8, 3, 3, 0, decaying), op_block(8, 4, 0, 0, decaying)};
    };
    switch (k) {
    case alg0: tone(0x00, {op_block(20, 1, 3), op_block(0, 1, 0)}); break;
    case alg2_feedback: tone(0x02, four_carriers(false)); break;
    case alg4_filtered: tone(0x08 | 0x04, chain(0, false)); break;
    case alg4_lfo: tone(0x40 | 0x04, chain(0x10 | 0x20 | 0x01 | 0x04, false)); break;
    case alg2_decaying: tone(0x02, four_carriers(true)); break;
    case mixed_algorithms:
        // Algorithms 2-7 in turn: neighbouring voices never share a kernel.
        for (uint8_t alg = 2; alg < 8; ++alg) {
            tone(alg, chain(0, false));
        }
        break;
    }
    return out;
}

void setup(kind k, int voices, uint32_t rate)
{
    Hw_Initialize(rate, 0, quiet_callback);
    control(24, 0x7C);
    control(25, 0x7C);
    control(26, 0x7C);
    const auto records = tones(k);
    for (size_t i = 0; i < records.size(); ++i) {
        memory_block(0x10000 + 0x40 * static_cast<uint32_t>(i), records[i]);
    }
    voice_run(114, {0x40, 0x7C, 0x40}); // group 0: volume 31, centre
    for (int v = 0; v < voices; ++v) {
        const uint8_t lfo_mix = k == alg4_lfo ? 0x70 : 0x00;
        const uint8_t vibrato = k == alg4_lfo ? 0x47 : 0x00;
        voice_run(11, {static_cast<uint8_t>(0x40 | v), 0x7C, 0x40, lfo_mix, vibrato, 0x08, 0x00,
                       0x00, 0x00, 0x00, 0x00, 0x00, 0x7C});
        const uint32_t address = 0x10000 + 0x40 * static_cast<uint32_t>(v % records.size());
        const uint32_t fnum = 300 + 13 * static_cast<uint32_t>(v);
        voice_run(0, {static_cast<uint8_t>(v), static_cast<uint8_t>((address >> 15) & 3),
                      static_cast<uint8_t>((address >> 8) & 0x7F), static_cast<uint8_t>((address >> 1) & 0x7F),
                      0x00, 0x00, 0x7C, static_cast<uint8_t>((4 << 3) | (fnum >> 7)),
                      static_cast<uint8_t>(fnum & 0x7F), static_cast<uint8_t>(v), 0x40});
    }
}

void fm_voices(benchmark::State& state)
{
    const kind k = static_cast<kind>(state.range(0));
    const int voices = static_cast<int>(state.range(1));
    const uint32_t rate = static_cast<uint32_t>(state.range(2));
    setup(k, voices, rate);
    std::vector<int16_t> left(call_samples), right(call_samples);
    Hw_Generate(left.data(), right.data(), call_samples); // past the key-on
    for (auto _ : state) {
        Hw_Generate(left.data(), right.data(), call_samples);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    const double samples = static_cast<double>(state.iterations()) * call_samples;
    state.counters["voice_s_per_cpu_s"] =
        benchmark::Counter(samples * voices / rate, benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(samples / rate, benchmark::Counter::kIsRate);
    if (voices > 0) {
        state.counters["s_per_op_sample"] = benchmark::Counter(
            samples * voices * op_counts[k], benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    Hw_Terminate();
}

void fm_args(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"kind", "voices", "rate"});
    for (int k = 0; k < kind_count; ++k) {
        for (int v : {0, 1, 8, 32}) {
            b->Args({k, v, 48000});
        }
    }
    b->Args({alg4_filtered, 32, 44100});
}

} // namespace

BENCHMARK(fm_voices)->Apply(fm_args);

// FM engine speed through Hw_Generate at 48000 Hz in 1024-sample calls: 0, 1, 8
// and 32 voices of four kinds (algorithm 0; algorithm 2 with feedback on
// operators 1 and 3; algorithm 4 through the voice filter; algorithm 4 with
// vibrato and tremolo on every operator), every operator sounding. Reported as
// voice-seconds per CPU second and CPU time per operator-sample.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "chipsim/core/chipsim.h"

namespace {

void quiet_callback() {}

constexpr uint32_t rate = 48000;
constexpr uint32_t call_samples = 1024;

void control(uint8_t reg, uint8_t value)
{
    Hw_WriteReg(1, reg);
    Hw_WriteReg(2, value);
}

// A burst run of voice registers from first on; the last byte ends the run.
void voice_run(uint8_t first, std::vector<uint8_t> values)
{
    Hw_WriteReg(3, static_cast<uint8_t>(0x80 | first));
    values.back() |= 0x80;
    for (uint8_t v : values) {
        Hw_WriteReg(3, v);
    }
}

void memory_block(uint32_t address, const std::vector<uint8_t>& bytes)
{
    Hw_WriteReg(3, address & 0x7F);
    Hw_WriteReg(3, (address >> 7) & 0x7F);
    Hw_WriteReg(3, (address >> 14) & 7);
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    Hw_WriteReg(3, static_cast<uint8_t>(n & 0x7F));
    Hw_WriteReg(3, static_cast<uint8_t>(n >> 7));
    for (uint8_t b : bytes) {
        Hw_WriteReg(3, b);
    }
}

// A sounding operator: instant attack, held at full level, the given total
// level, multiple, feedback and LFO byte (byte 4 of the block).
std::vector<uint8_t> op_block(int tl, int mul, int fb, uint8_t lfo = 0)
{
    return {0x00, 0x80, 0xF0, static_cast<uint8_t>(tl << 2), lfo, 0x08,
            static_cast<uint8_t>(fb), 0x00, 0x00, static_cast<uint8_t>(mul << 4)};
}

enum kind { alg0, alg2_feedback, alg4_filtered, alg4_lfo };
constexpr int op_counts[4] = {2, 4, 4, 4};

std::vector<uint8_t> tone(kind k)
{
    std::vector<uint8_t> t = {0x80, 0x00};
    auto add = [&t](const std::vector<uint8_t>& b) { t.insert(t.end(), b.begin(), b.end()); };
    switch (k) {
    case alg0:
        t[1] = 0x00;
        add(op_block(20, 1, 3));
        add(op_block(0, 1, 0));
        break;
    case alg2_feedback:
        t[1] = 0x02;
        add(op_block(8, 1, 5));
        add(op_block(8, 2, 0));
        add(op_block(8, 3, 3));
        add(op_block(8, 4, 0));
        break;
    case alg4_filtered:
        t[1] = 0x08 | 0x04;
        for (int i = 0; i < 4; ++i) {
            add(op_block(i == 3 ? 0 : 24, i + 1, i == 0 ? 4 : 0));
        }
        break;
    case alg4_lfo:
        t[1] = 0x40 | 0x04;
        for (int i = 0; i < 4; ++i) {
            add(op_block(i == 3 ? 0 : 24, i + 1, i == 0 ? 4 : 0, 0x10 | 0x20 | 0x01 | 0x04));
        }
        break;
    }
    // Filter block: open cutoff with a slow triangle on it, moderate resonance.
    add({0x10, 0x64, 0x1C, 0x00, 0x1C, 0x00, 0x1C, 0x00, 0x1C, 0x00, 0x1C, 0x00, 0, 0, 0, 0});
    return t;
}

void setup(kind k, int voices)
{
    Hw_Initialize(rate, 0, quiet_callback);
    control(24, 0x7C);
    control(25, 0x7C);
    control(26, 0x7C);
    const uint32_t address = 0x10000;
    memory_block(address, tone(k));
    voice_run(114, {0x40, 0x7C, 0x40}); // group 0: volume 31, centre
    for (int v = 0; v < voices; ++v) {
        const uint8_t lfo_mix = k == alg4_lfo ? 0x70 : 0x00;
        const uint8_t vibrato = k == alg4_lfo ? 0x47 : 0x00;
        voice_run(11, {static_cast<uint8_t>(0x40 | v), 0x7C, 0x40, lfo_mix, vibrato, 0x08, 0x00,
                       0x00, 0x00, 0x00, 0x00, 0x00, 0x7C});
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
    setup(k, voices);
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
    b->ArgNames({"kind", "voices"});
    for (int k = 0; k < 4; ++k) {
        for (int v : {0, 1, 8, 32}) {
            b->Args({k, v});
        }
    }
}

} // namespace

BENCHMARK(fm_voices)->Apply(fm_args);

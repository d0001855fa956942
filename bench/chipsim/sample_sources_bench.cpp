// Speed of the FIFO streams, the stream player and the tone generator through
// Hw_Generate at 48000 and 44100 Hz in 480-sample calls, the FIFOs fed between
// calls as a host would: four mono ADPCM streams (two of them through the voice
// filter), the two stereo ADPCM streams the chip can carry (channels 0 and 2),
// both player channels interpolating a 44100 Hz buffer, and the tone generator.
// Reported as seconds of audio per CPU second ("x_realtime").
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "chipsim/core/chipsim.h"

namespace {

void quiet_callback() {}

constexpr uint32_t call_samples = 480;

void control(uint8_t reg, uint8_t value)
{
    Hw_WriteReg(1, reg);
    Hw_WriteReg(2, value);
}

void voice(uint8_t reg, uint8_t value)
{
    Hw_WriteReg(3, static_cast<uint8_t>(reg | 0x80));
    Hw_WriteReg(3, static_cast<uint8_t>(value | 0x80));
}

void start_chip(uint32_t rate)
{
    Hw_Initialize(rate, 0, quiet_callback);
    control(24, 0x7C);
    control(25, 0x7C);
    voice(114, 0x40);
    voice(115, 0x7C);
}

// ADPCM stream k at 48000 stream samples per second, optionally filtered.
void start_stream(uint8_t k, bool stereo, bool filtered)
{
    voice(11, static_cast<uint8_t>(0x40 | k));
    voice(12, 0x7C);
    voice(93, k);
    voice(94, stereo ? 0x40 : 0x00);
    voice(95, 0x40);
    voice(96, 0x7C);
    voice(97, 5 << 3);
    voice(98, 0);
    voice(99, k);
    if (filtered) {
        voice(101, 0x48);
        voice(102, 0x30);
        voice(103, 0x00);
        voice(108, 0x28);
        voice(109, 0x00);
        voice(110, 20);
    }
    control(static_cast<uint8_t>(168 + k), 0x7C);
    voice(100, 0x40);
}

// Bytes a stream takes per call: one per frame in stereo, one per two in mono.
uint32_t bytes_per_call(uint32_t rate, bool stereo)
{
    const uint32_t frames = (call_samples * 48000 + rate - 1) / rate;
    return stereo ? frames : (frames + 1) / 2;
}

void report(benchmark::State& state, uint32_t rate)
{
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * call_samples / rate,
                                                      benchmark::Counter::kIsRate);
}

// Renders call after call while the benchmark runs; the chip is then terminated.
void render_calls(benchmark::State& state, uint32_t rate)
{
    std::vector<int16_t> left(call_samples), right(call_samples);
    for (auto _ : state) {
        Hw_Generate(left.data(), right.data(), call_samples);
        benchmark::DoNotOptimize(left.data());
    }
    report(state, rate);
    Hw_Terminate();
}

void run_streams(benchmark::State& state, const std::vector<uint8_t>& channels, bool stereo)
{
    const uint32_t rate = static_cast<uint32_t>(state.range(0));
    start_chip(rate);
    for (uint8_t k : channels)
        start_stream(k, stereo, k % 2 == 1 || (stereo && k == 2));
    std::vector<int16_t> left(call_samples), right(call_samples);
    const uint32_t feed = bytes_per_call(rate, stereo);
    uint8_t data = 0;
    for (auto _ : state) {
        for (uint8_t k : channels)
            for (uint32_t i = 0; i < feed; ++i)
                Hw_WriteReg(static_cast<uint8_t>(6 + k), data += 37);
        Hw_Generate(left.data(), right.data(), call_samples);
        benchmark::DoNotOptimize(left.data());
    }
    report(state, rate);
    Hw_Terminate();
}

void four_mono_adpcm_streams(benchmark::State& state) { run_streams(state, {0, 1, 2, 3}, false); }
void two_stereo_adpcm_streams(benchmark::State& state) { run_streams(state, {0, 2}, true); }

void both_player_channels(benchmark::State& state)
{
    const uint32_t rate = static_cast<uint32_t>(state.range(0));
    start_chip(rate);
    std::vector<int16_t> buffer(4410);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<int16_t>((i * 7919) % 40000 - 20000);
    const stream_buffer_info info{buffer.data(), buffer.data(), static_cast<uint32_t>(buffer.size())};
    for (uint8_t ch = 0; ch < 2; ++ch) {
        voice(114, static_cast<uint8_t>(0x40 | (9 + 2 * ch)));
        voice(115, 0x7C);
        control(static_cast<uint8_t>(90 + ch), 1);   // 44100 Hz
        control(94, static_cast<uint8_t>(2 * ch));
        control(96, 0x7C);
        control(97, 0x40);   // and both sends
        control(98, 0x40);
        Hw_SetInfo(0, ch, &info);
        control(static_cast<uint8_t>(92 + ch), 0x80);
    }
    render_calls(state, rate);
}

void tone_generator(benchmark::State& state)
{
    const uint32_t rate = static_cast<uint32_t>(state.range(0));
    start_chip(rate);
    control(77, 0x7C);
    control(78, 4 << 3);
    control(79, 0x47);
    control(80, 0x60);
    control(81, 6 << 3);
    control(82, 0x30);
    control(84, 0x7C);
    control(85, 0x40);
    render_calls(state, rate);
}

// The chip with nothing sounding, for the share of the fixed per-block work.
void idle_chip(benchmark::State& state)
{
    const uint32_t rate = static_cast<uint32_t>(state.range(0));
    start_chip(rate);
    render_calls(state, rate);
}

} // namespace

BENCHMARK(idle_chip)->Arg(48000)->Arg(44100)->Unit(benchmark::kMicrosecond);
BENCHMARK(four_mono_adpcm_streams)->Arg(48000)->Arg(44100)->Unit(benchmark::kMicrosecond);
BENCHMARK(two_stereo_adpcm_streams)->Arg(48000)->Arg(44100)->Unit(benchmark::kMicrosecond);
BENCHMARK(both_player_channels)->Arg(48000)->Arg(44100)->Unit(benchmark::kMicrosecond);
BENCHMARK(tone_generator)->Arg(48000)->Arg(44100)->Unit(benchmark::kMicrosecond);

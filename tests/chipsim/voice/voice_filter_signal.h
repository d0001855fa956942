// Signals and measurements for the voice filter tests: sines through a filter held
// at one cutoff, levels in dB, windowed levels over time.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "chipsim/voice/voice_filter.h"

namespace voice_filter_signal {

// A parameter block whose cutoff stays at level: every envelope level equal and
// attack rate 0, so the envelope sits in attack at the start level.
inline voice_filter_params steady(int32_t level, uint8_t resonance) {
    voice_filter_params p;
    p.resonance = resonance;
    for (int32_t& l : p.cutoff_level) {
        l = level;
    }
    return p;
}

inline int32_t sine(double amplitude, double freq, uint32_t rate, uint32_t i) {
    return static_cast<int32_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * freq * i / rate)));
}

inline double db(double ratio) { return 20.0 * std::log10(ratio); }

// Runs n samples of a sine through f and returns the outputs.
inline std::vector<int32_t> filter_sine(voice_filter& f, double amplitude, double freq,
                                        uint32_t rate, uint32_t n, uint32_t start = 0) {
    std::vector<int32_t> out(n);
    for (uint32_t i = 0; i < n; ++i) {
        out[i] = voice_filter_process(&f, sine(amplitude, freq, rate, start + i));
    }
    return out;
}

inline double rms(const int32_t* x, size_t n) {
    double acc = 0;
    for (size_t i = 0; i < n; ++i) {
        acc += double(x[i]) * x[i];
    }
    return std::sqrt(acc / double(n));
}

// Steady-state gain in dB of a filter keyed on at a fixed cutoff, for a sine.
inline double gain_db(uint32_t rate, int32_t level, uint8_t resonance, double freq) {
    voice_filter f(rate);
    voice_filter_set_params(&f, steady(level, resonance));
    voice_filter_key(&f, filter_key_on);
    const double amplitude = 1 << 18;
    const uint32_t settle = rate / 10;
    const uint32_t measure = rate / 5;
    const auto out = filter_sine(f, amplitude, freq, rate, settle + measure);
    return db(rms(out.data() + settle, measure) / (amplitude / std::sqrt(2.0)));
}

// The cutoff frequency of a coefficient: the filter tunes to F = 2 sin(pi fc / fs).
inline double cutoff_hz(uint32_t rate, int32_t coef) {
    return rate / std::numbers::pi * std::asin(coef / 16384.0);
}

// Level in dB of consecutive windows of a signal (relative to full 24-bit scale).
inline std::vector<double> window_levels(const std::vector<int32_t>& x, size_t window) {
    std::vector<double> levels;
    for (size_t i = 0; i + window <= x.size(); i += window) {
        levels.push_back(db(rms(x.data() + i, window) / 8388608.0 + 1e-12));
    }
    return levels;
}

} // namespace voice_filter_signal

// Test tones and level measurements for the effect unit's signal path.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

namespace tone {

// amplitude x sin(2 pi f n / rate), rounded, for n = first .. first + count - 1.
inline std::vector<int32_t> sine(double f, double rate, double amplitude, uint64_t first, uint32_t count)
{
    std::vector<int32_t> out(count);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = static_cast<int32_t>(
            std::lround(amplitude * std::sin(2.0 * std::numbers::pi * f * static_cast<double>(first + i) / rate)));
    return out;
}

inline double db(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-12)); }

// Amplitude of the component at f (Hann-weighted single-frequency transform).
inline double amplitude_at(const std::vector<int32_t>& x, double f, double rate)
{
    std::complex<double> acc = 0.0;
    double weight = 0.0;
    const double n = static_cast<double>(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (static_cast<double>(i) + 0.5) / n);
        acc += w * static_cast<double>(x[i]) *
               std::polar(1.0, -2.0 * std::numbers::pi * f * static_cast<double>(i) / rate);
        weight += w;
    }
    return 2.0 * std::abs(acc) / weight;
}

// In-place radix-2 transform; the size must be a power of two.
inline void fft(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// The strongest component away from f, in dB relative to the component at f:
// a Blackman-Harris-windowed spectrum (side lobes below -92 dB), bins within
// guard_hz of f left out. x.size() must be a power of two.
inline double worst_spur_db(const std::vector<int32_t>& x, double f, double rate, double guard_hz = 300.0)
{
    const size_t n = x.size();
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) {
        const double p = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
        const double w = 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
        a[i] = w * static_cast<double>(x[i]);
    }
    fft(a);
    const double bin_hz = rate / static_cast<double>(n);
    double main = 0.0, spur = 0.0;
    for (size_t k = 1; k < n / 2; ++k) {
        const double mag = std::abs(a[k]);
        if (std::abs(static_cast<double>(k) * bin_hz - f) <= guard_hz)
            main = std::max(main, mag);
        else
            spur = std::max(spur, mag);
    }
    return db(spur / main);
}

} // namespace tone

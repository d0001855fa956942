// A small FM test bench: sound memory and mix table set up as at device start,
// the engine created for a rate, voice registers written as the chip reset and
// the host would, tone records assembled from readable operator settings, and
// renders captured from the buses.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "chipsim/core/mix_buses.h"
#include "chipsim/fm/fm_engine.h"
#include "chipsim/fm/fm_interface.h"
#include "chipsim/voice/mix_param_table.h"
#include "chipsim/voice/register_images.h"
#include "chipsim/voice/sound_memory.h"
#include "fm_tone_bytes.h"

namespace fmtest {

// Captured bus samples of a render.
struct capture {
    std::array<std::vector<int32_t>, mix_bus_count> bus;
    const std::vector<int32_t>& operator[](int i) const { return bus[i]; }
};

class fm_bench {
public:
    // The engine is a single global: one bench at a time.
    explicit fm_bench(uint32_t rate = 48000) : rate_(rate)
    {
        EXPECT_EQ(alive(), 0) << "two FM benches alive at once";
        ++alive();
        sound_memory_init();
        control_regs_init();
        table_ = std::make_unique<mix_param_table>(rate);
        EXPECT_EQ(create_fm_engine(rate, table_.get()), 0);
        for (auto& b : storage_) {
            b.assign(mix_bus_samples, 0);
        }
        for (int i = 0; i < mix_bus_count; ++i) {
            buses_[i] = storage_[i].data();
        }
        // The chip reset's rewrite of every FM register set.
        for (uint32_t s = 0; s < 64; ++s) {
            for (uint32_t r = 1; r <= 9; ++r) {
                write_fm_voice_reg(s, r, 0, 1);
            }
            write_fm_voice_reg(s, 10, 0x10, 1);
            write_fm_voice_reg(s, 10, 0, 1);
        }
        engine()->master_level = 0x8000;
    }
    ~fm_bench()
    {
        free_fm_engine();
        --alive();
    }
    fm_bench(const fm_bench&) = delete;
    fm_bench& operator=(const fm_bench&) = delete;

    uint32_t rate() const { return rate_; }
    fm_engine* engine() const { return fm_engine_instance(); }
    fm_voice& voice(int v) const { return engine()->voices[v]; }

    void reg(uint32_t set, uint32_t r, uint32_t value) { write_fm_voice_reg(set, r, value, 0); }

    // Writes a tone record at a RAM address and names it through registers 1-3.
    void load_tone(uint32_t set, const tone_spec& t, uint32_t address = 0)
    {
        if (address == 0) {
            address = 0x10000 + 0x40 * set;
        }
        store_tone(t, address);
        name_tone(set, address);
    }
    static void store_tone(const tone_spec& t, uint32_t address)
    {
        const auto bytes = encode_tone(t);
        for (size_t i = 0; i < bytes.size(); ++i) {
            sound_memory_write(address + static_cast<uint32_t>(i), bytes[i]);
        }
    }
    void name_tone(uint32_t set, uint32_t address)
    {
        reg(set, 1, (address >> 15) & 3);
        reg(set, 2, (address >> 8) & 0x7F);
        reg(set, 3, (address >> 1) & 0x7F);
    }
    void pitch(uint32_t set, uint32_t block, uint32_t fnum)
    {
        reg(set, 7, ((block & 7) << 3) | ((fnum >> 7) & 7));
        reg(set, 8, fnum & 0x7F);
    }
    void volume(uint32_t set, uint32_t level, uint32_t edge = 0) { reg(set, 6, (level << 2) | edge); }
    void key(uint32_t set, bool on, bool mute = false, bool reset = false)
    {
        reg(set, 10, (on ? 0x40 : 0) | (mute ? 0x20 : 0) | (reset ? 0x10 : 0));
    }
    // Mix voice register (12-23) and mix group register (115-121).
    void mix(uint32_t mv, uint32_t r, uint8_t v) { write_mix_voice_reg(mv, r, v); }
    void group(uint32_t g, uint32_t r, uint8_t v) { write_mix_group_reg(g, r, v); }
    // Full volume on mix voice mv and its group 0, so the mix chain is unity.
    void unity_mix(uint32_t mv = 0)
    {
        mix(mv, 12, 31 << 2);
        group(0, 115, 31 << 2);
    }

    // A voice set up to sound: tone, full volume, pitch, key on.
    void play(uint32_t set, const tone_spec& t, uint32_t block = 5, uint32_t fnum = 512,
              uint32_t address = 0)
    {
        load_tone(set, t, address);
        volume(set, 31);
        pitch(set, block, fnum);
        key(set, true);
    }

    // Renders n samples in blocks the size the render driver uses.
    capture render(uint32_t n)
    {
        capture c;
        const uint32_t block = (rate_ + 999) / 1000;
        while (n != 0) {
            const uint32_t b = n < block ? n : block;
            for (auto& s : storage_) {
                std::fill(s.begin(), s.begin() + b, 0);
            }
            EXPECT_EQ(render_fm_engine(b, buses_.data()), b);
            for (int i = 0; i < mix_bus_count; ++i) {
                c.bus[i].insert(c.bus[i].end(), storage_[i].begin(), storage_[i].begin() + b);
            }
            n -= b;
        }
        return c;
    }

private:
    static int& alive()
    {
        static int count = 0;
        return count;
    }
    uint32_t rate_;
    std::unique_ptr<mix_param_table> table_;
    std::array<std::vector<int32_t>, mix_bus_count> storage_;
    std::array<mix_bus, mix_bus_count> buses_{};
};

// ---------------------------------------------------------------- measurements

inline std::vector<double> slice(const std::vector<int32_t>& x, size_t from, size_t n)
{
    return std::vector<double>(x.begin() + static_cast<long>(from),
                               x.begin() + static_cast<long>(from + n));
}

// Frequency from rising zero crossings, interpolated between samples.
inline double zero_crossing_hz(const std::vector<double>& x, double rate)
{
    double first = -1, last = -1;
    int count = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double t = static_cast<double>(i - 1) + (-x[i - 1]) / (x[i] - x[i - 1]);
            if (first < 0) {
                first = t;
            }
            last = t;
            ++count;
        }
    }
    if (count < 2) {
        return 0;
    }
    return (count - 1) * rate / (last - first);
}

// Amplitude of the component at hz (the window holds whole periods of it).
inline double tone_amplitude(const std::vector<double>& x, double hz, double rate)
{
    std::complex<double> acc = 0;
    const double w = 2 * M_PI * hz / rate;
    for (size_t i = 0; i < x.size(); ++i) {
        acc += x[i] * std::polar(1.0, -w * static_cast<double>(i));
    }
    return 2 * std::abs(acc) / static_cast<double>(x.size());
}

inline double peak(const std::vector<double>& x)
{
    double p = 0;
    for (double v : x) {
        p = std::max(p, std::abs(v));
    }
    return p;
}

inline double rms(const std::vector<double>& x)
{
    double s = 0;
    for (double v : x) {
        s += v * v;
    }
    return x.empty() ? 0 : std::sqrt(s / static_cast<double>(x.size()));
}

inline double db(double ratio) { return 20 * std::log10(ratio); }

// Bessel function of the first kind by its power series (small arguments).
inline double bessel_j(int n, double x)
{
    double term = 1;
    for (int k = 1; k <= n; ++k) {
        term *= x / 2 / k;
    }
    double sum = 0;
    for (int m = 0; m < 60; ++m) {
        sum += term;
        term *= -(x * x / 4) / ((m + 1.0) * (m + 1.0 + n));
    }
    return sum;
}

// ---------------------------------------------------------------- envelopes

inline constexpr int square_wave = 6;

inline tone_spec square_tone(op_spec carrier)
{
    carrier.wave = square_wave;
    tone_spec t;
    t.algorithm = 1;
    t.ops[0] = carrier;
    t.ops[1] = silent_op();
    return t;
}

inline std::vector<double> magnitude(const std::vector<int32_t>& x)
{
    std::vector<double> m(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        m[i] = std::abs(static_cast<double>(x[i]));
    }
    return m;
}

// Attack time from silence to full scale in seconds, for the rate index of a
// 5-bit rate at block 5, F-number 512 without key scaling (index 2r + 2); up to
// index 23 at 22050 Hz, up to 49 at the other rates.
inline double attack_seconds(int index, uint32_t rate)
{
    if (rate == 22050) {
        static const double ms[] = {2373.55, 1977.94, 1695.39, 1483.45, 1186.78, 988.97,
                                    847.69, 741.73, 593.38, 494.49, 423.85, 370.87, 296.69,
                                    247.24, 211.92, 185.43, 148.35, 123.62, 105.96, 92.72};
        return ms[index - 4] / 1000;
    }
    return 12.288 / (5 + index % 4) / std::pow(2.0, index / 4 - 1);
}

// Time of a 96 dB fall for a decay, sustain or release rate index.
inline double fall_seconds(int index, uint32_t rate)
{
    const double d = 172.032 / ((4 + index % 4) * std::pow(2.0, index / 4 - 1));
    return rate == 22050 ? d * 0.9658 : d;
}

// Mean magnitude of the 8 samples from position a (negative samples read one or
// two units larger than positive ones, so single samples are not compared).
inline double level_at(const std::vector<double>& m, size_t a)
{
    double sum = 0;
    for (size_t i = a; i < a + 8; ++i) {
        sum += m[i];
    }
    return sum / 8;
}

// Slope in dB per second between two sample positions of a magnitude trace.
inline double slope_db_per_s(const std::vector<double>& m, size_t a, size_t b, uint32_t rate)
{
    return db(level_at(m, b) / level_at(m, a)) * rate / static_cast<double>(b - a);
}

} // namespace fmtest

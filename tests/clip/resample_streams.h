// Small sample sources for the resampler tests, and the conversion written out
// plainly from its definition to check the resampler's fast paths against.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tvk/clip/sample_stream.h"
#include "tvk/clip/sinc_resampler.h"

// Interleaved frames from memory, handed out in pieces of at most `piece`
// frames; after `failAfter` frames it answers -1. It delivers all its frames
// whatever its header is made to claim.
class MemoryStream : public CSampleStream {
public:
    MemoryStream(std::vector<int16_t> samples, int channels, int32_t rate, int32_t piece = 1 << 30,
                 int32_t failAfter = -1)
        : m_samples(std::move(samples)), m_piece(piece), m_failAfter(failAfter)
    {
        m_nChannels = uint16_t(channels);
        m_nBitsPerSample = 16;
        m_nBytesPerSample = 2;
        m_nBytesPerFrame = uint16_t(2 * channels);
        m_nSampleRate = rate;
        m_nFrames = int32_t(m_samples.size() / size_t(channels));
        m_nDataBytes = m_nFrames * m_nBytesPerFrame;
        m_total = m_nFrames;
    }
    int32_t Read(int16_t* out, int32_t frames) override
    {
        ++calls;
        if (m_failAfter >= 0 && m_pos >= m_failAfter)
            return -1;
        int32_t n = std::min({frames, m_piece, m_total - m_pos});
        for (int32_t i = 0; i < n * m_nChannels; ++i)
            out[i] = m_samples[size_t(m_pos) * m_nChannels + size_t(i)];
        m_pos += n;
        return n;
    }
    int calls = 0;

private:
    std::vector<int16_t> m_samples;
    int32_t m_piece;
    int32_t m_failAfter;
    int32_t m_total;
    int32_t m_pos = 0;
};

// Deterministic full-range noise with a few samples at the extremes.
inline std::vector<int16_t> Noise(size_t n, uint32_t seed)
{
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        v[i] = int16_t(seed >> 16);
    }
    return v;
}

inline std::vector<int16_t> Tone(size_t n, double hz, double rate, double amplitude)
{
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = int16_t(std::lround(amplitude * std::sin(2.0 * 3.14159265358979323846 * hz * double(i) / rate)));
    return v;
}

// The conversion as defined: output n lies at input time n × M / L; its value is
// the sum, in order and in double precision, of h(L × (j - N/2 + 1) - φ) times
// input sample p - N/2 + 1 + j (zero outside the input), rounded half away from
// zero and clipped to ±32767. h is taken from the configured resampler.
inline std::vector<int16_t> DefinedConversion(const CSincResampler& r, const std::vector<int16_t>& in, size_t count)
{
    const int64_t n = r.GetTaps();
    const int64_t up = r.GetUp(), down = r.GetDown();
    std::vector<int16_t> out;
    for (size_t k = 0; k < count; ++k) {
        const int64_t p = int64_t(k) * down / up;
        const int64_t phase = int64_t(k) * down % up;
        double sum = 0.0;
        for (int64_t j = 0; j < n; ++j) {
            const int64_t i = p - n / 2 + 1 + j;
            const double x = (i >= 0 && i < int64_t(in.size())) ? in[size_t(i)] : 0.0;
            sum += r.Coefficient(up * (j - n / 2 + 1) - phase) * x;
        }
        out.push_back(CSincResampler::RoundSample(sum));
    }
    return out;
}

inline std::vector<int16_t> ReadAll(CSampleStream& s, int channels, int32_t piece = 1 << 20)
{
    std::vector<int16_t> out;
    std::vector<int16_t> buf(size_t(piece) * size_t(channels));
    for (;;) {
        const int32_t n = s.Read(buf.data(), piece);
        if (n <= 0)
            break;
        out.insert(out.end(), buf.begin(), buf.begin() + ptrdiff_t(n) * channels);
    }
    return out;
}

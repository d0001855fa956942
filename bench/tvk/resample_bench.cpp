// Resampling speed in output samples per second (all channels), ours next to
// soxr (high quality, one thread) on the same work: mono and stereo clips of
// 1 s, 60 s and 10 min at three common rate pairs, and a pair whose reduced
// output rate is too large for the coefficient table (44100 -> 22051 Hz, whose
// phase moves by 2/L from one output to the next). Another such pair, whose
// phase jumps by 557/6300 of a sample per output (47999 -> 44100 Hz),
// runs on 60 s clips.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "tvk/clip/resample_clip.h"
#include "tvk/clip/sample_stream.h"
#include "tvk/clip/stream_converter.h"

#ifdef TVK_HAVE_SOXR
#include <soxr.h>
#endif

namespace {

// Music-like interleaved input: two tones and noise, made once per shape.
const std::vector<int16_t>& Signal(int channels, int64_t frames)
{
    static std::map<std::pair<int, int64_t>, std::vector<int16_t>> cache;
    auto& v = cache[{channels, frames}];
    if (v.empty()) {
        std::mt19937 rng(static_cast<unsigned>(frames));
        v.resize(size_t(frames) * size_t(channels));
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = int16_t(9000 * std::sin(double(i) * 0.031) + 5000 * std::sin(double(i) * 0.4) +
                           double(int(rng() % 2001) - 1000));
    }
    return v;
}

// Interleaved frames from memory, without copying them.
class BorrowedStream : public CSampleStream {
public:
    BorrowedStream(const std::vector<int16_t>& samples, int channels, int32_t rate) : m_samples(samples)
    {
        m_nChannels = uint16_t(channels);
        m_nBitsPerSample = 16;
        m_nBytesPerSample = 2;
        m_nBytesPerFrame = uint16_t(2 * channels);
        m_nSampleRate = rate;
        m_nFrames = int32_t(samples.size() / size_t(channels));
        m_nDataBytes = m_nFrames * m_nBytesPerFrame;
    }
    int32_t Read(int16_t* out, int32_t frames) override
    {
        const int32_t n = std::min(frames, m_nFrames - m_nPos);
        std::copy_n(m_samples.data() + size_t(m_nPos) * m_nChannels, size_t(n) * m_nChannels, out);
        m_nPos += n;
        return n;
    }

private:
    const std::vector<int16_t>& m_samples;
    int32_t m_nPos = 0;
};

// Arguments: channels, input rate, output rate, seconds.
void BM_Resample(benchmark::State& state)
{
    const int channels = int(state.range(0));
    const auto from = int32_t(state.range(1)), to = int32_t(state.range(2));
    const int64_t frames = state.range(3) * from;
    const auto& input = Signal(channels, frames);
    std::vector<int16_t> out;
    int64_t produced = 0;
    bool table = false;
    for (auto _ : state) {
        BorrowedStream source(input, channels, from);
        CStreamConverter converter(&source);
        if (converter.Configure(to, kResampleTaps, kResampleTableRateLimit, kResampleTableSizeLimit) != 0) {
            state.SkipWithError("configure failed");
            return;
        }
        table = converter.Resampler(0)->UsesTable();
        out.resize(size_t(converter.m_nFrames) * size_t(channels));
        const int32_t n = converter.Read(out.data(), converter.m_nFrames);
        benchmark::DoNotOptimize(out.data());
        produced += int64_t(n) * channels;
    }
    state.counters["out_samples_per_s"] = benchmark::Counter(double(produced), benchmark::Counter::kIsRate);
    state.SetLabel(table ? "table" : "no table");
}

// The whole clip conversion as the audio model runs it (the converter reading
// the clip in place, block by block into the result), for the overhead around
// the filter.
void BM_ResampleClip(benchmark::State& state)
{
    const int channels = int(state.range(0));
    const auto from = uint32_t(state.range(1)), to = uint32_t(state.range(2));
    const auto frames = uint32_t(state.range(3) * from);
    const auto& input = Signal(channels, frames);
    WaveClip source{};
    source.channels = uint8_t(channels);
    source.bitsPerSample = 16;
    source.sampleRate = from;
    AllocClip(&source, frames);
    for (uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            ClipSamples16(&source, c)[i] = input[size_t(i) * size_t(channels) + size_t(c)];
    int64_t produced = 0;
    for (auto _ : state) {
        WaveClip dest{};
        dest.channels = uint8_t(channels);
        dest.bitsPerSample = 16;
        dest.sampleRate = to;
        if (ResampleClip(&source, &dest) <= 0) {
            state.SkipWithError("ResampleClip failed");
            break;
        }
        produced += int64_t(ClipFrameCount(&dest)) * channels;
        FreeClip(&dest);
    }
    FreeClip(&source);
    state.counters["out_samples_per_s"] = benchmark::Counter(double(produced), benchmark::Counter::kIsRate);
}

#ifdef TVK_HAVE_SOXR
constexpr size_t kSoxrBlockFrames = 16384;

void BM_Soxr(benchmark::State& state)
{
    const int channels = int(state.range(0));
    const auto from = double(state.range(1)), to = double(state.range(2));
    const int64_t frames = state.range(3) * state.range(1);
    const auto& input = Signal(channels, frames);
    std::vector<int16_t> out(size_t(std::ceil(double(frames) * to / from) + 4096) * size_t(channels));
    int64_t produced = 0;
    for (auto _ : state) {
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        soxr_t soxr = soxr_create(from, to, unsigned(channels), &error, &io, &quality, &runtime);
        if (error) {
            state.SkipWithError("soxr_create failed");
            return;
        }
        // Fed in blocks, as soxr's users feed it: one call over a whole long
        // clip makes soxr far slower than its normal use.
        const size_t capacity = out.size() / size_t(channels);
        size_t done = 0;
        for (size_t at = 0; at < size_t(frames); at += kSoxrBlockFrames) {
            const size_t n = std::min(kSoxrBlockFrames, size_t(frames) - at);
            size_t used = 0, got = 0;
            soxr_process(soxr, input.data() + at * size_t(channels), n, &used, out.data() + done * size_t(channels),
                         capacity - done, &got);
            done += got;
        }
        for (size_t got = 1; got > 0 && done < capacity; done += got)
            soxr_process(soxr, nullptr, 0, nullptr, out.data() + done * size_t(channels), capacity - done, &got);
        soxr_delete(soxr);
        benchmark::DoNotOptimize(out.data());
        produced += int64_t(done) * channels;
    }
    state.counters["out_samples_per_s"] = benchmark::Counter(double(produced), benchmark::Counter::kIsRate);
}
#endif

void Shapes(benchmark::internal::Benchmark* b)
{
    const int64_t pairs[][2] = {{48000, 44100}, {44100, 22050}, {44100, 8000}, {44100, 22051}};
    for (int64_t channels : {1, 2})
        for (const auto& pair : pairs)
            for (int64_t seconds : {1, 60, 600})
                b->Args({channels, pair[0], pair[1], seconds});
    b->ArgNames({"ch", "from", "to", "s"})->Unit(benchmark::kMillisecond)->MinTime(0.2);
}

void MoreShapes(benchmark::internal::Benchmark* b)
{
    for (int64_t channels : {1, 2})
        b->Args({channels, 47999, 44100, 60});
    b->ArgNames({"ch", "from", "to", "s"})->Unit(benchmark::kMillisecond)->MinTime(0.2);
}

BENCHMARK(BM_Resample)->Apply(Shapes)->Apply(MoreShapes);
#ifdef TVK_HAVE_SOXR
BENCHMARK(BM_Soxr)->Apply(Shapes)->Apply(MoreShapes);
#endif
BENCHMARK(BM_ResampleClip)
    ->Args({1, 48000, 44100, 60})
    ->Args({2, 44100, 22050, 60})
    ->Args({1, 48000, 44100, 600})
    ->Args({2, 44100, 22050, 600})
    ->ArgNames({"ch", "from", "to", "s"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

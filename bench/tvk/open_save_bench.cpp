// What the editor does without a window between the file dialog closing and
// the waveform showing, for a 10-minute 48 kHz stereo WAV file, and the save
// of that clip for VR-4 (mixed down to mono, which VR-4 takes at 48 kHz): the
// application's own open and save commands, files on disk, and the plot's
// first render of the whole clip with its level summaries. The paint itself is
// timed by the window benchmark under a display. The open is also timed beside
// the least any open must do: read the file into fresh memory, then load that
// image into the audio model.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/side_by_side.h"
#include "bench/tvk/ten_minute_wav.h"
#include "tvk/app/tvk_app.h"
#include "tvk/clip/wave_data.h"
#include "tvk/waveview/plot_draw_list.h"
#include "tvk/waveview/wave_plot.h"

namespace {

using benchclip::kFrames;
constexpr int kTargetVr4 = 3;

// A temporary file that goes with the benchmark.
struct TempFile {
    explicit TempFile(const char* suffix)
        : path(std::string(P_tmpdir) + "/tvk_open_save_" + std::to_string(getpid()) + suffix)
    {
    }
    ~TempFile() { std::remove(path.c_str()); }
    std::string path;
};

const TempFile& TenMinuteWav()
{
    static const TempFile file = [] {
        TempFile f(".wav");
        benchclip::WriteTenMinuteWav(f.path);
        return f;
    }();
    return file;
}

CTVKApp* g_pBenchApp = nullptr;

intptr_t BenchDataSource(int32_t code, intptr_t a, intptr_t b, intptr_t c)
{
    return g_pBenchApp->OnDataCallback(code, a, b, c);
}

class BenchTextMeasure : public CPlotTextMeasure {
public:
    PlotTextMetrics Metrics() const override { return {15, 7, 0}; }
    PlotSize Extent(const std::string& text) const override { return {int32_t(text.size()) * 7, 15}; }
};

void BM_OpenTenMinuteStereoWav(benchmark::State& state)
{
    const std::string& path = TenMinuteWav().path;
    CTVKApp app;
    for (auto _ : state) {
        const int rc = app.OpenAudioFile(path.c_str());
        if (rc != 0)
            state.SkipWithError("open failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrames) * 4);
}
BENCHMARK(BM_OpenTenMinuteStereoWav)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The file read the plain way: its size, then one read into `into`, or into
// a fresh buffer that nothing has touched yet. Empty when any step fails.
struct FileImage {
    void* bytes = nullptr;
    size_t size = 0;
    bool owned = false;
    FileImage(const FileImage&) = delete;
    FileImage& operator=(const FileImage&) = delete;
    explicit FileImage(const std::string& path, void* into = nullptr)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_size > 0) {
            owned = into == nullptr;
            bytes = owned ? std::malloc(size_t(info.st_size)) : into;
            size_t done = 0;
            for (ssize_t n; bytes && done < size_t(info.st_size) &&
                            (n = ::read(fd, static_cast<char*>(bytes) + done, size_t(info.st_size) - done)) > 0;)
                done += size_t(n);
            size = done == size_t(info.st_size) ? done : 0;
        }
        ::close(fd);
    }
    ~FileImage()
    {
        if (owned)
            std::free(bytes);
    }
};

// The open beside a read of the file and a load of that image. The read goes
// into fresh memory, as any read of a file not seen before must (range 0), or
// into a buffer that was filled before, which leaves out what the system
// takes to hand out fresh memory (range 1).
void BM_OpenBesideReadAndLoad(benchmark::State& state)
{
    const std::string& path = TenMinuteWav().path;
    const bool touched = state.range(0) != 0;
    std::vector<uint8_t> buffer(touched ? size_t(GetFileLength(path.c_str())) : 0, 1);
    CTVKApp app;
    CWaveData model;
    bool ok = true;
    benchside::SideBySide(
        state, "open", [&] { ok = app.OpenAudioFile(path.c_str()) == 0 && ok; }, "read_and_load",
        [&] {
            const FileImage image(path, touched ? buffer.data() : nullptr);
            ok = image.size > 0 && model.Load(0, image.bytes, uint32_t(image.size)) == 0 && ok;
        });
    if (!ok)
        state.SkipWithError("open, read or load failed");
}
BENCHMARK(BM_OpenBesideReadAndLoad)->Arg(0)->Arg(1)->ArgNames({"touched"})->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The first render after an open: view reset to the whole clip, level
// summaries built, the wave of both channels at a 786-pixel-wide window.
void BM_FirstRenderOfTenMinutes(benchmark::State& state)
{
    CTVKApp app;
    g_pBenchApp = &app;
    if (app.OpenAudioFile(TenMinuteWav().path.c_str()) != 0) {
        state.SkipWithError("open failed");
        return;
    }
    const BenchTextMeasure labels;
    for (auto _ : state) {
        CWavePlot plot;
        plot.SetDataSource(BenchDataSource);
        plot.SetLayout(labels.Metrics(), PlotRect{0, 0, 786, 380});
        PlotDrawList list;
        if (plot.Render(list, labels, 1) != 1)
            state.SkipWithError("render failed");
        benchmark::DoNotOptimize(list);
    }
    g_pBenchApp = nullptr;
}
BENCHMARK(BM_FirstRenderOfTenMinutes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SaveTenMinutesForVr4(benchmark::State& state)
{
    CTVKApp app;
    if (app.OpenAudioFile(TenMinuteWav().path.c_str()) != 0 || app.ConvertToMono() != 0) {
        state.SkipWithError("open failed");
        return;
    }
    const TempFile out(".kvx");
    int64_t bytes = 0;
    for (auto _ : state) {
        const int rc = app.SaveKvelFile(kTargetVr4, out.path.c_str());
        if (rc < 0)
            state.SkipWithError("save failed");
        bytes = rc;
    }
    state.counters["file_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_SaveTenMinutesForVr4)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

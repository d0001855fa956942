// Renders of the waveform control over a 10-minute 48 kHz stereo clip at
// 1920 x 1080: the full view, 2 samples per pixel near the end, sample mode at
// the end, and thumb-track scrolling at 10 samples per pixel (each event a
// render and a paint). Renders are measured for the whole control (draw list
// and pixels) and for the draw list alone, the full view also without the level
// summary, for comparison; then the paint's composition and the summary build.
// Needs an X display (run under xvfb-run).
#include <benchmark/benchmark.h>

#include <memory>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>

#include "tests/waveview/fake_clip_source.h"
#include "tvk/waveview/ui/wave_view_ctrl.h"

namespace {

constexpr int64_t kRate = 48000;
constexpr int64_t kFrames = kRate * 600;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

FakeClip& Clip()
{
    static FakeClip clip = [] {
        FakeClip c;
        c.left.resize(size_t(kFrames));
        c.right.resize(size_t(kFrames));
        uint32_t noise = 1;
        for (int64_t i = 0; i < kFrames; ++i) {
            noise = noise * 1664525u + 1013904223u;
            // Noise whose level swells and falls every few seconds.
            const int level = int(1000 + (i / 24000) % 32 * 1000);
            c.left[size_t(i)] = int16_t(int(int16_t(noise >> 16)) * level / 32768);
            c.right[size_t(i)] = int16_t(-c.left[size_t(i)] / 2);
        }
        c.rate = kRate;
        return c;
    }();
    return clip;
}

// One control in a 1920 x 1080 window, opened on the clip.
struct Display {
    wxFrame* frame = nullptr;
    CWaveViewCtrl* ctrl = nullptr;

    Display()
    {
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        wxApp::SetInstance(new wxApp);
        if (!wxEntryStart(argc, argv))
            return;
        wxTheApp->CallOnInit();
        frame = new wxFrame(nullptr, wxID_ANY, "TVK", wxPoint(0, 0), wxSize(kWidth, kHeight));
        ctrl = new CWaveViewCtrl(frame, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(ctrl, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        for (int i = 0; i < 50; ++i)
            wxTheApp->Yield(true);
        CurrentFakeClip() = &Clip();
        ctrl->SetDataSource(&FakeDataSource);
        ctrl->Refresh();
    }
};

Display& Shown()
{
    static Display display;
    return display;
}

int64_t ChannelWidth()
{
    PlotRect r;
    const CWavePlot& plot = Shown().ctrl->GetPlot();
    plot.GetChannelRect(r, plot.GetClientRect(), kChannelUpper);
    return RectWidth(r);
}

// What the view ranges of the cases are.
std::pair<int, int> ViewOf(int which)
{
    const int64_t w = ChannelWidth();
    switch (which) {
    case 0:
        return {0, int(kFrames - 1)};
    case 1:
        return {int(kFrames - 1 - 2 * w - 5000), int(kFrames - 1 - 5000)};
    default:
        return {int(kFrames - w / 2), int(kFrames - 1)};
    }
}

void SetCounters(benchmark::State& state)
{
    const CWavePlot& plot = Shown().ctrl->GetPlot();
    state.counters["summary_per_clip_byte"] = double(plot.SummaryMemoryBytes()) / double(kFrames * 4);
    state.counters["width"] = double(ChannelWidth());
}

// The whole control: render into the back buffer.
void BM_ControlRender(benchmark::State& state)
{
    Display& d = Shown();
    if (!d.ctrl) {
        state.SkipWithError("no display");
        return;
    }
    const auto [start, end] = ViewOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(d.ctrl->ShowRange(start, end));
    SetCounters(state);
}
BENCHMARK(BM_ControlRender)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"full0_2spp1_samples2"})->Unit(benchmark::kMillisecond);

// The draw list alone, labels measured with the control's font.
class ListMeasure : public CPlotTextMeasure {
public:
    PlotTextMetrics Metrics() const override { return {15, 7, 0}; }
    PlotSize Extent(const std::string& text) const override { return {int32_t(text.size()) * 7, 15}; }
};

void BM_DrawList(benchmark::State& state)
{
    Display& d = Shown();
    if (!d.ctrl) {
        state.SkipWithError("no display");
        return;
    }
    CWavePlot& plot = d.ctrl->GetPlot();
    const auto [start, end] = ViewOf(int(state.range(0)));
    plot.UseLevelSummaries(state.range(1) != 0);
    plot.SetViewRange(start, end, 0, 0);
    PlotDrawList list;
    const ListMeasure font;
    for (auto _ : state)
        benchmark::DoNotOptimize(plot.Render(list, font, 0));
    plot.UseLevelSummaries(true);
    SetCounters(state);
}
BENCHMARK(BM_DrawList)
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->ArgNames({"full0_2spp1_samples2", "summary"})
    ->Unit(benchmark::kMillisecond);

// 200 thumb-track events at 10 samples per pixel, each one a render.
void BM_ThumbTrack200(benchmark::State& state)
{
    Display& d = Shown();
    if (!d.ctrl) {
        state.SkipWithError("no display");
        return;
    }
    const int64_t w = ChannelWidth();
    d.ctrl->ShowRange(0, int(10 * w - 1));
    wxScrollBar* bar = d.ctrl->GetScrollBar();
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, bar->GetId(), int(int64_t(i) * (kFrames - 10 * w) / 200),
                                wxHORIZONTAL);
            event.SetEventObject(bar);
            bar->HandleWindowEvent(event);
        }
    }
    // Seconds per scroll event.
    state.counters["s_per_event"] = benchmark::Counter(double(state.iterations()) * 200,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    SetCounters(state);
}
BENCHMARK(BM_ThumbTrack200)->Unit(benchmark::kMillisecond);

// What a paint does on every selection change: the back buffer with the
// selection inverted and the cursor drawn over it.
void BM_ComposeFrame(benchmark::State& state)
{
    Display& d = Shown();
    if (!d.ctrl) {
        state.SkipWithError("no display");
        return;
    }
    d.ctrl->ShowRange(0, int(kFrames - 1));
    d.ctrl->SetSelection(int(kFrames / 4), int(kFrames / 2));
    d.ctrl->SetCursorPos(int(kFrames / 3));
    for (auto _ : state)
        benchmark::DoNotOptimize(d.ctrl->ComposeFrame());
    d.ctrl->SetSelection(-1, -1);
    d.ctrl->SetCursorPos(-1);
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMillisecond);

// Building both channels' summaries, as after opening or editing the clip.
void BM_SummaryBuild(benchmark::State& state)
{
    CLevelSummary summary;
    for (auto _ : state) {
        summary.Build(Clip().left.data(), kFrames);
        summary.Build(Clip().right.data(), kFrames);
    }
}
BENCHMARK(BM_SummaryBuild)->Unit(benchmark::kMillisecond);

}  // namespace

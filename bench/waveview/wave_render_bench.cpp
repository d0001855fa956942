// Renders of the waveform control over a 10-minute 48 kHz stereo clip at
// 1920 x 1080: the full view, 2 samples per pixel near the end, sample mode at
// the end, and thumb-track scrolling at 10 samples per pixel (each event a
// render and a paint). Renders are measured for the whole control (draw list
// and pixels) and for the draw list alone, the full view also without the level
// summary, for comparison; then the paint's composition and the summary build.
// Where the control's drawing changed, the way it drew before runs beside the
// way it draws now in the same run: lines found pixel by pixel, no fetching
// ahead, lists executed op by op through a graphics context, and the frame
// composed into a fresh bitmap.
// Needs an X display (run under xvfb-run).
#include <benchmark/benchmark.h>

#include <memory>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>

#include "side_by_side.h"
#include "tests/waveview/fake_clip_source.h"
#include "tvk/waveview/ui/plot_canvas.h"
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

// The plot draws as it did before its lines were stepped and its summary
// fetched the columns ahead (true), or as it draws now.
void DrawAsBefore(CWavePlot& plot, bool before)
{
    plot.UsePerPixelLines(before);
    plot.UseSummaryPrefetch(!before);
}

// The full view's draw list with stepped lines, beside the same list with
// every line found pixel by pixel, and beside the list as it was drawn before
// (lines pixel by pixel, no fetching ahead).
void BM_DrawListBesidePerPixelLines(benchmark::State& state)
{
    Display& d = Shown();
    if (!d.ctrl) {
        state.SkipWithError("no display");
        return;
    }
    CWavePlot& plot = d.ctrl->GetPlot();
    const auto [start, end] = ViewOf(0);
    plot.SetViewRange(start, end, 0, 0);
    PlotDrawList list;
    const ListMeasure font;
    auto render = [&] { benchmark::DoNotOptimize(plot.Render(list, font, 0)); };
    benchside::SideBySide(state, {{"stepped", [&] { render(); }},
                                  {"per_pixel",
                                   [&] {
                                       plot.UsePerPixelLines(true);
                                       render();
                                       plot.UsePerPixelLines(false);
                                   }},
                                  {"before", [&] {
                                       DrawAsBefore(plot, true);
                                       render();
                                       DrawAsBefore(plot, false);
                                   }}});
    SetCounters(state);
}
BENCHMARK(BM_DrawListBesidePerPixelLines)->Unit(benchmark::kMillisecond);

// The frame composed over `back` as the control composed it before it kept
// one: a fresh bitmap, a memory DC, the back buffer drawn in and the overlay
// executed op by op through a graphics context.
wxBitmap ComposeAfresh(CWaveViewCtrl& ctrl, const wxBitmap& back)
{
    const wxRect client = ctrl.GetClientRect();
    PlotDrawList overlay;
    if (!back.IsOk() ||
        !ctrl.GetPlot().Paint(overlay, {client.x, client.y, client.x + client.width, client.y + client.height}))
        return {};
    wxBitmap frame(back.GetSize(), 24);
    wxMemoryDC dc(frame);
    dc.DrawBitmap(back, 0, 0);
    ExecuteDrawList(dc, overlay, ctrl.GetLabelFont(), false);
    dc.SelectObject(wxNullBitmap);
    return frame;
}

// The control's render into `back` as it was done before: the plot drawing
// as before and the list executed op by op through a graphics context.
void RenderAsBefore(CWaveViewCtrl& ctrl, wxBitmap& back)
{
    CWavePlot& plot = ctrl.GetPlot();
    DrawAsBefore(plot, true);
    wxMemoryDC dc(back);
    CDcTextMeasure font(dc, ctrl.GetLabelFont());
    PlotDrawList list;
    benchmark::DoNotOptimize(plot.Render(list, font, 0));
    ExecuteDrawList(dc, list, ctrl.GetLabelFont(), false);
    dc.SelectObject(wxNullBitmap);
    DrawAsBefore(plot, false);
}

// Selection and cursor over the full view, as a paint after selecting shows.
void MarkFullView(CWaveViewCtrl& ctrl)
{
    ctrl.ShowRange(0, int(kFrames - 1));
    ctrl.SetSelection(int(kFrames / 4), int(kFrames / 2));
    ctrl.SetCursorPos(int(kFrames / 3));
}

void Unmark(CWaveViewCtrl& ctrl)
{
    ctrl.SetSelection(-1, -1);
    ctrl.SetCursorPos(-1);
}

// 200 thumb-track events at 10 samples per pixel, each one a render and the
// paint of the frame; beside them the same events with the plot drawing as
// before (how the control executes the list and composes the frame is its own
// in both).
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
    auto track = [&](bool before) {
        DrawAsBefore(d.ctrl->GetPlot(), before);
        for (int i = 0; i < 200; ++i) {
            wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, bar->GetId(), int(int64_t(i) * (kFrames - 10 * w) / 200),
                                wxHORIZONTAL);
            event.SetEventObject(bar);
            bar->HandleWindowEvent(event);
        }
    };
    benchside::SideBySide(
        state, "now", [&] { track(false); }, "before", [&] { track(true); });
    DrawAsBefore(d.ctrl->GetPlot(), false);
    // Seconds per scroll event, both ways.
    state.counters["s_per_event"] = state.counters["now_ms"] / 200e3;
    state.counters["before_s_per_event"] = state.counters["before_ms"] / 200e3;
    SetCounters(state);
}
BENCHMARK(BM_ThumbTrack200)->Unit(benchmark::kMillisecond);

// What a paint does on every selection change: the back buffer with the
// selection inverted and the cursor drawn over it, into the control's kept
// frame, beside the same frame composed afresh.
void BM_ComposeFrame(benchmark::State& state)
{
    Display& d = Shown();
    if (!d.ctrl) {
        state.SkipWithError("no display");
        return;
    }
    MarkFullView(*d.ctrl);
    benchside::SideBySide(
        state, "kept", [&] { benchmark::DoNotOptimize(d.ctrl->ComposeFrame()); }, "afresh",
        [&] { benchmark::DoNotOptimize(ComposeAfresh(*d.ctrl, d.ctrl->GetBackBuffer())); });
    Unmark(*d.ctrl);
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMillisecond);

// A full-view repaint: render into the back buffer and compose the frame the
// paint shows; beside it the same as the control did it before (the plot
// drawing as before, the list executed op by op through a graphics context,
// the frame composed afresh).
void BM_FullViewRepaint(benchmark::State& state)
{
    Display& d = Shown();
    if (!d.ctrl) {
        state.SkipWithError("no display");
        return;
    }
    MarkFullView(*d.ctrl);
    wxBitmap back(d.ctrl->GetBackBuffer().GetSize(), 24);
    benchside::SideBySide(
        state, "repaint",
        [&] {
            benchmark::DoNotOptimize(d.ctrl->ShowRange(0, int(kFrames - 1)));
            benchmark::DoNotOptimize(d.ctrl->ComposeFrame());
        },
        "before",
        [&] {
            RenderAsBefore(*d.ctrl, back);
            benchmark::DoNotOptimize(ComposeAfresh(*d.ctrl, back));
        });
    Unmark(*d.ctrl);
    SetCounters(state);
}
BENCHMARK(BM_FullViewRepaint)->Unit(benchmark::kMillisecond);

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

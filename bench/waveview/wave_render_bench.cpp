// Renders of the waveform control over a 10-minute 48 kHz stereo clip at
// 1920 x 1080: the full view, 2 samples per pixel near the end, sample mode at
// the end, and thumb-track scrolling at 10 samples per pixel (each event a
// render and a paint). Renders are measured for the whole control (draw list
// and pixels) and for the draw list alone; then the full view's parts beside
// the plain ways they are held to in the tests, in turns within one run: the
// columns through the level summary beside a plain scan, the stepped lines
// beside the per-pixel reference lines, and the frame composed into the kept
// bitmap beside a fresh bitmap drawn through a graphics context. Last, the
// paint's composition, a full-view repaint and the summary build.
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
#include "tests/waveview/reference_lines.h"
#include "tests/waveview/ui/context_reference.h"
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

// Whether the control is shown; the benchmark is skipped when it is not.
bool Ready(const Display& d, benchmark::State& state)
{
    if (!d.ctrl)
        state.SkipWithError("no display");
    return d.ctrl != nullptr;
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
    if (!Ready(d, state))
        return;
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
    if (!Ready(d, state))
        return;
    CWavePlot& plot = d.ctrl->GetPlot();
    const auto [start, end] = ViewOf(int(state.range(0)));
    plot.SetViewRange(start, end, 0, 0);
    PlotDrawList list;
    const ListMeasure font;
    for (auto _ : state)
        benchmark::DoNotOptimize(plot.Render(list, font, 0));
    SetCounters(state);
}
BENCHMARK(BM_DrawList)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"full0_2spp1_samples2"})->Unit(benchmark::kMillisecond);

// One channel of the full view as the plot shows it.
struct FullViewChannel {
    PlotRect rect;
    const std::vector<int16_t>* samples;
};

std::vector<FullViewChannel> FullViewChannels()
{
    CWavePlot& plot = Shown().ctrl->GetPlot();
    plot.SetViewRange(0, double(kFrames - 1), 0, 0);
    std::vector<FullViewChannel> out;
    for (int kind : {kChannelUpper, kChannelLower}) {
        PlotRect r;
        plot.GetChannelRect(r, plot.GetClientRect(), kind);
        out.push_back({r, kind == kChannelUpper ? &Clip().left : &Clip().right});
    }
    return out;
}

// The full view's columns of both channels through their level summaries,
// beside the same columns read sample by sample.
void BM_WaveColumnsBesidePlainScan(benchmark::State& state)
{
    Display& d = Shown();
    if (!Ready(d, state))
        return;
    const CWavePlot& plot = d.ctrl->GetPlot();
    const std::vector<FullViewChannel> channels = FullViewChannels();
    CLevelSummary summaries[2];
    for (size_t i = 0; i < 2; ++i)
        summaries[i].Build(channels[i].samples->data(), kFrames);
    std::vector<PlotPoint> points;
    auto columns = [&](bool summarised) {
        for (size_t i = 0; i < 2; ++i)
            benchmark::DoNotOptimize(plot.BuildWavePolyline(points, channels[i].samples->data(), kFrames * 2,
                                                            channels[i].rect, summarised ? &summaries[i] : nullptr));
    };
    benchside::SideBySide(
        state, "summary", [&] { columns(true); }, "plain_scan", [&] { columns(false); });
    SetCounters(state);
}
BENCHMARK(BM_WaveColumnsBesidePlainScan)->Unit(benchmark::kMillisecond);

// The full view's wave strokes of both channels drawn with the list's stepped
// lines, beside the same strokes found pixel by pixel by the reference lines
// the tests hold them to.
void BM_WaveLinesBesidePerPixelLines(benchmark::State& state)
{
    Display& d = Shown();
    if (!Ready(d, state))
        return;
    const CWavePlot& plot = d.ctrl->GetPlot();
    const std::vector<FullViewChannel> channels = FullViewChannels();
    std::vector<PlotPoint> polylines[2];
    CLevelSummary summary;
    for (size_t i = 0; i < 2; ++i) {
        summary.Build(channels[i].samples->data(), kFrames);
        plot.BuildWavePolyline(polylines[i], channels[i].samples->data(), kFrames * 2, channels[i].rect, &summary);
    }
    const PlotColor color = plot.GetWaveColor();
    PlotDrawList list;
    auto strokes = [&](auto line) {
        list.Clear();
        for (size_t i = 0; i < 2; ++i) {
            list.SetClip(channels[i].rect);
            CWavePlotPainter::ForEachStroke(polylines[i], true, line);
            list.RemoveClip();
        }
        benchmark::DoNotOptimize(list.Ops().data());
    };
    benchside::SideBySide(
        state, "stepped_lines", [&] { strokes([&](PlotPoint a, PlotPoint b) { list.Line(a, b, color); }); },
        "per_pixel_lines", [&] { strokes([&](PlotPoint a, PlotPoint b) { reference::Line(list, a, b, color); }); });
    SetCounters(state);
}
BENCHMARK(BM_WaveLinesBesidePerPixelLines)->Unit(benchmark::kMillisecond);

// The frame composed over `back` into a fresh bitmap through a memory DC, the
// back buffer drawn in and the overlay executed op by op through a graphics
// context.
wxBitmap ComposeInFreshBitmap(CWaveViewCtrl& ctrl, const wxBitmap& back)
{
    const wxRect client = ctrl.GetClientRect();
    PlotDrawList overlay;
    if (!back.IsOk() ||
        !ctrl.GetPlot().Paint(overlay, {client.x, client.y, client.x + client.width, client.y + client.height}))
        return {};
    wxBitmap frame(back.GetSize(), 24);
    wxMemoryDC dc(frame);
    dc.DrawBitmap(back, 0, 0);
    ExecuteThroughContext(dc, overlay, ctrl.GetLabelFont());
    dc.SelectObject(wxNullBitmap);
    return frame;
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
// paint of the frame.
void BM_ThumbTrack200(benchmark::State& state)
{
    Display& d = Shown();
    if (!Ready(d, state))
        return;
    const int64_t w = ChannelWidth();
    d.ctrl->ShowRange(0, int(10 * w - 1));
    wxScrollBar* bar = d.ctrl->GetScrollBar();
    for (auto _ : state)
        for (int i = 0; i < 200; ++i) {
            wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, bar->GetId(), int(int64_t(i) * (kFrames - 10 * w) / 200),
                                wxHORIZONTAL);
            event.SetEventObject(bar);
            bar->HandleWindowEvent(event);
        }
    state.counters["s_per_event"] =
        benchmark::Counter(double(state.iterations()) * 200, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    SetCounters(state);
}
BENCHMARK(BM_ThumbTrack200)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a paint does on every selection change: the back buffer with the
// selection inverted and the cursor drawn over it, into the control's kept
// frame.
void BM_ComposeFrame(benchmark::State& state)
{
    Display& d = Shown();
    if (!Ready(d, state))
        return;
    MarkFullView(*d.ctrl);
    for (auto _ : state)
        benchmark::DoNotOptimize(d.ctrl->ComposeFrame());
    Unmark(*d.ctrl);
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMillisecond);

// The same composition into the kept frame beside the frame composed in a
// fresh bitmap through a graphics context; its time is both together, the
// counters give each.
void BM_ComposeFrameBesideFreshBitmap(benchmark::State& state)
{
    Display& d = Shown();
    if (!Ready(d, state))
        return;
    MarkFullView(*d.ctrl);
    benchside::SideBySide(
        state, "kept_frame", [&] { benchmark::DoNotOptimize(d.ctrl->ComposeFrame()); }, "fresh_bitmap",
        [&] { benchmark::DoNotOptimize(ComposeInFreshBitmap(*d.ctrl, d.ctrl->GetBackBuffer())); });
    Unmark(*d.ctrl);
}
BENCHMARK(BM_ComposeFrameBesideFreshBitmap)->Unit(benchmark::kMillisecond);

// A full-view repaint with a selection and the cursor shown: the render into
// the back buffer and the composition of the frame the paint shows.
void BM_FullViewRepaint(benchmark::State& state)
{
    Display& d = Shown();
    if (!Ready(d, state))
        return;
    MarkFullView(*d.ctrl);
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.ctrl->ShowRange(0, int(kFrames - 1)));
        benchmark::DoNotOptimize(d.ctrl->ComposeFrame());
    }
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

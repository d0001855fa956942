// A waveform control filling a real top-level window over a fake clip, in the
// program's colours, with synthesised mouse input.
#pragma once

#include <cmath>
#include <memory>

#include <wx/frame.h>
#include <wx/sizer.h>

#include "tvk/waveview/ui/wave_view_ctrl.h"
#include "waveview/fake_clip_source.h"
#include "wx_test_support.h"

// Puts one waveform control in a shown top-level window and feeds it from a clip that each test
// fills with samples. SetUp publishes the clip through CurrentFakeClip and waits for the window to
// be laid out; Open then stores the samples, attaches the data source and repaints. After that a
// test can inject mouse events and read back selection, view range or pixels. Positions go through
// the control's own plot mapping, so tests can name samples instead of fixed pixels.
inline constexpr PlotColor kBackColor = PlotRgb(41, 65, 105);
inline constexpr PlotColor kPlotColor = PlotRgb(25, 45, 65);
inline constexpr PlotColor kWaveColor = PlotRgb(148, 170, 214);
inline constexpr PlotColor kGridColor = PlotRgb(120, 120, 120);
inline constexpr PlotColor kLabelColor = PlotRgb(200, 200, 200);
inline constexpr PlotColor kCursorColor = PlotRgb(255, 255, 255);

// A tone of `hz` at `rate` with amplitude `level`, `frames` long.
inline std::vector<int16_t> Tone(size_t frames, double hz, double rate, double level)
{
    std::vector<int16_t> s(frames);
    // A level of at most 32767 keeps the rounded value inside int16_t. At 2 Hz and rate 48000,
    // sample 6000 is a quarter period and gets the full level.
    for (size_t i = 0; i < frames; ++i)
        s[i] = int16_t(std::lround(level * std::sin(2 * M_PI * hz * double(i) / rate)));
    return s;
}

inline PlotColor ColorAt(const wxImage& image, int x, int y)
{
    return PlotRgb(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

class WaveViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CurrentFakeClip() = &clip;
        frame = new wxFrame(nullptr, wxID_ANY, "TVK", wxPoint(0, 0), wxSize(1000, 600));
        ctrl = new CWaveViewCtrl(frame, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(ctrl, 1, wxEXPAND);
        frame->SetSizer(sizer);
        ctrl->SetBackColor(kBackColor);
        ctrl->SetPlotColor(kPlotColor);
        ctrl->SetWaveColor(kWaveColor);
        ctrl->SetGridColor(kGridColor);
        ctrl->SetLabelColor(kLabelColor);
        ctrl->SetCursorColor(kCursorColor);
        frame->Show();
        frame->Raise();
        // Showing and sizing finish only as events run, and pixel positions mean nothing before
        // that. A failed assertion here makes the framework skip the test body.
        ASSERT_TRUE(PumpUntil([&] { return ctrl->GetClientSize().y > 300 && frame->IsShownOnScreen(); }));
        PumpEvents(50);
    }
    void TearDown() override
    {
        frame->Destroy();
        // Destroy only schedules the deletion of a top-level window; pumping lets it happen,
        // control included, while the clip is still published.
        PumpEvents(20);
        CurrentFakeClip() = nullptr;
    }

    // Opens the clip as the application does: data source, then Refresh.
    void Open(std::vector<int16_t> left, std::vector<int16_t> right = {}, intptr_t rate = 48000)
    {
        clip.left = std::move(left);
        clip.right = std::move(right);
        clip.rate = rate;
        ctrl->SetDataSource(&FakeDataSource);
        // On failure this leaves Open only, not the calling test, and the repaint and the clearing
        // below are skipped.
        ASSERT_EQ(ctrl->Refresh(), 1);
        RepaintNow();
        clip.selections.clear();
    }
    void RepaintNow()
    {
        // Qualified because the control's own Refresh() resets view and selection; this one only
        // invalidates the window.
        ctrl->wxWindow::Refresh(false);
        ctrl->Update();
        PumpEvents(20);
    }
    PlotRect Channel(int kind) const
    {
        PlotRect r;
        ctrl->GetPlot().GetChannelRect(r, ctrl->GetPlot().GetClientRect(), kind);
        return r;
    }
    int X(double sample, int kind = kChannelMono) const
    {
        PlotPoint p;
        ctrl->GetPlot().DataToPixel(p, sample, 0, Channel(kind));
        return p.x;
    }
    double SampleAt(int x) const
    {
        double s;
        ctrl->GetPlot().PixelToSample(s, x, Channel(kChannelMono));
        return s;
    }
    void Mouse(wxEventType type, wxPoint p, bool leftDown)
    {
        wxMouseEvent event(type);
        event.SetPosition(p);
        event.SetLeftDown(leftDown);
        event.SetEventObject(ctrl);
        // Handlers run before this returns, and the real pointer does not move.
        ctrl->HandleWindowEvent(event);
    }
    void Down(wxPoint p) { Mouse(wxEVT_LEFT_DOWN, p, true); }
    void Drag(wxPoint p) { Mouse(wxEVT_MOTION, p, true); }
    void Hover(wxPoint p) { Mouse(wxEVT_MOTION, p, false); }
    void Up(wxPoint p) { Mouse(wxEVT_LEFT_UP, p, false); }
    std::pair<int, int> Selection() const
    {
        int a;
        int b;
        ctrl->GetSelection(a, b);
        return {a, b};
    }
    std::pair<int, int> View() const
    {
        int a;
        int b;
        ctrl->GetViewRange(a, b);
        return {a, b};
    }

    FakeClip clip;
    wxFrame* frame = nullptr;
    CWaveViewCtrl* ctrl = nullptr;
};

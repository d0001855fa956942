// The control in a real window driven by mouse and focus events: selection,
// edge dragging with the size cursor, autoscroll past the plot's borders,
// focus and capture loss, and a drag through the system's own input.
#include <wx/uiaction.h>

#include "waveview/ui/wave_view_fixture.h"

namespace {

using Sel = std::pair<int, int>;

class WaveViewMouseTest : public WaveViewTest {
protected:
    int MidY() const { return (Channel(kChannelMono).top + Channel(kChannelMono).bottom) / 2; }
    wxPoint AtSample(double sample) const { return {X(sample), MidY()}; }
    // An 8-second clip showing 2 to 4 s, a drag begun 200 pixels into the
    // plot and held just left of it.
    PlotRect HoldPastTheLeftBorder()
    {
        Open(Tone(48000 * 8, 3, 48000, 20000));
        EXPECT_EQ(ctrl->ShowRange(96000, 191999), 1);
        const PlotRect r = Channel(kChannelMono);
        Down({r.left + 200, MidY()});
        Drag({r.left + 200, MidY()});
        Drag({r.left - 20, MidY()});
        return r;
    }
    // The inverted band of the painted frame in one row, as [first, last] x.
    std::pair<int, int> InvertedBand()
    {
        const wxImage back = ctrl->GetBackBuffer().ConvertToImage();
        const wxImage shown = ctrl->ComposeFrame().ConvertToImage();
        const PlotRect r = Channel(kChannelMono);
        const int y = r.top + 3;
        int first = -1;
        int last = -1;
        for (int x = r.left; x < r.right; ++x)
            if (ColorAt(shown, x, y) != ColorAt(back, x, y)) {
                if (first < 0)
                    first = x;
                last = x;
            }
        return {first, last};
    }
};

TEST_F(WaveViewMouseTest, DragSelectsReportsAndCapturesTheMouse)
{
    Open(Tone(48000 * 4, 3, 48000, 20000));
    const PlotRect r = Channel(kChannelMono);
    Down({r.left + 100, MidY()});
    EXPECT_TRUE(ctrl->HasCapture());
    EXPECT_EQ(ctrl->GetPlot().GetMouseMode(), kMouseNewSelection);
    Drag({r.left + 100, MidY()});
    Drag({r.left + 300, MidY()});
    EXPECT_EQ(ctrl->GetShownCursor(), PlotCursor::SizeWE);
    Up({r.left + 300, MidY()});
    EXPECT_FALSE(ctrl->HasCapture());
    EXPECT_EQ(ctrl->GetShownCursor(), PlotCursor::Arrow);
    const auto [lo, hi] = Selection();
    EXPECT_NEAR(lo, SampleAt(r.left + 100), 300);
    EXPECT_NEAR(hi, SampleAt(r.left + 300), 300);
    ASSERT_FALSE(clip.selections.empty());
    EXPECT_EQ(clip.selections.back(), (std::pair<intptr_t, intptr_t>(lo, hi)));
    // The painted frame shows that range inverted.
    const auto [first, last] = InvertedBand();
    EXPECT_NEAR(first, r.left + 100, 1);
    EXPECT_NEAR(last, r.left + 299, 1);
}

TEST_F(WaveViewMouseTest, EdgeDragWithTheSizeCursor)
{
    Open(Tone(48000 * 4, 3, 48000, 20000));
    ctrl->SetSelection(48000, 96000);
    const int edge2 = X(96000);
    Hover({edge2 + 3, MidY()});
    EXPECT_EQ(ctrl->GetShownCursor(), PlotCursor::SizeWE);
    Hover({(X(48000) + edge2) / 2, MidY()});
    EXPECT_EQ(ctrl->GetShownCursor(), PlotCursor::Arrow);
    Down({edge2 + 3, MidY()});
    EXPECT_EQ(ctrl->GetPlot().GetMouseMode(), kMouseDragEdge2);
    Drag({edge2 + 150, MidY()});
    Up({edge2 + 150, MidY()});
    const auto [lo, hi] = Selection();
    EXPECT_NEAR(lo, 48000, 300);
    EXPECT_NEAR(hi, SampleAt(edge2 + 150), 300);
    EXPECT_GT(hi, 96000 + 10000);
}

// Held left of the plot, the view scrolls a tenth of its width every 50 ms
// until it starts at sample 0, and the dragged edge follows its left end.
TEST_F(WaveViewMouseTest, AutoscrollLeftUntilTheStart)
{
    const PlotRect r = HoldPastTheLeftBorder();
    EXPECT_TRUE(ctrl->IsAutoScrolling());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntil([&] { return View().first == 0; }, 5000));
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // About ten steps of a tenth each.
    EXPECT_GE(ms, 8 * 50.0 * 0.8);
    EXPECT_LE(View().second - View().first, 96000);
    // Edge 1 went with the view to sample 0; edge 2 stayed where the drag began.
    const auto [lo, hi] = Selection();
    EXPECT_EQ(lo, 0);
    EXPECT_NEAR(hi, 96000 + 200 * 96000.0 / RectWidth(r), 300);
    // Back inside the plot the scrolling stops.
    Drag({r.left + 50, MidY()});
    EXPECT_FALSE(ctrl->IsAutoScrolling());
    Up({r.left + 50, MidY()});
}

TEST_F(WaveViewMouseTest, AutoscrollRightUntilTheEnd)
{
    Open(Tone(48000 * 8, 3, 48000, 20000));
    ASSERT_EQ(ctrl->ShowRange(96000, 191999), 1);
    const PlotRect r = Channel(kChannelMono);
    Down({r.right - 200, MidY()});
    Drag({r.right - 200, MidY()});
    Drag({r.right + 20, MidY()});
    ASSERT_TRUE(PumpUntil([&] { return View().second == 48000 * 8 - 1; }, 8000));
    EXPECT_EQ(Selection().second, 48000 * 8 - 1);
    PumpEvents(120);
    EXPECT_EQ(View().second, 48000 * 8 - 1);
    Up({r.right + 20, MidY()});
    EXPECT_FALSE(ctrl->IsAutoScrolling());
}

TEST_F(WaveViewMouseTest, LosingFocusStopsAutoscrollAndReleasesTheMouse)
{
    const PlotRect r = HoldPastTheLeftBorder();
    ASSERT_TRUE(ctrl->IsAutoScrolling());
    wxFocusEvent lost(wxEVT_KILL_FOCUS, ctrl->GetId());
    lost.SetEventObject(ctrl);
    ctrl->HandleWindowEvent(lost);
    EXPECT_FALSE(ctrl->IsAutoScrolling());
    EXPECT_FALSE(ctrl->HasCapture());
    const auto view = View();
    PumpEvents(200);
    EXPECT_EQ(View(), view);
    // The drag itself ends with the next button event.
    EXPECT_EQ(ctrl->GetPlot().IsDragging(), 1);
    Up({r.left + 50, MidY()});
    EXPECT_EQ(ctrl->GetPlot().IsDragging(), 0);
}

TEST_F(WaveViewMouseTest, CaptureLossStopsAutoscroll)
{
    const PlotRect r = HoldPastTheLeftBorder();
    ASSERT_TRUE(ctrl->IsAutoScrolling());
    wxMouseCaptureLostEvent lost(ctrl->GetId());
    lost.SetEventObject(ctrl);
    ctrl->HandleWindowEvent(lost);
    EXPECT_FALSE(ctrl->IsAutoScrolling());
    const auto view = View();
    PumpEvents(200);
    EXPECT_EQ(View(), view);
    Up({r.left + 50, MidY()});
    EXPECT_FALSE(ctrl->HasCapture());
}

TEST_F(WaveViewMouseTest, WhilePlayingTheMouseSelectsNothing)
{
    Open(Tone(48000 * 4, 3, 48000, 20000));
    ctrl->SetSelection(1000, 2000);
    ctrl->SetPlaying(1);
    const PlotRect r = Channel(kChannelMono);
    Down({r.left + 100, MidY()});
    Drag({r.left + 300, MidY()});
    Up({r.left + 300, MidY()});
    EXPECT_EQ(Selection(), Sel(1000, 2000));
    ctrl->SetPlaying(0);
    EXPECT_EQ(ctrl->GetPlot().GetMouseMode(), kMouseIdle);
}

// The same drag through the display server's input, as a user makes it.
TEST_F(WaveViewMouseTest, DragThroughTheSystemInput)
{
    Open(Tone(48000 * 4, 3, 48000, 20000));
    const PlotRect r = Channel(kChannelMono);
    wxUIActionSimulator sim;
    const wxPoint from = ctrl->ClientToScreen(wxPoint(r.left + 150, MidY()));
    const wxPoint to = ctrl->ClientToScreen(wxPoint(r.left + 450, MidY()));
    sim.MouseMove(from);
    PumpEvents(50);
    sim.MouseDown();
    PumpEvents(50);
    // The selection begins where the pointer is at the first move.
    sim.MouseMove(from + wxPoint(1, 0));
    PumpEvents(30);
    for (int i = 1; i <= 6; ++i) {
        sim.MouseMove(from + wxPoint((to.x - from.x) * i / 6, 0));
        PumpEvents(30);
    }
    sim.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return Selection().first >= 0 && ctrl->GetPlot().GetMouseMode() == kMouseIdle; }));
    const auto [lo, hi] = Selection();
    EXPECT_NEAR(lo, SampleAt(r.left + 151), 600);
    EXPECT_NEAR(hi, SampleAt(r.left + 450), 600);
    EXPECT_FALSE(ctrl->HasCapture());
}

}  // namespace

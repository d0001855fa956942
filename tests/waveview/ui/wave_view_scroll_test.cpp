// Scroll bar, zoom, view operations and the play cursor of the control.
#include <algorithm>
#include <thread>

#include <wx/uiaction.h>

#include "waveview/ui/wave_view_fixture.h"

namespace {

// Checks that scroll bar, zoom, view range and painted pixels stay in step. Most scrolling tests
// send events to the control's real bar and compare the view before and after, since scrolling may
// shift the view but must keep its width; one drags the thumb with the system pointer instead. The
// rest zoom, set ranges, resize the window or move the play cursor from a second thread. Open has
// to come before any range or selection is set, because it refreshes the control and so resets
// both.
class WaveViewScrollTest : public WaveViewTest {
protected:
    void ScrollEvent(wxEventType type, int pos)
    {
        wxScrollBar* bar = ctrl->GetScrollBar();
        wxScrollEvent event(type, bar->GetId(), pos, wxHORIZONTAL);
        event.SetEventObject(bar);
        // Sent to the bar itself, so the control has to pick it up from there as it would a user's
        // scroll. Line and page tests pass position 0, which means those steps must start from the
        // current view and not from the event's position.
        bar->HandleWindowEvent(event);
    }
    // Both ends of the view are inclusive, so this is one less than the number of samples shown: 0
    // to 119999 gives 119999.
    int Width() const { return View().second - View().first; }
};

TEST_F(WaveViewScrollTest, ScrollBarHiddenWithoutAClipDisabledAtTheFullView)
{
    EXPECT_STREQ(ctrl->GetClassInfo()->GetClassName(), L"CWaveViewCtrl");
    EXPECT_TRUE(ctrl->IsKindOf(wxCLASSINFO(wxWindow)));
    ctrl->SetDataSource(&FakeDataSource);
    // A source is attached but the clip holds no samples yet, so Refresh reports 0 and the bar
    // stays hidden.
    EXPECT_EQ(ctrl->Refresh(), 0);
    EXPECT_FALSE(ctrl->GetScrollBar()->IsShown());
    Open(Tone(48000 * 4, 3, 48000, 20000));
    wxScrollBar* bar = ctrl->GetScrollBar();
    EXPECT_TRUE(bar->IsShown());
    // The full view leaves nowhere to scroll to, so the bar is visible but disabled until the
    // first zoom.
    EXPECT_FALSE(bar->IsEnabled());
    // Below the plot's frame, as wide as it.
    PlotRect frameRect;
    ctrl->GetPlot().GetPlotRect(frameRect);
    EXPECT_EQ(bar->GetPosition(), wxPoint(frameRect.left, frameRect.bottom + 1));
    EXPECT_EQ(bar->GetSize().x, RectWidth(frameRect));
    ASSERT_EQ(ctrl->Zoom(1), 1);
    EXPECT_TRUE(bar->IsEnabled());
    EXPECT_EQ(bar->GetThumbSize(), Width());
    EXPECT_EQ(bar->GetRange(), 48000 * 4);
    EXPECT_EQ(bar->GetThumbPosition(), View().first);
}

// The thumb carries positions beyond 16 bits.
TEST_F(WaveViewScrollTest, ThumbDragOnALongClip)
{
    Open(Tone(100000, 30, 48000, 20000));
    ctrl->Zoom(1);
    ctrl->Zoom(1);
    const int width = Width();
    for (int pos : {70000, 40000, 99999, 0}) {
        ScrollEvent(wxEVT_SCROLL_THUMBTRACK, pos);
        // The view must end at sample 99999 at the latest, so position 99999 is cut back to 99999
        // - width. The view may start up to 200 samples before the requested position but never
        // after it, while the thumb is expected exactly where it was dragged, up to the end of its
        // own travel.
        const int expected = std::min(pos, 99999 - width);
        EXPECT_NEAR(View().first, expected, 200) << pos;
        EXPECT_LE(View().first, expected) << pos;
        EXPECT_EQ(Width(), width) << pos;
        EXPECT_EQ(ctrl->GetScrollBar()->GetThumbPosition(), std::min(pos, 100000 - ctrl->GetScrollBar()->GetThumbSize()));
    }
    ScrollEvent(wxEVT_SCROLL_THUMBRELEASE, 65432);
    EXPECT_NEAR(View().first, 65432, 200);
    EXPECT_EQ(Width(), width);
    // What is painted follows: every pixel column of the plot shows the
    // stroke from the lowest to the highest sample of its column of the new
    // view (columns of spp samples counted from sample 0).
    const wxImage shown = ctrl->ComposeFrame().ConvertToImage();
    ASSERT_TRUE(shown.IsOk());
    const PlotRect r = Channel(kChannelMono);
    int64_t spp = 0;
    ASSERT_EQ(ctrl->GetPlot().SamplesPerPixel(spp, r), 1);
    ASSERT_GT(spp, 1);
    int columns = 0;
    int strokes = 0;
    // Rounds the view's start up to the first whole column: with 25 samples per pixel, a start of
    // 65401 gives 65425. The loop also stops before a column that would run past the clip's end,
    // so minmax_element stays within the samples.
    for (int64_t c = (View().first + spp - 1) / spp * spp; c + spp <= int64_t(clip.left.size()); c += spp) {
        PlotPoint top;
        PlotPoint bottom;
        const auto [lo, hi] = std::minmax_element(clip.left.begin() + c, clip.left.begin() + c + spp);
        ctrl->GetPlot().DataToPixel(top, double(c), *hi, r);
        ctrl->GetPlot().DataToPixel(bottom, double(c), *lo, r);
        if (top.x >= r.right)
            break;
        ++columns;
        // y grows downwards, so the highest sample gives the smaller y and the stroke runs from
        // top to bottom, both ends included.
        for (int y = top.y; y <= bottom.y; ++y) {
            ++strokes;
            ASSERT_EQ(ColorAt(shown, top.x, y), kWaveColor) << "sample " << c << " at " << top.x << "," << y;
        }
    }
    // These counts keep the loop from passing without checking anything: nearly every plot column
    // must have been visited, with strokes of more than two pixels on average.
    EXPECT_GT(columns, RectWidth(r) - 2);
    EXPECT_GT(strokes, 2 * columns);
}

// The real scroll bar's thumb dragged with the system pointer.
TEST_F(WaveViewScrollTest, ThumbDraggedWithThePointer)
{
    Open(Tone(100000, 30, 48000, 20000));
    ctrl->Zoom(1);
    ctrl->Zoom(1);
    ctrl->ShowRange(0, 24999);
    const int width = Width();
    wxScrollBar* bar = ctrl->GetScrollBar();
    const wxRect rect = bar->GetScreenRect();
    // The thumb's middle, and 40 % of the bar further right.
    const double thumbMiddle = (bar->GetThumbPosition() + bar->GetThumbSize() / 2.0) / bar->GetRange();
    // With about 25000 of 100000 samples shown from 0, the middle of the thumb lies near 0.125 of
    // the range, so the press lands an eighth of the way along the bar.
    const wxPoint from(rect.x + int(thumbMiddle * rect.width), rect.y + rect.height / 2);
    const int shift = int(rect.width * 0.4);
    wxUIActionSimulator sim;
    sim.MouseMove(from);
    PumpEvents(50);
    sim.MouseDown();
    PumpEvents(50);
    // The distance is covered in eight moves with events pumped after each, so the bar tracks a
    // drag and not a single jump.
    for (int i = 1; i <= 8; ++i) {
        sim.MouseMove(from + wxPoint(shift * i / 8, 0));
        PumpEvents(30);
    }
    sim.MouseUp();
    PumpEvents(100);
    // 40 % of 100000 samples: beyond what 16 bits hold.
    EXPECT_GT(View().first, 32767);
    EXPECT_NEAR(View().first, 40000, 3000);
    EXPECT_EQ(Width(), width);
    EXPECT_NEAR(bar->GetThumbPosition(), View().first, 200);
}

TEST_F(WaveViewScrollTest, LineAndPageStepsKeepTheWidth)
{
    Open(Tone(480000, 3, 48000, 20000));
    ctrl->Zoom(1);
    ctrl->Zoom(1);
    ctrl->ShowRange(0, 119999);
    const int width = Width();
    ScrollEvent(wxEVT_SCROLL_LINEDOWN, 0);
    // A line step is a tenth of the width, here about 12000 samples.
    EXPECT_NEAR(View().first, width / 10, 600);
    ScrollEvent(wxEVT_SCROLL_LINEUP, 0);
    EXPECT_EQ(View().first, 0);
    ScrollEvent(wxEVT_SCROLL_LINEUP, 0);
    EXPECT_EQ(View().first, 0);
    // The view's start has 360000 samples to travel, so six steps reach the end if a page is at
    // least 60000. Steps that hit the end must stop there without narrowing the view.
    for (int i = 0; i < 6; ++i) {
        ScrollEvent(wxEVT_SCROLL_PAGEDOWN, 0);
        EXPECT_EQ(Width(), width) << i;
    }
    EXPECT_EQ(View().second, 479999);
    const auto atEnd = View();
    ScrollEvent(wxEVT_SCROLL_LINEDOWN, 0);
    EXPECT_EQ(View(), atEnd);
    for (int i = 0; i < 6; ++i) {
        ScrollEvent(wxEVT_SCROLL_PAGEUP, 0);
        EXPECT_EQ(Width(), width) << i;
    }
    EXPECT_EQ(View().first, 0);
}

TEST_F(WaveViewScrollTest, ScrollingMovesTheViewNotTheSelection)
{
    Open(Tone(480000, 3, 48000, 20000));
    ctrl->ShowRange(0, 119999);
    ctrl->SetSelection(100000, 110000);
    const int before = X(100000);
    ScrollEvent(wxEVT_SCROLL_THUMBTRACK, 60000);
    EXPECT_EQ(Selection(), (std::pair<int, int>(100000, 110000)));
    // Moving the start by 60000 in a view of 120000 shifts the sample left by half the plot's
    // width, which is well over 300 pixels in this window.
    EXPECT_LT(X(100000), before - 300);
}

TEST_F(WaveViewScrollTest, ZoomShowRangeAndRefresh)
{
    Open(Tone(480000, 3, 48000, 20000));
    // Argument 0 asks about zooming out, which the full view refuses, and 1 about zooming in.
    EXPECT_EQ(ctrl->CanZoom(0), 0);
    EXPECT_EQ(ctrl->CanZoom(1), 1);
    ASSERT_EQ(ctrl->Zoom(1), 1);
    EXPECT_NEAR(Width(), 240000, 1000);
    EXPECT_EQ(ctrl->CanZoom(0), 1);
    ASSERT_EQ(ctrl->ShowRange(1000, 5000), 1);
    EXPECT_EQ(View(), (std::pair<int, int>(1000, 5000)));
    ctrl->SetSelection(2000, 3000);
    ctrl->SetCursorPos(2500);
    ASSERT_EQ(ctrl->Refresh(), 1);
    EXPECT_EQ(View(), (std::pair<int, int>(0, 479999)));
    EXPECT_EQ(Selection(), (std::pair<int, int>(-1, -1)));
    EXPECT_EQ(ctrl->GetPlot().GetCursorPos(), -1);
    // Zooming in as far as one sample per pixel, then no further.
    int steps = 0;
    // Each step halves the view, so 480000 samples fall to 1875 after eight; the limit of 30 only
    // ends the loop should CanZoom never turn false.
    while (ctrl->CanZoom(1) && steps < 30) {
        ASSERT_EQ(ctrl->Zoom(1), 1);
        ++steps;
    }
    EXPECT_EQ(ctrl->Zoom(1), 0);
    EXPECT_LE(Width(), 2 * ctrl->GetClientSize().x);
}

// The playback thread moves the cursor; the repaint happens on the UI thread.
TEST_F(WaveViewScrollTest, PlayCursorFromAnotherThread)
{
    Open(Tone(480000, 3, 48000, 20000));
    ctrl->SetPlaying(1);
    std::thread player([this] {
        for (int pos = 0; pos <= 240000; pos += 24000) {
            ctrl->PostCursorPos(pos);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // Joining comes before any assertion that can leave the test, since destroying a joinable
    // std::thread terminates the program. The UI thread handles no events while it waits, so the
    // cursor can reach the screen only through the pumping below.
    player.join();
    const PlotRect r = Channel(kChannelMono);
    const int x = X(240000);
    ASSERT_TRUE(PumpUntil([&] {
        // Reads the window as shown, not the composed frame, so an actual repaint is needed. The
        // capture covers the whole frame, hence the control's position is added.
        const wxImage screen = CaptureWindow(frame).ConvertToImage();
        const wxPoint at = ctrl->GetPosition();
        return screen.IsOk() && ColorAt(screen, x + at.x, r.top + 20 + at.y) == kCursorColor;
    }));
    EXPECT_EQ(ctrl->GetPlot().GetCursorPos(), 240000);
    ctrl->SetPlaying(0);
    ctrl->SetCursorPos(-1);
    RepaintNow();
    const wxImage screen = CaptureWindow(frame).ConvertToImage();
    EXPECT_NE(ColorAt(screen, x + ctrl->GetPosition().x, r.top + 20 + ctrl->GetPosition().y), kCursorColor);
}

TEST_F(WaveViewScrollTest, ResizingRelaysOutAndKeepsTheView)
{
    Open(Tone(480000, 3, 48000, 20000));
    ctrl->ShowRange(100000, 300000);
    frame->SetSize(1200, 500);
    // The buffer already matches the client size before the resize takes effect; the width above
    // 1100 rules out that old state, as the window began 1000 wide.
    ASSERT_TRUE(PumpUntil([&] { return ctrl->GetBackBuffer().GetWidth() == ctrl->GetClientSize().x &&
                                       ctrl->GetClientSize().x > 1100; }));
    EXPECT_EQ(View(), (std::pair<int, int>(100000, 300000)));
    EXPECT_EQ(ctrl->GetBackBuffer().GetSize(), ctrl->GetClientSize());
    PlotRect frameRect;
    ctrl->GetPlot().GetPlotRect(frameRect);
    EXPECT_EQ(ctrl->GetScrollBar()->GetPosition().y, frameRect.bottom + 1);
}

}  // namespace

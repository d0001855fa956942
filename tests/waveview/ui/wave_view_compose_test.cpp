// The frame a paint shows is composed into one bitmap kept for the control's
// size: composing allocates nothing once that bitmap exists, and a new size
// gets a new bitmap of that size. The render's draw list is kept too.
#include <wx/dcmemory.h>

#include "memory/alloc_hooks.h"
#include "tvk/waveview/ui/plot_canvas.h"
#include "waveview/ui/wave_view_fixture.h"

namespace {

class WaveViewComposeTest : public WaveViewTest {
protected:
    // The plot's selection and cursor, set without the data source hearing of
    // it (the fake records every selection it is told of).
    void Mark(double a, double b, int cursor)
    {
        ctrl->GetPlot().SetSelectionEdges(a, b, 3);
        ctrl->SetCursorPos(cursor);
    }
};

TEST_F(WaveViewComposeTest, ComposingAllocatesNothingOnceTheControlHasItsSize)
{
    Open(Tone(48000 * 4, 2, 48000, 20000), Tone(48000 * 4, 5, 48000, 20000));
    const wxImage back = ctrl->GetBackBuffer().ConvertToImage();
    Mark(48000, 96000, 150000);
    // The first composition for this size makes the frame.
    const wxObjectRefData* const kept = ctrl->ComposeFrame().GetRefData();
    ASSERT_NE(kept, nullptr);
    const struct {
        double a;
        double b;
        int cursor;
    } marks[] = {{48000, 96000, 150000}, {1000, 180000, 20000}, {120000, 60000, 190000}};
    for (const auto& m : marks) {
        SCOPED_TRACE(m.a);
        Mark(m.a, m.b, m.cursor);
        allochooks::StartCountingThisThread();
        const wxObjectRefData* composed = ctrl->ComposeFrame().GetRefData();
        const int64_t allocations = allochooks::StopCountingThisThread();
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(composed, kept);
    }
    // The frame is that of the last marks: selection inverted, cursor drawn.
    const wxImage shown = ctrl->ComposeFrame().ConvertToImage();
    const PlotRect r = Channel(kChannelLower);
    const int inside = X(90000, kChannelLower);
    const int outside = X(124000, kChannelLower);
    EXPECT_EQ(ColorAt(shown, inside, r.top + 7), ~ColorAt(back, inside, r.top + 7) & 0xFFFFFF);
    EXPECT_EQ(ColorAt(shown, outside, r.top + 7), ColorAt(back, outside, r.top + 7));
    EXPECT_EQ(ColorAt(shown, X(190000, kChannelLower), r.bottom - 3), kCursorColor);
}

// The control keeps its render's draw list: rendering a view again allocates
// what a render into a list that drew it before allocates, and less than a
// render into a new list.
TEST_F(WaveViewComposeTest, RenderingAgainKeepsTheDrawList)
{
    Open(Tone(48000 * 4, 2, 48000, 20000), Tone(48000 * 4, 5, 48000, 20000));
    wxBitmap bitmap(ctrl->GetBackBuffer().GetSize(), 24);
    // The render the control does, into `list`: allocations counted.
    auto renderInto = [&](PlotDrawList& list) {
        allochooks::StartCountingThisThread();
        {
            wxMemoryDC dc(bitmap);
            CDcTextMeasure font(dc, ctrl->GetLabelFont());
            EXPECT_EQ(ctrl->GetPlot().Render(list, font, 0), 1);
            ExecuteDrawList(dc, list, ctrl->GetLabelFont());
            dc.SelectObject(wxNullBitmap);
        }
        return allochooks::StopCountingThisThread();
    };
    PlotDrawList kept;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(ctrl->ShowRange(0, 48000 * 4 - 1), 1);
        allochooks::StartCountingThisThread();
        ASSERT_EQ(ctrl->ShowRange(0, 48000 * 4 - 1), 1);
        const int64_t control = allochooks::StopCountingThisThread();
        renderInto(kept);
        const int64_t intoKept = renderInto(kept);
        PlotDrawList fresh;
        const int64_t intoFresh = renderInto(fresh);
        EXPECT_EQ(control, intoKept);
        EXPECT_LT(intoKept, intoFresh);
    }
}

TEST_F(WaveViewComposeTest, ANewSizeGetsAFrameOfThatSize)
{
    Open(Tone(48000 * 4, 2, 48000, 20000));
    Mark(48000, 96000, 150000);
    const wxBitmap before = ctrl->ComposeFrame();
    EXPECT_EQ(before.GetSize(), ctrl->GetClientSize());
    frame->SetSize(1200, 500);
    ASSERT_TRUE(PumpUntil([&] { return ctrl->GetBackBuffer().GetSize() == ctrl->GetClientSize() &&
                                       ctrl->GetClientSize().x > 1100; }));
    const wxBitmap& after = ctrl->ComposeFrame();
    EXPECT_EQ(after.GetSize(), ctrl->GetClientSize());
    EXPECT_NE(after.GetRefData(), before.GetRefData());
    const wxImage shown = after.ConvertToImage();
    const PlotRect r = Channel(kChannelMono);
    EXPECT_EQ(ColorAt(shown, X(150000), r.bottom - 3), kCursorColor);
}

}  // namespace

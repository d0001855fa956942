// Selection edges, their snapping and reports, and the mouse state machine.
#include "waveview/plot_fixture.h"

namespace {

using Sel = std::pair<int32_t, int32_t>;
using Report = std::pair<intptr_t, intptr_t>;

// Both helpers go through the plot's own DataToPixel, so a position holds for the view and layout
// in force when it is asked for. Call them after ShowSilence, and again after a view change.
class PlotMouseTest : public PlotTest {
protected:
    // The x of a sample in the mono channel.
    int32_t X(double sample) const
    {
        PlotPoint p;
        // The value 0 settles just the y, which is dropped.
        plot.DataToPixel(p, sample, 0, Channel(kChannelMono));
        return p.x;
    }
    PlotPoint At(double sample) const { return {X(sample), Channel(kChannelMono).top + 10}; }
};

TEST_F(PlotTest, SetSelectionOfTheWholeClipIsReported)
{
    ShowSilence(1000);
    // With a start of 0, an end of -1 stands for the last sample, here 999.
    plot.SetSelection(0, -1);
    EXPECT_EQ(Selection(), Sel(0, 999));
    ASSERT_EQ(clip.selections.size(), 1u);
    EXPECT_EQ(clip.selections[0], Report(0, 999));
    // A negative start leaves no selection, and the clip hears of that too, as -1, -1.
    plot.SetSelection(-5, 7);
    EXPECT_EQ(Selection(), Sel(-1, -1));
    EXPECT_EQ(clip.selections.back(), Report(-1, -1));
    plot.SetSelection(900, 5000);
    EXPECT_EQ(Selection(), Sel(900, 999));
}

// Neither end of a selection lies beyond the clip.
TEST_F(PlotTest, SelectionEndsAreHeldToTheClip)
{
    ShowSilence(1000);
    // With both ends beyond the clip the selection shrinks to its last sample; it is not cleared.
    plot.SetSelection(1500, 2000);
    EXPECT_EQ(Selection(), Sel(999, 999));
    plot.SetSelectionEdges(100, 4000, 3);
    EXPECT_EQ(Selection(), Sel(100, 999));
    EXPECT_EQ(clip.selections.back(), Report(100, 999));
}

TEST_F(PlotTest, EdgesSnapOutwardToTheirColumns)
{
    ShowSilence(2856);  // 4 samples per pixel
    // Edge 1 gets the higher value, so it moves up to the last sample of its column: 10.4 lies in
    // samples 8 to 11 and gives 11. The edges keep their own order, while Selection() gives the
    // lower one first.
    plot.SetSelectionEdges(10.4, 5.2, 3);
    // Edge 2 holds the lower end and lands on its column's first sample.
    double e1;
    double e2;
    plot.GetSelectionEdge(e1, 1);
    plot.GetSelectionEdge(e2, 2);
    EXPECT_DOUBLE_EQ(e1, 11);
    EXPECT_DOUBLE_EQ(e2, 4);
    EXPECT_EQ(Selection(), Sel(4, 11));
    // Only the edges named in flags move.
    plot.SetSelectionEdges(21, -1, 1);
    // 21 lies in the column 20 to 23, so edge 1 lands on 23. The -1 passed for edge 2 is ignored.
    plot.GetSelectionEdge(e1, 1);
    plot.GetSelectionEdge(e2, 2);
    EXPECT_DOUBLE_EQ(e1, 23);
    EXPECT_DOUBLE_EQ(e2, 4);
    // Edges are numbered 1 and 2. The 3 that means both as flags is no edge number here.
    EXPECT_EQ(plot.SetSelectionEdge(1, 3), 0);
    EXPECT_EQ(plot.GetSelectionEdge(e1, 0), 0);
}

TEST_F(PlotMouseTest, DragLeftFromSample100To40)
{
    ShowSilence(715);  // exactly one pixel per sample
    ASSERT_EQ(plot.OnMouseDown(0, At(100)), 1);
    EXPECT_EQ(plot.GetMouseMode(), kMouseNewSelection);
    // A move without any distance puts both ends on the pressed sample; the direction of the drag
    // is still open.
    EXPECT_EQ(plot.OnMouseMove(0, At(100)), 1);
    EXPECT_EQ(Selection(), Sel(100, 100));
    EXPECT_EQ(plot.GetMouseCursor(), PlotCursor::SizeWE);
    // The first move to the left picks edge 1 and leaves edge 2 at 100 as the anchor.
    EXPECT_EQ(plot.OnMouseMove(0, At(40)), 1);
    EXPECT_EQ(plot.GetMouseMode(), kMouseDragEdge1);
    EXPECT_EQ(Selection(), Sel(40, 100));
    // Crossing the other edge keeps the mode: edge 1 goes on moving.
    plot.OnMouseMove(0, At(300));
    EXPECT_EQ(plot.GetMouseMode(), kMouseDragEdge1);
    EXPECT_EQ(Selection(), Sel(100, 300));
    EXPECT_EQ(plot.OnMouseUp(0, At(300)), 1);
    EXPECT_EQ(plot.GetMouseMode(), kMouseIdle);
    EXPECT_EQ(plot.GetMouseCursor(), PlotCursor::Arrow);
    // The report is in ascending order although the dragged edge 1 is now the higher one.
    EXPECT_EQ(clip.selections.back(), Report(100, 300));
}

TEST_F(PlotMouseTest, DragRightSwitchesToEdge2)
{
    ShowSilence(715);
    plot.OnMouseDown(0, At(100));
    plot.OnMouseMove(0, At(100));
    plot.OnMouseMove(0, At(180));
    EXPECT_EQ(plot.GetMouseMode(), kMouseDragEdge2);
    EXPECT_EQ(Selection(), Sel(100, 180));
}

TEST_F(PlotMouseTest, MovesPastTheClipEndSelectUpToTheLastSample)
{
    ShowSilence(715);
    plot.OnMouseDown(0, At(450));
    plot.OnMouseMove(0, At(450));
    // A running drag follows the mouse outside the channel, with the sample held to the clip: 40
    // pixels past the right side still gives 714.
    plot.OnMouseMove(0, {Channel(kChannelMono).right + 40, 10});
    EXPECT_EQ(Selection(), Sel(450, 714));
    // Edge 2 is being dragged and now crosses the anchor at 450, which becomes the upper end.
    plot.OnMouseMove(0, {0, 10});
    EXPECT_EQ(Selection(), Sel(0, 450));
}

TEST_F(PlotMouseTest, ButtonDownNearAnEdgeGrabsIt)
{
    ShowSilence(715);
    plot.SetSelection(100, 300);
    // At one pixel per sample this is 3 pixels from the end at 300, near enough to grab that edge
    // instead of starting a new selection.
    ASSERT_EQ(plot.OnMouseDown(0, At(303)), 1);
    EXPECT_EQ(plot.GetMouseMode(), kMouseDragEdge2);
    plot.OnMouseMove(0, At(350));
    EXPECT_EQ(Selection(), Sel(100, 350));
    plot.OnMouseUp(0, At(350));
    // The release before this ended the first drag, so the new press is judged afresh: 97 is 3
    // pixels from the start at 100.
    ASSERT_EQ(plot.OnMouseDown(0, At(97)), 1);
    EXPECT_EQ(plot.GetMouseMode(), kMouseDragEdge1);
    plot.OnMouseMove(0, At(60));
    EXPECT_EQ(Selection(), Sel(60, 350));
}

TEST_F(PlotMouseTest, EdgesCloserThanTheGrabDistanceGiveEdge1)
{
    ShowSilence(715);
    plot.SetSelection(200, 204);
    // 202 is 2 pixels from either edge, and edge 1 wins the tie.
    plot.OnMouseDown(0, At(202));
    EXPECT_EQ(plot.GetMouseMode(), kMouseDragEdge1);
}

TEST_F(PlotMouseTest, HoveringAnEdgeShowsTheSizeCursor)
{
    ShowSilence(715);
    plot.SetSelection(100, 300);
    // Hovering returns 0 although the cursor changes; the moves that return 1 belong to a drag.
    EXPECT_EQ(plot.OnMouseMove(0, At(301)), 0);
    EXPECT_EQ(plot.GetMouseCursor(), PlotCursor::SizeWE);
    plot.OnMouseMove(0, At(200));
    EXPECT_EQ(plot.GetMouseCursor(), PlotCursor::Arrow);
    EXPECT_EQ(Selection(), Sel(100, 300));
}

TEST_F(PlotMouseTest, ClickInsideTheSelectionClearsItWithoutADrag)
{
    ShowSilence(715);
    plot.SetSelection(100, 300);
    // The press is 100 pixels from both edges, so it grabs neither. It is handled, hence the 1,
    // but the mode stays idle and the next move selects nothing.
    ASSERT_EQ(plot.OnMouseDown(0, At(200)), 1);
    EXPECT_EQ(plot.GetMouseMode(), kMouseIdle);
    EXPECT_EQ(Selection(), Sel(-1, -1));
    EXPECT_EQ(plot.OnMouseMove(0, At(250)), 0);
    EXPECT_EQ(Selection(), Sel(-1, -1));
}

TEST_F(PlotTest, ClickBetweenStereoChannelsChangesNothing)
{
    ShowSilence(500, true);
    plot.SetSelection(100, 300);
    // Forget the report made by SetSelection, so that the check for emptiness covers the click
    // alone.
    clip.selections.clear();
    EXPECT_EQ(plot.OnMouseDown(0, {300, 208}), 0);
    EXPECT_EQ(plot.GetMouseMode(), kMouseIdle);
    EXPECT_EQ(Selection(), Sel(100, 300));
    EXPECT_TRUE(clip.selections.empty());
}

TEST_F(PlotMouseTest, WhilePlayingTheMouseAndEdgesAreRefused)
{
    ShowSilence(715);
    plot.SetSelection(100, 300);
    plot.SetPlaying(1);
    EXPECT_EQ(plot.GetMouseMode(), kMouseLocked);
    EXPECT_EQ(plot.OnMouseDown(0, At(50)), 0);
    EXPECT_EQ(plot.OnMouseMove(0, At(60)), 0);
    EXPECT_EQ(plot.OnMouseUp(0, At(60)), 0);
    // The lock also covers edges set directly: clearing them with -1 is refused and 100 to 300
    // stays.
    EXPECT_EQ(plot.SetSelectionEdges(-1, -1, 3), 0);
    EXPECT_EQ(Selection(), Sel(100, 300));
    EXPECT_EQ(plot.IsDragging(), 0);
    // Restoring a selection is not a mouse action and still works.
    plot.SetSelection(0, 10);
    EXPECT_EQ(Selection(), Sel(0, 10));
    plot.SetPlaying(0);
    EXPECT_EQ(plot.GetMouseMode(), kMouseIdle);
    // Stopping does not end a drag that is not a lock.
    plot.OnMouseDown(0, At(50));
    plot.SetPlaying(0);
    EXPECT_EQ(plot.GetMouseMode(), kMouseNewSelection);
}

TEST_F(PlotTest, WithoutAClipTheMouseDoesNothing)
{
    CWavePlot empty;
    // The layout is set so that the zeros below come from the absent clip, not from an empty
    // drawing area.
    empty.SetLayout(kTestMetrics, {0, 0, 800, 400});
    EXPECT_EQ(empty.OnMouseDown(0, {200, 100}), 0);
    EXPECT_EQ(empty.OnMouseMove(0, {200, 100}), 0);
    EXPECT_EQ(empty.GetMouseCursor(), PlotCursor::Arrow);
}

}  // namespace

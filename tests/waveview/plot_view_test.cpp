// The visible range: setting it, zoom steps, and scrolling.
#include "waveview/plot_fixture.h"

namespace {

using Range = std::pair<double, double>;

TEST_F(PlotTest, SetViewRangeClampsToTheClipAndSnapsOutward)
{
    ShowSilence(10000);  // 14 samples per pixel at the full view
    ASSERT_EQ(plot.SetViewRange(-50, 20000, 0, 0), 1);
    EXPECT_EQ(View(), Range(0, 9999));
    // The fourth argument turns on snapping. At 9 samples per pixel 1001 falls in the column
    // starting at 999 (111 * 9), and 8003 in the column 8001 to 8009, whose last sample becomes
    // the end.
    ASSERT_EQ(plot.SetViewRange(1001, 8003, 0, 1), 1);
    int64_t spp;
    plot.SamplesPerPixel(spp, Channel(kChannelMono));
    ASSERT_EQ(spp, 9);
    EXPECT_EQ(View(), Range(999, 8009));
    // A third argument of 1 is refused, even with a range inside the clip.
    EXPECT_EQ(plot.SetViewRange(0, 10, 1, 0), 0);
}

TEST_F(PlotTest, ZoomAtTheFullViewAndAtOneSamplePerPixel)
{
    ShowSilence(10000);
    // 0 asks about zooming out, 1 about zooming in. At the full view a step out still returns 1
    // and leaves the view as it is, whereas a step in at the limit returns 0.
    EXPECT_EQ(plot.CanZoom(0), 0);
    EXPECT_EQ(plot.ZoomStep(0), 1);
    EXPECT_EQ(View(), Range(0, 9999));
    EXPECT_EQ(plot.CanZoom(1), 1);
    // Fewer samples than the channel has pixels, so there is nothing left to zoom into.
    ShowSilence(700);
    EXPECT_EQ(plot.CanZoom(1), 0);
    EXPECT_EQ(plot.ZoomStep(1), 0);
}

TEST_F(PlotTest, ZoomInHalvesTheViewAroundItsCentreAndOutUndoesIt)
{
    ShowSilence(80000);
    ASSERT_EQ(plot.ZoomStep(1), 1);
    auto [a, b] = View();
    // Half of 80000 samples around the centre 40000 is 20000 to 60000. The tolerance of 60 leaves
    // room for snapping to columns of about 56 samples.
    EXPECT_NEAR(a, 20000, 60);
    EXPECT_NEAR(b, 60000, 60);
    EXPECT_EQ(plot.CanZoom(0), 1);
    ASSERT_EQ(plot.ZoomStep(1), 1);
    std::tie(a, b) = View();
    EXPECT_NEAR(b - a, 20000, 60);
    EXPECT_NEAR((a + b) / 2, 40000, 60);
    ASSERT_EQ(plot.ZoomStep(0), 1);
    ASSERT_EQ(plot.ZoomStep(0), 1);
    // Two steps out end on the exact clip bounds, so no rounding from the steps in is left over.
    EXPECT_EQ(View(), Range(0, 79999));
    // Zooming in until one sample per pixel, then no further.
    int steps = 0;
    // The limit of 40 keeps the loop finite should CanZoom stay at 1.
    while (plot.CanZoom(1) && steps < 40) {
        ASSERT_EQ(plot.ZoomStep(1), 1);
        ++steps;
    }
    EXPECT_LT(steps, 10);
    std::tie(a, b) = View();
    // Samples per pixel are rounded down, so a view of nearly two samples per pixel already counts
    // as one.
    EXPECT_LE(b - a + 1, RectWidth(Channel(kChannelMono)) * 2);
}

TEST_F(PlotTest, ScrollInfoFollowsTheView)
{
    PlotScrollInfo info{};
    CWavePlot empty;
    EXPECT_EQ(empty.GetScrollInfo(info), 0);
    ShowSilence(80000);
    ASSERT_EQ(plot.GetScrollInfo(info), 1);
    // With the whole clip in view there is nothing to scroll.
    EXPECT_FALSE(info.enabled);
    plot.ZoomStep(1);
    ASSERT_EQ(plot.GetScrollInfo(info), 1);
    auto [a, b] = View();
    EXPECT_TRUE(info.enabled);
    EXPECT_EQ(info.min, 0);
    EXPECT_EQ(info.max, 79999);
    // The page is the distance from first to last visible sample, one less than their count. So
    // pos + page is the last visible sample, and max - page the last start that fits.
    EXPECT_EQ(info.page, int64_t(b - a));
    EXPECT_EQ(info.pos, int64_t(a));
}

struct ScrollCase {
    const char* name;
    PlotScrollCode code;
    int64_t pos;       // scroll bar position before
    int64_t message;   // position carried by the message
    int64_t expected;
};

// Scroll bar of 0 to 99999 with a page of 20000 samples.
TEST(PlotScroll, PositionsOfEveryScrollCode)
{
    // A line is a tenth of the page, 2000 samples here. Line right and the thumb stop at 80000,
    // which is max - page + 1, while page right stops at 79999, max - page.
    const ScrollCase cases[] = {
        {"line left", PlotScrollCode::LineLeft, 50000, 0, 48000},
        {"line left near the start stays at 0", PlotScrollCode::LineLeft, 1000, 0, 0},
        {"line right", PlotScrollCode::LineRight, 50000, 0, 52000},
        {"line right at the end", PlotScrollCode::LineRight, 80000, 0, 80000},
        {"page left", PlotScrollCode::PageLeft, 50000, 0, 30000},
        {"page left near the start stays at 0", PlotScrollCode::PageLeft, 5000, 0, 0},
        {"page right", PlotScrollCode::PageRight, 30000, 0, 50000},
        {"page right reaching the end", PlotScrollCode::PageRight, 80000, 0, 79999},
        {"thumb track", PlotScrollCode::ThumbTrack, 0, 61234, 61234},
        {"thumb past the end", PlotScrollCode::ThumbPosition, 0, 99999, 80000},
        {"other codes keep the position", PlotScrollCode::Other, 1234, 0, 1234},
    };
    for (const ScrollCase& c : cases) {
        const PlotScrollInfo info{true, 0, 99999, 20000, c.pos};
        // Both position arguments get the same value, so these rows don't depend on which of them
        // is used.
        EXPECT_EQ(CWavePlot::ScrollPosition(info, c.code, c.message, c.message), c.expected) << c.name;
    }
    // A bar whose range fits 16 bits takes the message's position.
    const PlotScrollInfo small{true, 0, 9999, 1000, 0};
    // The two positions differ to show which one is taken: the range up to 9999 fits 16 bits, so
    // 1200 wins over 3000.
    EXPECT_EQ(CWavePlot::ScrollPosition(small, PlotScrollCode::ThumbTrack, 1200, 3000), 1200);
}

// Scrolling moves the view without widening it, however often it pages.
TEST_F(PlotTest, PagingKeepsTheViewWidth)
{
    ShowSilence(100000);
    plot.SetViewRange(0, 29999, 0, 1);
    auto [a, b] = View();
    const double width = b - a;
    PlotScrollInfo info;
    // Six pages of about 30000 samples are more than the clip holds, so the later rounds push
    // against its end.
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(plot.GetScrollInfo(info), 1);
        const int64_t next = CWavePlot::ScrollPosition(info, PlotScrollCode::PageRight, 0, 0);
        // The caller holds the start to max - page; a later start would leave less than a full
        // page up to the last sample.
        const int64_t start = std::min(std::max(next, info.min), info.max - info.page);
        ASSERT_EQ(plot.ScrollViewTo(start), 1);
        std::tie(a, b) = View();
        EXPECT_DOUBLE_EQ(b - a, width) << i;
        EXPECT_LE(b, 99999);
    }
    EXPECT_DOUBLE_EQ(b, 99999);
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(plot.GetScrollInfo(info), 1);
        // No clamping is needed on the way back, as ScrollPosition itself stops at 0.
        plot.ScrollViewTo(CWavePlot::ScrollPosition(info, PlotScrollCode::PageLeft, 0, 0));
        std::tie(a, b) = View();
        EXPECT_DOUBLE_EQ(b - a, width) << i;
    }
    EXPECT_DOUBLE_EQ(a, 0);
}

TEST_F(PlotTest, ScrollStartsSnapToColumns)
{
    ShowSilence(100000);
    plot.SetViewRange(0, 9999, 0, 1);  // 14 samples per pixel
    auto [a, b] = View();
    const double width = b - a;
    ASSERT_EQ(plot.ScrollViewTo(5003), 1);
    std::tie(a, b) = View();
    EXPECT_EQ(int64_t(a) % 14, 0);
    // 5003 lies between the column starts 4998 and 5012, and either one passes.
    EXPECT_NEAR(a, 5003, 14);
    EXPECT_DOUBLE_EQ(b - a, width);
}

TEST_F(PlotTest, LineRightAtTheEndLeavesTheViewAlone)
{
    ShowSilence(100000);
    // Without snapping the view keeps the odd start 90003.
    plot.SetViewRange(90003, 99999, 0, 0);
    PlotScrollInfo info;
    plot.GetScrollInfo(info);
    const int64_t next = CWavePlot::ScrollPosition(info, PlotScrollCode::LineRight, 0, 0);
    // The page is 9996, so the last start is 99999 - 9996 = 90003, where the view already is.
    // ScrollPosition may answer 90004, one more, and the min takes that back. The view must then
    // stay put and not jump to a column start.
    plot.ScrollViewTo(std::min(next, info.max - info.page));
    EXPECT_EQ(View(), Range(90003, 99999));
}

}  // namespace

// Channel layout, samples per pixel, the mapping between samples and pixels,
// and snapping to pixel columns.
#include <cmath>

#include "waveview/plot_fixture.h"

namespace {

void ExpectRect(const PlotRect& r, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

TEST_F(PlotTest, ChannelRectanglesOf800By400Client)
{
    ShowSilence(1000, true);
    // The mono channel is 714 x 318 pixels, and other tests derive their sample counts from that
    // width. The stereo channels are 150 high each, with 18 rows from 199 to 216 between them: two
    // frame rows and the gap.
    ExpectRect(Channel(kChannelMono), 64, 49, 778, 367);
    ExpectRect(Channel(kChannelUpper), 64, 49, 778, 199);
    ExpectRect(Channel(kChannelLower), 64, 217, 778, 367);
    // 16 pixels between the frames of the two stereo channels.
    EXPECT_EQ((Channel(kChannelLower).top - 1) - Channel(kChannelUpper).bottom - 1, 16);
    PlotRect frame;
    ASSERT_EQ(plot.GetPlotRect(frame), 1);
    // This is the area of both channels grown by one pixel on each side, so it runs from the upper
    // channel's top to the lower one's bottom.
    ExpectRect(frame, 63, 48, 779, 368);
    PlotRect r;
    EXPECT_EQ(plot.GetChannelRect(r, plot.GetClientRect(), 3), 0);
}

TEST_F(PlotTest, OddSpansLoseAPixelSoChannelsShareOneHeight)
{
    plot.SetLayout(kTestMetrics, {0, 0, 801, 401});
    const PlotRect c{0, 0, 801, 401};
    PlotRect mono;
    PlotRect upper;
    PlotRect lower;
    plot.GetChannelRect(mono, c, kChannelMono);
    plot.GetChannelRect(upper, c, kChannelUpper);
    plot.GetChannelRect(lower, c, kChannelLower);
    // The extra column and row of 801 x 401 are dropped, which gives the same rectangle as 800 x
    // 400.
    ExpectRect(mono, 64, 49, 778, 367);
    EXPECT_EQ(RectHeight(upper), RectHeight(lower));
}

TEST_F(PlotTest, HitChannelFindsTheChannelUnderThePoint)
{
    ShowSilence(1000, true);
    PlotRect r;
    // The return value is 1 for either channel, so only the rectangle tells which one was hit.
    EXPECT_EQ(plot.HitChannel(r, {100, 100}), 1);
    ExpectRect(r, 64, 49, 778, 199);
    EXPECT_EQ(plot.HitChannel(r, {100, 300}), 1);
    ExpectRect(r, 64, 217, 778, 367);
    // The gap between the channels, and right and bottom edges, are outside.
    EXPECT_EQ(plot.HitChannel(r, {100, 208}), 0);
    // 778 and 367 are the exclusive right and bottom of the rectangles, so they are the first
    // coordinates outside.
    EXPECT_EQ(plot.HitChannel(r, {778, 100}), 0);
    EXPECT_EQ(plot.HitChannel(r, {100, 367}), 0);
}

TEST_F(PlotTest, SamplesPerPixel)
{
    ShowSilence(10000);
    const PlotRect narrow{0, 0, 1000, 10};
    int64_t spp = 0;
    ASSERT_EQ(plot.SamplesPerPixel(spp, narrow), 1);
    EXPECT_EQ(spp, 10);
    // View ends are inclusive: 0 to 999 is 1000 samples over 1000 pixels, hence 1.
    plot.SetViewRange(0, 999, 0, 0);
    ASSERT_EQ(plot.SamplesPerPixel(spp, narrow), 1);
    EXPECT_EQ(spp, 1);
    // 100 samples over 1000 pixels would be a tenth of a sample per pixel; the result is held at
    // 1, so callers can divide by it.
    plot.SetViewRange(0, 99, 0, 0);
    ASSERT_EQ(plot.SamplesPerPixel(spp, narrow), 1);
    EXPECT_EQ(spp, 1);
    plot.SetRange(5, 4, 0);  // no visible sample
    EXPECT_EQ(plot.SamplesPerPixel(spp, narrow), 0);
}

TEST_F(PlotTest, AmplitudeExtremesMapToTheTopAndBottomRows)
{
    ShowSilence(1000);
    // The 1000 samples have 999 steps between them, and those steps span the full width. Sample 0
    // is therefore on the left edge and sample 999 on r.right, one past the last column.
    const PlotRect r = Channel(kChannelMono);
    PlotPoint p;
    EXPECT_EQ(plot.DataToPixel(p, 0, 32767, r), 1);
    EXPECT_EQ(p.y, r.top);
    EXPECT_EQ(p.x, r.left);
    EXPECT_EQ(plot.DataToPixel(p, 0, -32768, r), 1);
    EXPECT_EQ(p.y, r.bottom - 1);
    // The last visible sample lands on the right edge, outside.
    EXPECT_EQ(plot.DataToPixel(p, 999, 0, r), 0);
    EXPECT_EQ(p.x, r.right);
    EXPECT_EQ(plot.DataToPixel(p, 1000, 0, r), 0);
}

TEST_F(PlotTest, PixelToDataInvertsTheMapping)
{
    ShowSilence(71400);  // 100 samples per pixel over 714 pixels
    const PlotRect r = Channel(kChannelMono);
    double s;
    double a;
    plot.PixelToData(s, a, {r.left + 357, r.top}, r);
    // Column 357 is the middle of 714, so the sample is about half of 71400. The tolerance is half
    // a column of 100 samples.
    EXPECT_NEAR(s, 35700, 50);
    EXPECT_DOUBLE_EQ(a, 32767);
    plot.PixelToData(s, a, {r.left, r.bottom - 1}, r);
    EXPECT_DOUBLE_EQ(s, 0);
    EXPECT_DOUBLE_EQ(a, -32768);
    for (double sample : {0.0, 1234.0, 50000.0, 71000.0}) {
        PlotPoint p;
        plot.DataToPixel(p, sample, 0, r);
        plot.PixelToSample(s, p.x, r);
        // Going to a whole pixel and back can lose up to one column of 100 samples, and the
        // tolerance adds one more.
        EXPECT_NEAR(s, sample, 101) << sample;
    }
}

// A view of one sample and a channel one pixel high have nothing to divide by.
TEST_F(PlotTest, OneSampleViewAndOnePixelChannelMapWithoutDividingByZero)
{
    ShowSilence(1000);
    // With equal ends the view has no steps between samples, so the sample has to land on the left
    // edge without a division.
    plot.SetViewRange(500, 500, 0, 0);
    const PlotRect r = Channel(kChannelMono);
    PlotPoint p;
    EXPECT_EQ(plot.DataToPixel(p, 500, 0, r), 1);
    EXPECT_EQ(p.x, r.left);
    int64_t spp;
    EXPECT_EQ(plot.SamplesPerPixel(spp, r), 1);
    EXPECT_EQ(spp, 1);
    double s;
    double a;
    const PlotRect thin{10, 20, 30, 21};
    plot.PixelToData(s, a, {15, 20}, thin);
    // The single row counts as the top one and gives the highest amplitude.
    EXPECT_DOUBLE_EQ(a, 32767);
    const PlotRect empty{10, 20, 10, 40};
    plot.PixelToData(s, a, {15, 25}, empty);
    // With no width to scale by, the result is the start of the view.
    EXPECT_DOUBLE_EQ(s, 500);
    EXPECT_FALSE(std::isnan(a));
}

TEST_F(PlotTest, SnappingToFourSampleColumns)
{
    ShowSilence(2856);  // 714 pixels: 4 samples per pixel
    int64_t spp;
    plot.SamplesPerPixel(spp, Channel(kChannelMono));
    ASSERT_EQ(spp, 4);
    double out;
    ASSERT_EQ(plot.SnapFirst(out, 10.4), 1);
    // With four samples per column, 10.4 falls in the column of samples 8 to 11. SnapFirst gives
    // its first sample and SnapLast its last.
    EXPECT_DOUBLE_EQ(out, 8);
    ASSERT_EQ(plot.SnapLast(out, 10.4), 1);
    EXPECT_DOUBLE_EQ(out, 11);
    // A position before the clip is refused, not pulled up to sample 0.
    EXPECT_EQ(plot.SnapFirst(out, -0.5), 0);
    // Columns count from sample 0 and the last is cut at the clip's end.
    ASSERT_EQ(plot.SnapToColumn(out, 2855, Channel(kChannelMono), 2), 1);
    EXPECT_DOUBLE_EQ(out, 2855);
    // 2855 is the last of the 2856 samples, so 2856 is already past the end.
    EXPECT_EQ(plot.SnapToColumn(out, 2856, Channel(kChannelMono), 1), 0);
}

TEST_F(PlotTest, AtOneSamplePerPixelSnappingOnlyRounds)
{
    // 500 samples over 714 pixels is less than one sample per pixel, which counts as 1, so a
    // column's first and last sample are the same.
    ShowSilence(500);
    double out;
    ASSERT_EQ(plot.SnapFirst(out, 10.4), 1);
    EXPECT_DOUBLE_EQ(out, 10);
    ASSERT_EQ(plot.SnapLast(out, 10.4), 1);
    EXPECT_DOUBLE_EQ(out, 10);
    ASSERT_EQ(plot.SnapLast(out, 10.5), 1);
    // A half is rounded up, so 10.5 gives 11 where 10.4 gave 10.
    EXPECT_DOUBLE_EQ(out, 11);
}

}  // namespace

// The render into a draw list, executed in memory: colours, frame, grid, wave,
// labels, the paint overlay, and renders that find no usable clip.
#include <algorithm>
#include <string>

#include "waveview/plot_fixture.h"

namespace {

// All colours differ, so the value of one pixel tells which layer painted it last. SetUp passes
// the first six to the plot; kFrame is not set anywhere and is what the frame is expected to be
// drawn in.
constexpr PlotColor kBack = PlotRgb(41, 65, 105);
constexpr PlotColor kPlot = PlotRgb(25, 45, 65);
constexpr PlotColor kWave = PlotRgb(148, 170, 214);
constexpr PlotColor kGrid = PlotRgb(120, 120, 120);
constexpr PlotColor kLabel = PlotRgb(200, 200, 200);
constexpr PlotColor kCursor = PlotRgb(255, 255, 255);
constexpr PlotColor kFrame = PlotRgb(0, 0, 0);

// Samples swinging between +a and -a every sample: every column spans both.
std::vector<int16_t> Alternating(size_t n, int16_t a)
{
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = (i % 2) ? int16_t(-a) : a;
    return s;
}

// The strings keep their drawing order, and captions are included along with the tick labels.
std::vector<std::string> Texts(const PlotDrawList& list)
{
    std::vector<std::string> out;
    for (const PlotDrawOp& op : list.Ops())
        if (op.kind == PlotDrawOp::Kind::Text)
            out.push_back(op.text);
    return out;
}

// Gives the first match or null. The pointer refers into the list's ops, so it must not be used
// after the list is drawn into again.
const PlotDrawOp* FindText(const PlotDrawList& list, const std::string& text)
{
    for (const PlotDrawOp& op : list.Ops())
        if (op.kind == PlotDrawOp::Kind::Text && op.text == text)
            return &op;
    return nullptr;
}

// Sets the colours before the test body runs, so the render inside Show already uses them.
class RenderTest : public PlotTest {
protected:
    void SetUp() override
    {
        plot.SetBackColor(kBack);
        plot.SetPlotColor(kPlot);
        plot.SetWaveColor(kWave);
        plot.SetGridColor(kGrid);
        plot.SetLabelColor(kLabel);
        plot.SetCursorColor(kCursor);
    }
    PixelImage Image(const PlotDrawList& drawn) const
    {
        // The image has the size of the client area. The clients in these tests start at 0, 0, so
        // client coordinates index the image directly.
        PixelImage image(RectWidth(plot.GetClientRect()), RectHeight(plot.GetClientRect()));
        image.Execute(drawn, font);
        return image;
    }
    // Only the row matters here, so sample 0 stands in for any sample. It has to be in view, which
    // holds for the callers because they show the whole clip.
    int32_t Y(double amplitude, const PlotRect& r) const
    {
        PlotPoint p;
        plot.DataToPixel(p, 0, amplitude, r);
        return p.y;
    }
};

TEST_F(RenderTest, BackgroundFrameAndPlotArea)
{
    Show(Alternating(80001, 20000));
    const PixelImage image = Image(list);
    const PlotRect r = Channel(kChannelMono);
    EXPECT_EQ(image.At(0, 0), kBack);
    EXPECT_EQ(image.At(799, 399), kBack);
    // The one-pixel frame just outside the channel rectangle, all round.
    const PlotRect f = InflateRect(r, 1);
    // Each side is counted as a strip one pixel thick, so a full count means that the side has no
    // holes. The corners belong to two strips.
    EXPECT_EQ(image.Count({f.left, f.top, f.right, f.top + 1}, kFrame), RectWidth(f));
    EXPECT_EQ(image.Count({f.left, f.bottom - 1, f.right, f.bottom}, kFrame), RectWidth(f));
    EXPECT_EQ(image.Count({f.left, f.top, f.left + 1, f.bottom}, kFrame), RectHeight(f));
    EXPECT_EQ(image.Count({f.right - 1, f.top, f.right, f.bottom}, kFrame), RectHeight(f));
    // f.left - 1 and f.right are the first columns outside the frame on either side, which shows
    // that it is no thicker than one pixel.
    EXPECT_EQ(image.At(f.left - 1, f.top + 50), kBack);
    EXPECT_EQ(image.At(f.right, f.top + 50), kBack);
    // Nothing but the frame is black.
    EXPECT_EQ(image.Count({0, 0, 800, 400}, kFrame), 2 * RectWidth(f) + 2 * RectHeight(f) - 4);
}

TEST_F(RenderTest, WaveColumnsSpanTheirMinimumToMaximum)
{
    Show(Alternating(80001, 20000));
    const PixelImage image = Image(list);
    const PlotRect r = Channel(kChannelMono);
    // Each column covers about 112 samples (80001 / 714), so it contains both +20000 and -20000
    // and its stroke should run between these two rows.
    const int32_t top = Y(20000, r);
    const int32_t bottom = Y(-20000, r);
    // The step of 37 samples 20 columns across the width and stays clear of the last one.
    for (int32_t x = r.left; x < r.right - 1; x += 37) {
        EXPECT_EQ(image.At(x, top), kWave) << x;
        EXPECT_EQ(image.At(x, (top + bottom) / 2 + 3), kWave) << x;
        // Lines leave out their end point, so the last row of a stroke may stay unpainted and the
        // check is made one row above it.
        EXPECT_EQ(image.At(x, bottom - 1), kWave) << x;
        // Two rows beyond the extremes leave room for one row of rounding.
        EXPECT_NE(image.At(x, top - 2), kWave) << x;
        EXPECT_NE(image.At(x, bottom + 2), kWave) << x;
    }
}

TEST_F(RenderTest, SampleModeDrawsThePolylineThroughEverySample)
{
    std::vector<int16_t> s(400, 0);
    s[200] = 30000;
    Show(s);
    // 100 samples on 714 pixels are fewer than one per pixel, so the wave is drawn from sample to
    // sample instead of as column extremes.
    plot.SetViewRange(150, 249, 0, 0);  // about 7 pixels per sample
    ASSERT_EQ(plot.Render(list, font, 0), 1);
    const PixelImage image = Image(list);
    const PlotRect r = Channel(kChannelMono);
    PlotPoint peak;
    plot.DataToPixel(peak, 200, 30000, r);
    EXPECT_EQ(image.At(peak.x, peak.y), kWave);
    PlotPoint flat;
    plot.DataToPixel(flat, 170, 0, r);
    // Two pixels right of sample 170 there is no sample, so this pixel is painted only if
    // neighbouring samples are joined by a line.
    EXPECT_EQ(image.At(flat.x + 2, flat.y), kWave);
    // Halfway up the rising stroke between samples 199 and 200.
    PlotPoint before;
    plot.DataToPixel(before, 199, 0, r);
    const int32_t midY = (before.y + peak.y) / 2;
    // The column where the slanted stroke crosses the middle row depends on rounding, so all
    // columns between the two samples are searched.
    int found = 0;
    for (int32_t x = before.x; x <= peak.x; ++x)
        found += image.At(x, midY) == kWave;
    EXPECT_GE(found, 1);
}

// Dots of three pixels with three-pixel gaps that keep the plot colour.
TEST_F(RenderTest, GridDotsLeaveTheirGapsUnpainted)
{
    ShowSilence(80001);
    plot.SetGridColor(kGrid);
    ASSERT_EQ(plot.Render(list, font, 1), 1);
    const PixelImage image = Image(list);
    const PlotRect r = Channel(kChannelMono);
    // The 80001 samples at 8000 per second span exactly 10 s, so a fifth of the width is 2 s. That
    // is column offset 142 of 714.
    const int32_t x = r.left + RectWidth(r) / 5;  // the 2 s tick
    // The pattern starts with a dot at r.top. The 60 rows end above the silent wave in the middle.
    // The level line about 39.6 rows down crosses here too, but column offset 142 falls in one of
    // its gaps (142 / 3 = 47, odd), so it does not disturb the pattern.
    for (int32_t y = r.top; y < r.top + 60; ++y)
        EXPECT_EQ(image.At(x, y), ((y - r.top) / 3) % 2 == 0 ? kGrid : kPlot) << y;
    // This is the fourth of the nine levels: -32768 + 3 * 8191.875 = -8192.375. The 60 columns
    // checked end before the next time tick at offset 71.
    const int32_t row = Y(-8192.375, r);
    for (int32_t xx = r.left; xx < r.left + 60; ++xx)
        EXPECT_EQ(image.At(xx, row), ((xx - r.left) / 3) % 2 == 0 ? kGrid : kPlot) << xx;
}

TEST_F(RenderTest, MonoLabelsAndCaptions)
{
    ShowSilence(80001);
    const PlotRect r = Channel(kChannelMono);
    const std::vector<std::string> texts = Texts(list);
    // The two trailing spaces are part of a time label, so both the search and the label's width
    // include them.
    for (const char* t : {"00.000  ", "02.000  ", "10.000  ", "[hms]", "[dB]", "-INF", "-2.5", "-12.0"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    const PlotDrawOp* zero = FindText(list, "00.000  ");
    ASSERT_NE(zero, nullptr);
    // The label has eight characters of 7 pixels, and half of that is left of the tick: it is
    // centred with its spaces counted.
    EXPECT_EQ(zero->at.x, r.left - 4 * 7);
    // The text ends where the 8-pixel tick mark begins, and is 16 high.
    EXPECT_EQ(zero->at.y, r.top - 8 - 16);
    const PlotDrawOp* hms = FindText(list, "[hms]");
    // The caption's five characters end exactly at the right edge of the channel, three text lines
    // above its top.
    EXPECT_EQ(hms->at.x, r.right - 5 * 7);
    EXPECT_EQ(hms->at.y, r.top - 3 * 16);
    const PlotDrawOp* db = FindText(list, "[dB]");
    // Under the lowest level label, inside the window, right-aligned with the labels.
    EXPECT_EQ(db->at.x, r.left - 8 - 16 - 4 * 7);
    EXPECT_GE(db->at.x, 0);
    EXPECT_EQ(db->at.y, r.bottom + 8);
    const PlotDrawOp* inf = FindText(list, "-INF");
    EXPECT_EQ(inf->at.x, r.left - 8 - 16 - 4 * 7);
    // Tick marks in the label colour above and left of the frame.
    const PixelImage image = Image(list);
    // The mark covers rows r.top - 8 to r.top - 2. Row r.top - 1 belongs to the frame and is left
    // out of the count.
    EXPECT_EQ(image.Count({r.left + RectWidth(r) / 5, r.top - 8, r.left + RectWidth(r) / 5 + 1, r.top - 1}, kLabel), 7);
    // -0.5 is the middle level, -32768 + 4 * 8191.875. Its mark has seven columns and stops before
    // the frame's column.
    EXPECT_EQ(image.Count({r.left - 8, Y(-0.5, r), r.left - 1, Y(-0.5, r) + 1}, kLabel), 7);
    EXPECT_EQ(image.At(r.left - 9, Y(-0.5, r)), kBack);
}

TEST_F(RenderTest, StereoLabelsOnlyWhereTheyBelong)
{
    ShowSilence(80001, true);
    const PlotRect upper = Channel(kChannelUpper);
    const PlotRect lower = Channel(kChannelLower);
    int timeLabels = 0;
    int dbUpper = 0;
    int dbLower = 0;
    int hms = 0;
    int dbCaption = 0;
    for (const PlotDrawOp& op : list.Ops()) {
        // Grid, wave and tick marks are ops in the same list, so anything that is not text is
        // skipped.
        if (op.kind != PlotDrawOp::Kind::Text)
            continue;
        if (op.text == "[hms]") {
            ++hms;
            EXPECT_LT(op.at.y, upper.top);
        } else if (op.text == "[dB]") {
            ++dbCaption;
            EXPECT_GT(op.at.y, lower.top);
        } else if (op.text.find('.') != std::string::npos && op.text.size() > 6) {
            // Time labels have a point and at least eight characters, while the longest level
            // label, "-12.0", has five. "-INF" has no point, so it falls through to the level
            // counts.
            ++timeLabels;
            EXPECT_LT(op.at.y, upper.top);
        } else if (op.at.y < upper.bottom) {
            // What remains are level labels, and the bottom of the upper channel decides whose
            // they are.
            ++dbUpper;
        } else {
            ++dbLower;
        }
    }
    EXPECT_EQ(hms, 1);
    EXPECT_EQ(dbCaption, 1);
    // One label per second from 0 to 10 s, drawn once above the upper channel and not repeated for
    // the lower one.
    EXPECT_EQ(timeLabels, 11);
    // Both channels have the nine levels from -32768 to 32767.
    EXPECT_EQ(dbUpper, 9);
    EXPECT_EQ(dbLower, 9);
    // Both channels carry both grids.
    const PixelImage image = Image(list);
    for (const PlotRect& r : {upper, lower}) {
        // A tenth of the width is the 1 s tick. One row down is still inside the first three-pixel
        // dot, which is why the check is not disturbed by a gap; the next check does the same
        // along a level line.
        EXPECT_EQ(image.At(r.left + RectWidth(r) / 10, r.top + 1), kGrid);
        EXPECT_EQ(image.At(r.left + 1, Y(-8192.375, r)), kGrid);
    }
}

TEST(PlotLabels, TimeLabelForms)
{
    // The argument is in milliseconds. Seconds have two digits even at zero, while minutes and
    // hours appear only when they are needed.
    EXPECT_EQ(CWavePlotPainter::FormatTimeLabel(0), "00.000  ");
    EXPECT_EQ(CWavePlotPainter::FormatTimeLabel(61500), "01:01.500  ");
    // 3723004 = 3600000 + 2 * 60000 + 3 * 1000 + 4. The hour is not padded, but the minutes and
    // seconds after it are.
    EXPECT_EQ(CWavePlotPainter::FormatTimeLabel(3723004), "1:02:03.004  ");
    EXPECT_EQ(CWavePlotPainter::FormatTimeLabel(9999), "09.999  ");
}

TEST(PlotLabels, DecibelLabelsOfTheNineLevels)
{
    std::vector<std::string> labels;
    // The cast cuts towards zero: level 1 is -24576.125 and becomes -24576, three quarters of full
    // scale, or -2.5 dB. The middle level is -0.5 and becomes 0, which has no logarithm and is
    // written as -INF.
    for (int i = 0; i < 9; ++i)
        labels.push_back(CWavePlotPainter::FormatDecibelLabel(int32_t(-32768 + i * 8191.875)));
    EXPECT_EQ(labels, (std::vector<std::string>{"0.0", "-2.5", "-6.0", "-12.0", "-INF", "-12.0", "-6.0", "-2.5",
                                                 "0.0"}));
}

// Axis 0 is time and 1 is level. Of ten ticks, 10 labels means that none was dropped, 5 that every
// other one was, and 0 that even those would be too close, in which case the caption goes too.
struct ThinCase {
    int axis;
    int32_t distance;  // between neighbouring ticks
    int expectedLabels;
    bool expectedCaption;
};

// Five-pixel-wide labels need 50 pixels on the time axis, a line on the level axis.
TEST(PlotLabels, CrowdedTicksAreThinned)
{
    const FixedTextMeasure narrow(16, 5);
    const PlotRect r{100, 100, 700, 400};
    const ThinCase cases[] = {
        {0, 60, 10, true}, {0, 40, 5, true}, {0, 20, 5, true}, {0, 12, 0, false},
        {1, 16, 10, true}, {1, 8, 5, true}, {1, 3, 0, false},
    };
    for (const ThinCase& c : cases) {
        // A tick is a pair of points, the two ends of its grid line, so ten ticks make 20 points.
        std::vector<PlotPoint> points;
        for (int i = 0; i < 10; ++i) {
            if (c.axis == 0) {
                points.push_back({r.left + i * c.distance, r.top});
                points.push_back({r.left + i * c.distance, r.bottom});
            } else {
                points.push_back({r.left, r.top + i * c.distance});
                points.push_back({r.right, r.top + i * c.distance});
            }
        }
        PlotDrawList drawn;
        // 0 is the value of the first tick and 1000 the step to the next, so tick 2 is 2000: two
        // seconds on the time axis, or amplitude 2000 on the level axis.
        ASSERT_EQ(CWavePlotPainter::DrawAxisLabels(drawn, narrow, c.axis, points, 0, 1000, r, kLabel, true), 1);
        const std::vector<std::string> texts = Texts(drawn);
        const std::string caption = c.axis == 0 ? "[hms]" : "[dB]";
        const bool hasCaption = std::find(texts.begin(), texts.end(), caption) != texts.end();
        // The caption is a text op as well, so it is taken off before the labels are compared. On
        // the level axis, labels 16 high fit at distance 16, every other one fits at 8, and at 3
        // even two steps are only 6 pixels.
        EXPECT_EQ(int(texts.size()) - int(hasCaption), c.expectedLabels) << c.axis << " " << c.distance;
        EXPECT_EQ(hasCaption, c.expectedCaption) << c.axis << " " << c.distance;
        if (c.expectedLabels == 5) {
            // Tick 2 must be among those kept, which shows that thinning starts with tick 0 and
            // drops the odd ones.
            EXPECT_NE(FindText(drawn, c.axis == 0 ? "02.000  " : CWavePlotPainter::FormatDecibelLabel(2000)), nullptr);
        }
    }
}

// A level axis of a single tick has no distance to divide by.
TEST(PlotLabels, SingleLevelTickDrawsItsMarkOnly)
{
    const FixedTextMeasure narrow(16, 5);
    const PlotRect r{100, 100, 700, 400};
    PlotDrawList drawn;
    // One pair of points is one tick, so there is no neighbour to measure a distance to.
    const std::vector<PlotPoint> points{{r.left, 200}, {r.right, 200}};
    ASSERT_EQ(CWavePlotPainter::DrawAxisLabels(drawn, narrow, 1, points, 0, 1, r, kLabel, true), 1);
    EXPECT_TRUE(Texts(drawn).empty());
    EXPECT_FALSE(drawn.Ops().empty());
    // Without points there is nothing to draw, which is reported as 0, unlike the single tick
    // above.
    EXPECT_EQ(CWavePlotPainter::DrawAxisLabels(drawn, narrow, 1, {}, 0, 1, r, kLabel, true), 0);
}

TEST_F(RenderTest, PolylinePointCountsInSampleAndColumnMode)
{
    ShowSilence(1000);
    std::vector<PlotPoint> points;
    plot.SetViewRange(100, 199, 0, 0);
    // 2000 is the size in bytes of the 1000 samples of 16 bits, not a sample count.
    ASSERT_EQ(plot.BuildWavePolyline(points, clip.left.data(), 2000, {0, 0, 400, 100}, nullptr), 1);
    // The 100 visible samples get one neighbour on either side, so the line runs on to both edges
    // of the view.
    EXPECT_EQ(points.size(), 102u);  // samples 99 to 200
    plot.SetViewRange(0, 999, 0, 0);
    ASSERT_EQ(plot.BuildWavePolyline(points, clip.left.data(), 2000, {0, 0, 250, 100}, nullptr), 1);
    // Four samples share a column, and a column adds two points, its extremes: 2 * 250 + 2.
    EXPECT_EQ(points.size(), 502u);  // 250 columns and the final sample again
    EXPECT_EQ(plot.BuildWavePolyline(points, nullptr, 2000, {0, 0, 250, 100}, nullptr), 0);
    EXPECT_EQ(plot.BuildWavePolyline(points, clip.left.data(), 2000, {0, 0, 0, 100}, nullptr), 0);
}

TEST_F(RenderTest, RenderWithoutBytesShowsOnlyTheBackground)
{
    Show(Alternating(8000, 1000));
    plot.SetSelection(10, 20);
    // The samples are still there, but the source now reports no bytes for them.
    clip.bytesOverride = 0;
    EXPECT_EQ(plot.Render(list, font, 0), 0);
    // The failed render still replaces the old list, so the earlier wave does not stay on screen.
    ASSERT_EQ(list.Ops().size(), 1u);
    EXPECT_EQ(list.Ops()[0].color, kBack);
    // -1, -1 stands for no view and no selection, so nothing refers to samples that are gone.
    EXPECT_EQ(View(), (std::pair<double, double>(-1, -1)));
    EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>(-1, -1)));
    EXPECT_EQ(plot.GetDataBytes(), 0);
}

TEST_F(RenderTest, UnusableAnswersResetThePlot)
{
    Show(Alternating(8000, 1000));
    // One or two channels are accepted; with three the render fails and the plot forgets the
    // clip's format.
    clip.channelsOverride = 3;
    EXPECT_EQ(plot.Render(list, font, 0), 0);
    EXPECT_EQ(plot.GetChannels(), 0u);
    clip.channelsOverride = -1;
    clip.rate = 0;
    EXPECT_EQ(plot.Render(list, font, 0), 0);
    clip.rate = 8000;
    // No samples behind a promised byte count is a failed render.
    clip.nullSamples = true;
    EXPECT_EQ(plot.Render(list, font, 0), 0);
    EXPECT_EQ(plot.GetDataBytes(), 0);
    clip.nullSamples = false;
    // This plot has a layout but was never given a data source.
    CWavePlot unset;
    unset.SetLayout(kTestMetrics, {0, 0, 800, 400});
    EXPECT_EQ(unset.Render(list, font, 0), 0);
}

TEST_F(RenderTest, NewByteCountCountsAsAReset)
{
    Show(Alternating(8000, 1000));
    plot.SetViewRange(100, 2000, 0, 0);
    plot.SetSelection(200, 300);
    plot.SetCursorPos(500);
    // The clip shrinks from 16000 to 12000 bytes, so the old view and selection could point past
    // its end.
    clip.left.resize(6000);
    // The last argument is 0, so no reset is asked for; the changed byte count alone brings it
    // about.
    ASSERT_EQ(plot.Render(list, font, 0), 1);
    EXPECT_EQ(View(), (std::pair<double, double>(0, 5999)));
    EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>(-1, -1)));
    EXPECT_EQ(plot.GetCursorPos(), -1);
    // The same byte count keeps view and selection.
    plot.SetViewRange(100, 2000, 0, 0);
    plot.SetSelection(200, 300);
    ASSERT_EQ(plot.Render(list, font, 0), 1);
    EXPECT_EQ(View(), (std::pair<double, double>(100, 2000)));
    EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>(200, 300)));
}

TEST_F(RenderTest, TinyClientAndOneSampleView)
{
    // A channel of no height is still rendered: the clip stays in view.
    Show(Alternating(8000, 1000), {}, 8000, {0, 0, 800, 82});
    // The margins take 82 rows (400 - 318), so a client 82 high leaves exactly none for the
    // channel.
    EXPECT_EQ(RectHeight(Channel(kChannelMono)), 0);
    ASSERT_EQ(plot.Render(list, font, 0), 1);
    EXPECT_EQ(View(), (std::pair<double, double>(0, 7999)));

    // A view of one sample leaves the polyline no room (0 points between its
    // ends): the render fails, resets the plot and draws only the background.
    Show(Alternating(8000, 1000));
    plot.SetSelection(100, 200);
    plot.SetCursorPos(4000);
    // Setting this view succeeds, so it is only the render that finds it unusable.
    ASSERT_EQ(plot.SetViewRange(4000, 4000, 0, 0), 1);
    EXPECT_EQ(View(), (std::pair<double, double>(4000, 4000)));
    EXPECT_EQ(plot.Render(list, font, 0), 0);
    EXPECT_EQ(View(), (std::pair<double, double>(-1, -1)));
    EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>(-1, -1)));
    EXPECT_EQ(plot.GetCursorPos(), -1);
    EXPECT_EQ(plot.GetDataBytes(), 0);
    // The whole client is counted, so a leftover of frame, grid or labels would lower the number.
    EXPECT_EQ(Image(list).Count(plot.GetClientRect(), kBack), 800 * 400);
    // The next render with a reset shows the whole clip again.
    ASSERT_EQ(plot.Render(list, font, 1), 1);
    EXPECT_EQ(View(), (std::pair<double, double>(0, 7999)));

    // A client too small for any channel: the render succeeds but resets the
    // plot, and only the background is drawn.
    Show(Alternating(8000, 1000), {}, 8000, {0, 0, 10, 10});
    // 10 rows less the 82 of the margins make the height negative, not just zero as in the first
    // case.
    EXPECT_LT(RectHeight(Channel(kChannelMono)), 0);
    // Show has already asserted that its render returned 1, so success alone does not mean that
    // the plot still has a view.
    EXPECT_EQ(View(), (std::pair<double, double>(-1, -1)));
    EXPECT_EQ(Image(list).Count(plot.GetClientRect(), kBack), 10 * 10);
}

// Every rectangle of a render and of a paint overlay has a positive width and
// height, whatever the client size, the view, the cursor and the selection:
// the display system refuses a rectangle of negative size.
TEST_F(RenderTest, EveryRectangleHandedToThePainterIsValid)
{
    // The assertion stops only this lambda, so the remaining cases still run. The text passed in
    // names the failing one.
    const auto check = [](const PlotDrawList& drawn, const std::string& what) {
        for (const PlotDrawOp& op : drawn.Ops())
            for (const PlotRect& r : op.rects)
                ASSERT_TRUE(r.left < r.right && r.top < r.bottom)
                    << what << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    };
    // From roomy to nothing: 800 x 82 leaves a channel of height 0, and 90 x 70 one 4 wide with a
    // negative height.
    const PlotRect clients[] = {{0, 0, 800, 400}, {0, 0, 800, 82}, {0, 0, 90, 70}, {0, 0, 10, 10}, {0, 0, 1, 1},
                                {0, 0, 0, 0}};
    struct Overlay {
        double selA, selB, cursor;
    };
    // -1 means no selection or no cursor. The others put the cursor on the last sample, which maps
    // to the exclusive right edge, or far past the clip, and select one sample, two samples or the
    // whole clip.
    const Overlay overlays[] = {{-1, -1, 0},          {-1, -1, 79999},       {0, 79999, -1},
                                {100, 200, 50000},    {70000, 79999, 10},    {-1, -1, 1e12},
                                {0, 0, 79999},        {79999, 79999, 40000}, {30000, 30001, 30000}};
    const std::pair<double, double> views[] = {{0, 79999}, {40000, 40100}, {79900, 79999}, {0, 2}};
    for (bool stereo : {false, true}) {
        for (const PlotRect& client : clients) {
            Show(Alternating(80000, 30000), stereo ? Alternating(80000, 20000) : std::vector<int16_t>{}, 8000, client);
            check(list, "render");
            for (const auto& [vs, ve] : views) {
                const std::string at = std::to_string(RectWidth(client)) + "x" + std::to_string(RectHeight(client)) +
                                       " view " + std::to_string(vs) + (stereo ? " stereo" : " mono");
                // The reset brings back the whole clip first, because the previous view or client
                // may have left the plot without one.
                ASSERT_EQ(plot.Render(list, font, 1), 1) << at;
                // A client too small for a channel resets the plot even though the render
                // succeeds, and then there is no clip to set a view on.
                if (plot.GetDataBytes() > 0)
                    plot.SetViewRange(vs, ve, 0, 1);
                // The result is not checked, because a failed render has to hand over valid
                // rectangles too.
                plot.Render(list, font, 0);
                check(list, "render " + at);
                for (const Overlay& o : overlays) {
                    plot.SetSelection(o.selA, o.selB);
                    plot.SetCursorPos(o.cursor);
                    PlotDrawList overlay;
                    plot.Paint(overlay, client);
                    check(overlay, "paint " + at);
                }
            }
        }
    }
}

TEST_F(RenderTest, PaintInvertsTheSelectionAndDrawsTheCursor)
{
    Show(Alternating(80001, 20000), Alternating(80001, 10000));
    PixelImage image = Image(list);
    // The copy is taken before the overlay is executed, and later checks compare against it to
    // tell changed pixels from untouched ones.
    const PixelImage plain = image;
    plot.SetSelection(20000, 40000);
    // The cursor is outside the selection, so its column is not also inverted.
    plot.SetCursorPos(60000);
    PlotDrawList overlay;
    ASSERT_EQ(plot.Paint(overlay, {0, 0, 800, 400}), 1);
    image.Execute(overlay, font);
    const PlotRect upper = Channel(kChannelUpper);
    const PlotRect lower = Channel(kChannelLower);
    int32_t x1;
    int32_t x2;
    // x1 is the first inverted column and x2 the first one after the selection. Both channels have
    // the same left and right edges, so the columns found for the upper one hold for the lower one
    // as well.
    plot.SelectionToPixels(x1, x2, upper);
    for (const PlotRect& r : {upper, lower}) {
        for (int32_t y : {r.top, (r.top + r.bottom) / 2, r.bottom - 1}) {
            // The complement is cut to 24 bits in the same way as in PixelImage, since the bits
            // above the colour would otherwise differ.
            EXPECT_EQ(image.At(x1, y), ~plain.At(x1, y) & 0xFFFFFF);
            EXPECT_EQ(image.At(x2 - 1, y), ~plain.At(x2 - 1, y) & 0xFFFFFF);
            EXPECT_EQ(image.At(x2, y), plain.At(x2, y));
            EXPECT_EQ(image.At(x1 - 1, y), plain.At(x1 - 1, y));
        }
        // Outside the channel rectangles nothing changes.
        EXPECT_EQ(image.At(x1 + 5, r.top - 1), plain.At(x1 + 5, r.top - 1));
        int32_t cx;
        plot.CursorToPixel(cx, r);
        // The count over a strip one column wide equals the channel's height only if the cursor
        // line has no gaps, and the row above shows that it stops short of the frame.
        EXPECT_EQ(image.Count({cx, r.top, cx + 1, r.bottom}, kCursor), RectHeight(r));
        EXPECT_EQ(image.At(cx, r.top - 1), plain.At(cx, r.top - 1));
    }
    // Gap between the channels is untouched.
    EXPECT_EQ(image.At(x1 + 5, upper.bottom + 8), plain.At(x1 + 5, upper.bottom + 8));
    // Without selection and cursor the overlay is empty.
    plot.SetSelection(-1, -1);
    plot.SetCursorPos(-1);
    // The list still holds the ops of the first paint, so finding it empty also shows that Paint
    // clears what it is given.
    plot.Paint(overlay, {0, 0, 800, 400});
    EXPECT_TRUE(overlay.Ops().empty());
    // The client passed in differs from the 800 x 400 of the layout, so the paint is refused.
    EXPECT_EQ(plot.Paint(overlay, {0, 0, 801, 400}), 0);
}

}  // namespace

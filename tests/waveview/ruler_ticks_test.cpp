// Tick steps, time ticks over the view and the nine amplitude levels.
#include <cmath>

#include "waveview/plot_fixture.h"

namespace {

struct StepCase {
    double lo, hi;
    int n;
    double first, step;
};

TEST(NiceTickStep, ChoosesTheRoundStepNearestToNPlusOneIntervals)
{
    const StepCase cases[] = {
        {0, 5000, 5, 0, 1000},
        {0, 10, 5, 0, 2},
        {3, 3, 5, 3, 3},
        {0, 0, 5, 0, 1},
        {0, 0.3, 5, 0, 0.05},      // searched downward
        {-250, 250, 9, -200, 50},  // first multiple above a negative start
        {1234, 5678, 5, 2000, 1000},
        {0, 600000, 5, 0, 100000},
    };
    for (const StepCase& c : cases) {
        double first = -1;
        double step = -1;
        CWavePlot::NiceTickStep(c.lo, c.hi, c.n, first, step);
        EXPECT_NEAR(first, c.first, 1e-9 * std::fabs(c.step)) << c.lo << ".." << c.hi;
        EXPECT_NEAR(step, c.step, 1e-9 * c.step) << c.lo << ".." << c.hi;
    }
}

TEST(NiceTickStep, RangesNoStepCanDivideEndAtOnce)
{
    double first;
    double step;
    CWavePlot::NiceTickStep(0, INFINITY, 5, first, step);
    EXPECT_EQ(first, 0);
    CWavePlot::NiceTickStep(0, 100, -3, first, step);
    EXPECT_EQ(step, 100);
}

class TimeTicksTest : public PlotTest {
protected:
    // Tick times in ms, from the first visible one on.
    std::vector<double> TickTimes(const PlotRect& r)
    {
        std::vector<PlotPoint> points;
        double first = -1;
        double step = -1;
        EXPECT_EQ(plot.BuildTimeTicks(points, first, step, r), 1);
        std::vector<double> times;
        for (size_t i = 0; i < points.size(); i += 2) {
            EXPECT_EQ(points[i].x, points[i + 1].x);
            EXPECT_EQ(points[i].y, r.top);
            EXPECT_EQ(points[i + 1].y, r.bottom);
            times.push_back(first + double(i / 2) * step);
        }
        return times;
    }
};

TEST_F(TimeTicksTest, TenSecondMonoClipAtTheFullViewHasTicksEveryTwoSeconds)
{
    ShowSilence(80001);  // 10 s and one sample, so the tick at 10 s is the last sample
    const PlotRect r = Channel(kChannelMono);
    EXPECT_EQ(TickTimes(r), (std::vector<double>{0, 2000, 4000, 6000, 8000, 10000}));
    std::vector<PlotPoint> points;
    double first;
    double step;
    plot.BuildTimeTicks(points, first, step, r);
    EXPECT_EQ(points.front().x, r.left);
    EXPECT_EQ(points.back().x, r.right);
    EXPECT_EQ(points[2].x, r.left + RectWidth(r) / 5);
}

// The stereo byte count of one channel counts as half the clip's frames.
TEST_F(TimeTicksTest, TenSecondStereoClipHasTicksEverySecond)
{
    ShowSilence(80001, true);
    const std::vector<double> times = TickTimes(Channel(kChannelUpper));
    ASSERT_EQ(times.size(), 11u);
    EXPECT_EQ(times[1], 1000);
}

TEST_F(TimeTicksTest, ZoomedToATenthTheTicksComeEvery500Ms)
{
    ShowSilence(80000);
    plot.SetViewRange(0, 8000, 0, 0);
    EXPECT_EQ(TickTimes(Channel(kChannelMono)), (std::vector<double>{0, 500, 1000}));
    plot.SetViewRange(40100, 48100, 0, 0);
    EXPECT_EQ(TickTimes(Channel(kChannelMono)), (std::vector<double>{5500, 6000}));
}

// The sample a label names, rounded down, in whole numbers: the label counted
// in millionths of a millisecond (every step here is a whole number of those).
int64_t LabelledSample(double labelMs, int64_t rate)
{
    return int64_t(std::llround(labelMs * 1e6)) * rate / 1000000000;
}

struct LabelCase {
    size_t frames;
    int64_t rate;
    double viewStart, viewEnd;
};

// Each tick is drawn at the sample its label names, also far into a clip whose
// step is no whole number of samples and where the step times the index lands
// just below a whole number of samples in floating point (72.5 ms x 48 kHz).
TEST_F(TimeTicksTest, EachTickIsDrawnAtTheSampleItsLabelNames)
{
    const LabelCase cases[] = {
        {44100, 44100, 44000, 44008},
        {1776003, 48000, 3400, 3640},
        {1776003, 48000, 1000000, 1000240},
        {1776003, 48000, 1700000, 1776003},
        {80000, 22050, 70000, 70500},
    };
    for (const LabelCase& c : cases) {
        ShowSilence(c.frames, false, c.rate);
        // Views of the case's width moved along the clip, from its given start.
        const double width = c.viewEnd - c.viewStart;
        for (double start = c.viewStart; start + width <= double(c.frames); start += 97 * width) {
            plot.SetViewRange(start, start + width, 0, 0);
            const PlotRect r = Channel(kChannelMono);
            std::vector<PlotPoint> points;
            double first;
            double step;
            ASSERT_EQ(plot.BuildTimeTicks(points, first, step, r), 1);
            ASSERT_GE(points.size(), 2u) << start;
            for (size_t i = 0; i < points.size(); i += 2) {
                const double labelMs = first + double(i / 2) * step;
                PlotPoint at;
                plot.DataToPixel(at, double(LabelledSample(labelMs, c.rate)), 0, r);
                ASSERT_EQ(points[i].x, at.x) << c.rate << " Hz, view " << start << ", tick " << labelMs << " ms";
            }
        }
    }
}

TEST_F(TimeTicksTest, The72Point5MsTickOfA48KHzClipIsAtSample3480)
{
    ShowSilence(1776003, false, 48000);
    plot.SetViewRange(3400, 3640, 0, 0);
    const PlotRect r = Channel(kChannelMono);
    std::vector<PlotPoint> points;
    double first;
    double step;
    ASSERT_EQ(plot.BuildTimeTicks(points, first, step, r), 1);
    ASSERT_EQ(step, 2.5);
    ASSERT_EQ(first, 72.5);
    PlotPoint at3480;
    PlotPoint at3479;
    plot.DataToPixel(at3480, 3480, 0, r);
    plot.DataToPixel(at3479, 3479, 0, r);
    ASSERT_NE(at3480.x, at3479.x);
    EXPECT_EQ(points[0].x, at3480.x);
}

// A byte count of less than one frame lasts no time, for which the step is
// 1 ms: in the view the plot still has, a tick every 8 samples at 8 kHz.
TEST_F(TimeTicksTest, LessThanOneFrameGivesTicksEveryMillisecond)
{
    ShowSilence(8000);
    plot.SetDataBytes(1);
    const PlotRect r = Channel(kChannelMono);
    std::vector<PlotPoint> points;
    double first = -1;
    double step = -1;
    ASSERT_EQ(plot.BuildTimeTicks(points, first, step, r), 1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(step, 1);
    ASSERT_EQ(points.size(), 2000u);
    PlotPoint last;
    plot.DataToPixel(last, 7992, 0, r);
    EXPECT_EQ(points.back().x, last.x);
}

TEST_F(TimeTicksTest, ClipWithoutRateOrWithOddChannelsGetsNoTimeTicks)
{
    ShowSilence(8000);
    std::vector<PlotPoint> points;
    double first;
    double step;
    plot.SetSampleRate(0);
    EXPECT_EQ(plot.BuildTimeTicks(points, first, step, Channel(kChannelMono)), 0);
    plot.SetSampleRate(8000);
    plot.SetChannels(3);
    EXPECT_EQ(plot.BuildTimeTicks(points, first, step, Channel(kChannelMono)), 0);
    plot.SetDataBytes(0);
    EXPECT_EQ(plot.BuildTicks(points, first, step, Channel(kChannelMono), 1), 0);
    EXPECT_EQ(plot.BuildTicks(points, first, step, Channel(kChannelMono), 2), 0);
}

TEST_F(PlotTest, NineAmplitudeLevelsWithTheMiddleOneAtMinusHalf)
{
    ShowSilence(1000);
    const PlotRect r = Channel(kChannelMono);
    std::vector<PlotPoint> points;
    double first;
    double step;
    ASSERT_EQ(plot.BuildTicks(points, first, step, r, 1), 1);
    EXPECT_EQ(first, -32768);
    EXPECT_EQ(step, 8191.875);
    ASSERT_EQ(points.size(), 18u);
    EXPECT_EQ(points[0].y, r.bottom - 1);
    EXPECT_EQ(points[16].y, r.top);
    PlotPoint middle;
    plot.DataToPixel(middle, 0, -0.5, r);
    EXPECT_EQ(points[8].y, middle.y);
    EXPECT_EQ(points[8].x, r.left);
    EXPECT_EQ(points[9].x, r.right);
}

}  // namespace

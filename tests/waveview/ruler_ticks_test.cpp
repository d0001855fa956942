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

// Far into a clip whose tick step is no whole number of samples, each tick's
// label still names the time at its position.
TEST_F(TimeTicksTest, LabelsMatchTickPositionsFarIntoTheClip)
{
    ShowSilence(44100, false, 44100);
    plot.SetViewRange(44000, 44008, 0, 0);
    const PlotRect r = Channel(kChannelMono);
    std::vector<PlotPoint> points;
    double first;
    double step;
    ASSERT_EQ(plot.BuildTimeTicks(points, first, step, r), 1);
    ASSERT_NEAR(step, 0.1, 1e-12);
    ASSERT_GE(points.size(), 2u);
    for (size_t i = 0; i < points.size(); i += 2) {
        double sample;
        plot.PixelToSample(sample, points[i].x, r);
        const double labelMs = first + double(i / 2) * step;
        EXPECT_NEAR(sample, labelMs * 44.1, 1.05) << labelMs;
    }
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

// The block summary answers what a plain scan answers, within its memory
// bound, and the render through it paints the wave of a per-column scan.
#include <algorithm>
#include <random>
#include <string>

#include "waveview/plot_fixture.h"
#include "waveview/scanned_wave.h"

namespace {

// Noise with bursts, so that column extremes differ from block to block.
std::vector<int16_t> Bursty(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; ++i) {
        const int scale = (i / 3000) % 5 == 0 ? 32767 : 2000;
        s[i] = int16_t(std::uniform_int_distribution<int>(-scale - (scale == 32767), scale)(rng));
    }
    return s;
}

TEST(LevelSummary, MinMaxMatchesAPlainScan)
{
    const std::vector<int16_t> s = Bursty(100003, 7);
    CLevelSummary summary;
    summary.Build(s.data(), int64_t(s.size()));
    ASSERT_TRUE(summary.Covers(s.data(), int64_t(s.size())));
    std::mt19937 rng(3);
    for (int k = 0; k < 3000; ++k) {
        int64_t a = std::uniform_int_distribution<int64_t>(0, int64_t(s.size()) - 1)(rng);
        int64_t b = a + std::uniform_int_distribution<int64_t>(0, k % 2 ? 700 : 20000)(rng);
        b = std::min<int64_t>(b, int64_t(s.size()) - 1);
        int16_t lo1, hi1, lo2, hi2;
        summary.MinMax(a, b, lo1, hi1);
        ScanMinMax(s.data(), a, b, lo2, hi2);
        ASSERT_EQ(lo1, lo2) << a << ".." << b;
        ASSERT_EQ(hi1, hi2) << a << ".." << b;
    }
    // Whole blocks, the clip's last partial block, single samples.
    for (auto [a, b] : {std::pair<int64_t, int64_t>{0, 511}, {512, 1535}, {99840, 100002}, {100002, 100002}}) {
        int16_t lo1, hi1, lo2, hi2;
        summary.MinMax(a, b, lo1, hi1);
        ScanMinMax(s.data(), a, b, lo2, hi2);
        EXPECT_EQ(lo1, lo2);
        EXPECT_EQ(hi1, hi2);
    }
}

TEST(LevelSummary, MemoryIsAtMostA128thOfTheSamples)
{
    const std::vector<int16_t> s(48000 * 60);
    CLevelSummary summary;
    summary.Build(s.data(), int64_t(s.size()));
    EXPECT_LE(summary.MemoryBytes() * 128, int64_t(s.size() * 2));
    EXPECT_GT(summary.MemoryBytes(), 0);
    summary.Build(nullptr, 10);
    EXPECT_EQ(summary.MemoryBytes(), 0);
    EXPECT_FALSE(summary.Covers(s.data(), int64_t(s.size())));
}

struct ViewCase {
    double start, end;
};

bool SamePoints(const std::vector<PlotPoint>& a, const std::vector<PlotPoint>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](PlotPoint p, PlotPoint q) { return p.x == q.x && p.y == q.y; });
}

class SummaryRenderTest : public PlotTest {
protected:
    // In the view set: the columns through a summary of each channel are
    // those of a plain scan, and the render's image stays as it is when the
    // scanned wave is drawn over it.
    void ExpectTheWaveOfAPerColumnScan(const std::string& what)
    {
        for (int channel = 1; channel <= 2; ++channel) {
            const std::vector<int16_t>& samples = channel == 1 ? clip.left : clip.right;
            CLevelSummary summary;
            summary.Build(samples.data(), int64_t(samples.size()));
            const std::vector<PlotPoint> scanned = WavePolyline(plot, clip, channel);
            ASSERT_FALSE(scanned.empty()) << what;
            EXPECT_TRUE(SamePoints(WavePolyline(plot, clip, channel, &summary), scanned)) << what << " ch " << channel;
        }
        ASSERT_EQ(plot.Render(list, font, 0), 1);
        const PlotRect client = plot.GetClientRect();
        PixelImage rendered(RectWidth(client), RectHeight(client));
        rendered.Execute(list, font);
        PixelImage overdrawn = rendered;
        PlotDrawList wave;
        DrawScannedWave(plot, clip, wave);
        overdrawn.Execute(wave, font);
        EXPECT_TRUE(rendered == overdrawn) << what;
        // And the wave is really there.
        EXPECT_GT(rendered.Count(client, plot.GetWaveColor()), 500) << what;
    }
};

TEST_F(SummaryRenderTest, SummaryRenderPaintsTheSamePixelsAsAPerColumnScan)
{
    Show(Bursty(300007, 11), Bursty(300007, 12), 48000, {0, 0, 1280, 720});
    const ViewCase views[] = {
        {0, 300006}, {12345, 200000}, {290000, 300006}, {1000, 3600}, {299000, 300006}, {5000, 5400}, {0, 2500},
        {150001, 162777},
    };
    for (const ViewCase& v : views) {
        plot.SetViewRange(v.start, v.end, 0, 1);
        ExpectTheWaveOfAPerColumnScan(std::to_string(v.start) + ".." + std::to_string(v.end));
    }
    EXPECT_LE(plot.SummaryMemoryBytes() * 128, int64_t(2 * 300007 * 2));
}

// Columns many blocks wide, whose cut ends are read only where their block
// reaches beyond the column's whole blocks, paint what a plain scan paints.
TEST_F(SummaryRenderTest, WideColumnsPaintTheSamePixelsAsAPerColumnScan)
{
    constexpr int64_t kFrames = 3000017;
    Show(Bursty(size_t(kFrames), 21), Bursty(size_t(kFrames), 22), 48000, {0, 0, 1280, 720});
    const ViewCase views[] = {{0, kFrames - 1}, {777, 2500000}, {1234567, kFrames - 1}, {100000, 1500000}};
    for (const ViewCase& v : views) {
        plot.SetViewRange(v.start, v.end, 0, 1);
        ExpectTheWaveOfAPerColumnScan(std::to_string(v.start) + ".." + std::to_string(v.end));
    }
}

}  // namespace

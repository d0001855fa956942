// Fixed text metrics, an in-memory image that executes draw lists, and a plot
// over a fake clip, for the plot tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tvk/waveview/plot_draw_list.h"
#include "tvk/waveview/wave_plot.h"
#include "waveview/fake_clip_source.h"

// A font whose characters are all `width` pixels wide and `height` high.
class FixedTextMeasure : public CPlotTextMeasure {
public:
    // The defaults equal kTestMetrics, so a layout made with those metrics and a render measured
    // with this font agree, and tests can write label positions as multiples of 7 and 16.
    explicit FixedTextMeasure(int32_t height = 16, int32_t width = 7) : m_height(height), m_width(width) {}
    PlotTextMetrics Metrics() const override { return {m_height, m_width, 0}; }
    PlotSize Extent(const std::string& text) const override { return {int32_t(text.size()) * m_width, m_height}; }

private:
    int32_t m_height;
    int32_t m_width;
};

inline constexpr PlotTextMetrics kTestMetrics{16, 7, 0};

// Executes a draw list into memory; texts become solid boxes of their extent.
class PixelImage {
public:
    PixelImage(int32_t width, int32_t height) : m_width(width), m_height(height), m_pixels(size_t(width * height), 0) {}

    // Ops run in list order, so later ones paint over earlier ones. The image is not cleared
    // first: executing a second list lays it over the first, which is how a paint overlay is
    // tested on a finished render.
    void Execute(const PlotDrawList& list, const CPlotTextMeasure& font)
    {
        for (const PlotDrawOp& op : list.Ops()) {
            if (op.kind == PlotDrawOp::Kind::Text) {
                const PlotSize size = font.Extent(op.text);
                Box({op.at.x, op.at.y, op.at.x + size.cx, op.at.y + size.cy}, op.color, false);
                continue;
            }
            for (const PlotRect& r : op.rects) {
                if (op.kind == PlotDrawOp::Kind::Dots)
                    Dots(r, op.color);
                else
                    Box(r, op.color, op.kind == PlotDrawOp::Kind::Invert);
            }
        }
    }
    // The point has to lie inside the image, because unlike Box this clips nothing.
    PlotColor At(int32_t x, int32_t y) const
    {
        EXPECT_TRUE(x >= 0 && y >= 0 && x < m_width && y < m_height) << x << "," << y;
        return m_pixels[size_t(y * m_width + x)];
    }
    // How many pixels of the rectangle have the colour.
    int Count(const PlotRect& r, PlotColor color) const
    {
        // Pixels are read through At, so the rectangle has to fit the image. An empty or inverted
        // rectangle counts 0.
        int n = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                n += At(x, y) == color;
        return n;
    }
    // Sizes are compared as well as pixels, so images of different dimensions are never equal.
    bool operator==(const PixelImage& other) const = default;

private:
    void Box(const PlotRect& r, PlotColor color, bool invert)
    {
        // Right and bottom are exclusive, and the part outside the image is cut off, so ops may
        // reach past the edges.
        for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, m_height); ++y)
            for (int32_t x = std::max(r.left, 0); x < std::min(r.right, m_width); ++x) {
                PlotColor& p = m_pixels[size_t(y * m_width + x)];
                // Inverting ignores the op's colour and flips the 24 colour bits, so 0x000000
                // becomes 0xFFFFFF and a second inversion restores the pixel.
                p = invert ? (~p & 0xFFFFFF) : color;
            }
    }

    void Dots(const PlotRect& r, PlotColor color)
    {
        // A rectangle one pixel high runs across, and anything else runs down. With dots of three,
        // a length of 14 paints offsets 0-2 and 6-8, then 12-13, where the last dot is cut at the
        // end.
        const bool across = RectHeight(r) == 1;
        const int32_t length = across ? RectWidth(r) : RectHeight(r);
        for (int32_t i = 0; i < length; i += 2 * kPlotDotLength) {
            const int32_t end = std::min(i + kPlotDotLength, length);
            if (across)
                Box({r.left + i, r.top, r.left + end, r.bottom}, color, false);
            else
                Box({r.left, r.top + i, r.right, r.top + end}, color, false);
        }
    }

    int32_t m_width;
    int32_t m_height;
    std::vector<PlotColor> m_pixels;
};

// A plot laid out in an 800 x 400 client area over a fake clip, rendered once.
class PlotTest : public ::testing::Test {
protected:
    // The global pointer refers to a member of this fixture, so it is cleared before the fixture
    // goes away.
    void TearDown() override { CurrentFakeClip() = nullptr; }

    // Shows the clip at the full view.
    void Show(std::vector<int16_t> left, std::vector<int16_t> right = {}, intptr_t rate = 8000,
              PlotRect client = {0, 0, 800, 400})
    {
        clip.left = std::move(left);
        clip.right = std::move(right);
        clip.rate = rate;
        CurrentFakeClip() = &clip;
        plot.SetDataSource(&FakeDataSource);
        plot.SetLayout(kTestMetrics, client);
        // A failed assertion here only leaves Show; the calling test carries on.
        ASSERT_EQ(plot.Render(list, font, 1), 1);
        // Entries left by the first render are dropped, so a test sees only the ones it causes
        // itself.
        clip.selections.clear();
    }
    void ShowSilence(size_t frames, bool stereo = false, intptr_t rate = 8000)
    {
        // Zero-filled samples are silence, and an empty right channel makes the clip mono.
        Show(std::vector<int16_t>(frames), stereo ? std::vector<int16_t>(frames) : std::vector<int16_t>{}, rate);
    }
    PlotRect Channel(int kind) const
    {
        PlotRect r;
        plot.GetChannelRect(r, plot.GetClientRect(), kind);
        return r;
    }
    std::pair<double, double> View() const
    {
        double a;
        double b;
        plot.GetViewRange(a, b, 0);
        return {a, b};
    }
    std::pair<int32_t, int32_t> Selection() const
    {
        int32_t a;
        int32_t b;
        plot.GetSelection(a, b);
        return {a, b};
    }

    FakeClip clip;
    CWavePlot plot;
    PlotDrawList list;
    FixedTextMeasure font;
};

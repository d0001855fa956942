// Pixels of the back buffer and of the painted frame: colours, frame, grid,
// wave, labels, inverted selection and cursor; the summary render against a
// per-column scan; and the screenshot of a stereo clip.
#include <cstring>

#include <wx/dcmemory.h>

#include "tvk/waveview/ui/plot_canvas.h"
#include "waveview/scanned_wave.h"
#include "waveview/ui/context_reference.h"
#include "waveview/ui/wave_view_fixture.h"

namespace {

class WaveViewPixelTest : public WaveViewTest {
protected:
    wxImage BackBuffer() const { return ctrl->GetBackBuffer().ConvertToImage(); }
    int Y(double amplitude, const PlotRect& r) const
    {
        PlotPoint p;
        ctrl->GetPlot().DataToPixel(p, 0, amplitude, r);
        return p.y;
    }
    static int Exactly(const wxImage& image, const PlotRect& box, PlotColor color)
    {
        int n = 0;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                n += ColorAt(image, x, y) == color;
        return n;
    }
    // Pixels of the box whose colour is nearer to `color` than to `ground`.
    static int Inked(const wxImage& image, const PlotRect& box, PlotColor color, PlotColor ground)
    {
        auto distance = [](PlotColor a, PlotColor b) {
            return std::abs(PlotRed(a) - PlotRed(b)) + std::abs(PlotGreen(a) - PlotGreen(b)) +
                   std::abs(PlotBlue(a) - PlotBlue(b));
        };
        int n = 0;
        for (int y = std::max(box.top, 0); y < std::min(box.bottom, image.GetHeight()); ++y)
            for (int x = std::max(box.left, 0); x < std::min(box.right, image.GetWidth()); ++x)
                n += distance(ColorAt(image, x, y), color) < distance(ColorAt(image, x, y), ground);
        return n;
    }
};

TEST_F(WaveViewPixelTest, BackgroundFrameAndGrid)
{
    Open(Tone(48000 * 10, 2, 48000, 5000));
    const wxImage image = BackBuffer();
    const PlotRect r = Channel(kChannelMono);
    ASSERT_EQ(image.GetWidth(), ctrl->GetClientSize().x);
    EXPECT_EQ(ColorAt(image, 0, 0), kBackColor);
    EXPECT_EQ(ColorAt(image, image.GetWidth() - 1, image.GetHeight() - 1), kBackColor);
    // The black frame one pixel outside the plot area, on all four sides.
    for (int x = r.left - 1; x <= r.right; x += 7) {
        EXPECT_EQ(ColorAt(image, x, r.top - 1), 0u) << x;
        EXPECT_EQ(ColorAt(image, x, r.bottom), 0u) << x;
    }
    for (int y = r.top - 1; y <= r.bottom; y += 7) {
        EXPECT_EQ(ColorAt(image, r.left - 1, y), 0u) << y;
        EXPECT_EQ(ColorAt(image, r.right, y), 0u) << y;
    }
    EXPECT_EQ(ColorAt(image, r.left - 2, r.top + 40), kBackColor);
    // A vertical grid line of dots and gaps, the gaps in the plot colour.
    std::vector<PlotPoint> ticks;
    double first;
    double step;
    ASSERT_EQ(ctrl->GetPlot().BuildTimeTicks(ticks, first, step, r), 1);
    const int gx = ticks[2].x;
    for (int y = r.top + 1; y < r.top + 30; ++y)
        EXPECT_EQ(ColorAt(image, gx, y), ((y - r.top) / 3) % 2 == 0 ? kGridColor : kPlotColor) << y;
    // A horizontal one at the -6 dB level.
    const int gy = Y(-16384.25, r);
    for (int x = r.left + 1; x < r.left + 30; ++x)
        EXPECT_EQ(ColorAt(image, x, gy), ((x - r.left) / 3) % 2 == 0 ? kGridColor : kPlotColor) << x;
}

TEST_F(WaveViewPixelTest, WaveLineFollowsTheTone)
{
    Open(Tone(48000 * 10, 2, 48000, 20000));
    const wxImage image = BackBuffer();
    const PlotRect r = Channel(kChannelMono);
    // At 0.125 s the 2 Hz tone peaks at +20000, at 0.375 s it is at -20000.
    for (auto [sample, level] : {std::pair{6000.0, 20000.0}, {18000.0, -20000.0}, {24000.0, 0.0}}) {
        // Within what the tone moves over one pixel column.
        const int x = X(sample);
        int found = 0;
        for (int y = Y(level + 4000, r); y <= Y(level - 4000, r); ++y)
            found += ColorAt(image, x, y) == kWaveColor;
        EXPECT_GE(found, 1) << sample;
    }
    // Well above the peak nothing of the wave.
    EXPECT_EQ(Exactly(image, {r.left, r.top + 2, r.right, Y(22000, r)}, kWaveColor), 0);
    EXPECT_GT(Exactly(image, r, kWaveColor), RectWidth(r));
}

TEST_F(WaveViewPixelTest, LabelsAreDrawnInTheLabelColour)
{
    Open(Tone(48000 * 10, 2, 48000, 20000), Tone(48000 * 10, 3, 48000, 20000));
    const wxImage image = BackBuffer();
    const PlotRect upper = Channel(kChannelUpper);
    const PlotRect lower = Channel(kChannelLower);
    // Time labels above the upper channel, none above the lower.
    EXPECT_GT(Inked(image, {upper.left - 30, upper.top - 30, upper.right, upper.top - 6}, kLabelColor, kBackColor),
              50);
    EXPECT_EQ(Inked(image, {lower.left + 30, lower.top - 8, lower.right - 30, lower.top - 1}, kLabelColor,
                    kBackColor),
              0);
    // dB labels left of both channels.
    for (const PlotRect& r : {upper, lower})
        EXPECT_GT(Inked(image, {0, r.top, r.left - 8, r.bottom}, kLabelColor, kBackColor), 100);
    // Tick marks run up to the frame.
    std::vector<PlotPoint> ticks;
    double first;
    double step;
    ctrl->GetPlot().BuildTimeTicks(ticks, first, step, upper);
    EXPECT_EQ(ColorAt(image, ticks[2].x, upper.top - 2), kLabelColor);
}

TEST_F(WaveViewPixelTest, PaintInvertsTheSelectionAndDrawsTheCursor)
{
    Open(Tone(48000 * 4, 2, 48000, 20000), Tone(48000 * 4, 5, 48000, 20000));
    ctrl->SetSelection(48000, 96000);
    ctrl->SetCursorPos(150000);
    const wxImage back = BackBuffer();
    const wxImage shown = ctrl->ComposeFrame().ConvertToImage();
    int x1;
    int x2;
    ctrl->GetPlot().SelectionToPixels(x1, x2, Channel(kChannelUpper));
    for (int kind : {kChannelUpper, kChannelLower}) {
        const PlotRect r = Channel(kind);
        for (int y = r.top; y < r.bottom; y += 13) {
            for (int x : {x1, (x1 + x2) / 2, x2 - 1})
                EXPECT_EQ(ColorAt(shown, x, y), ~ColorAt(back, x, y) & 0xFFFFFF) << x << "," << y;
            for (int x : {x1 - 1, x2})
                EXPECT_EQ(ColorAt(shown, x, y), ColorAt(back, x, y)) << x << "," << y;
        }
        const int cx = X(150000, kind);
        for (int y = r.top; y < r.bottom; ++y)
            ASSERT_EQ(ColorAt(shown, cx, y), kCursorColor) << y;
        EXPECT_EQ(ColorAt(shown, cx, r.top - 1), ColorAt(back, cx, r.top - 1));
    }
    // The back buffer itself never holds selection or cursor.
    EXPECT_EQ(ColorAt(back, x1 + 3, Channel(kChannelUpper).top + 5), kPlotColor);
    // Hiding both leaves the frame equal to the back buffer.
    ctrl->SetSelection(-1, -1);
    ctrl->SetCursorPos(-1);
    const wxImage plain = ctrl->ComposeFrame().ConvertToImage();
    EXPECT_EQ(0, std::memcmp(plain.GetData(), back.GetData(), size_t(back.GetWidth() * back.GetHeight() * 3)));
}

TEST_F(WaveViewPixelTest, SummaryRenderPaintsWhatAPerColumnScanPaints)
{
    std::vector<int16_t> noise(48000 * 20);
    uint32_t state = 1;
    for (size_t i = 0; i < noise.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        noise[i] = int16_t((state >> 16) * ((i / 5000) % 3 + 1) / 3);
    }
    Open(noise, Tone(noise.size(), 50, 48000, 30000));
    for (auto [start, end] : {std::pair{0, 959999}, {300000, 700003}, {950000, 959999}, {1234, 3456}}) {
        ASSERT_EQ(ctrl->ShowRange(start, end), 1);
        const wxImage summary = BackBuffer();
        // The scanned wave drawn over the render changes no pixel.
        wxBitmap overdrawn(summary, 24);
        wxMemoryDC dc(overdrawn);
        PlotDrawList wave;
        DrawScannedWave(ctrl->GetPlot(), clip, wave);
        ExecuteDrawList(dc, wave, ctrl->GetLabelFont());
        dc.SelectObject(wxNullBitmap);
        const wxImage scanned = overdrawn.ConvertToImage();
        ASSERT_EQ(summary.GetWidth(), scanned.GetWidth());
        EXPECT_EQ(0, std::memcmp(summary.GetData(), scanned.GetData(),
                                 size_t(summary.GetWidth() * summary.GetHeight() * 3)))
            << start << ".." << end;
        EXPECT_GT(Exactly(summary, Channel(kChannelUpper), kWaveColor), 500) << start;
    }
}

// Fills and inversions set straight on the pixels paint what the graphics
// context paints for them: the back buffer and the composed frame against the
// same lists drawn op by op through the context.
TEST_F(WaveViewPixelTest, PixelsSetDirectlyMatchTheGraphicsContext)
{
    std::vector<int16_t> noise(48000 * 20);
    uint32_t state = 7;
    for (int16_t& v : noise) {
        state = state * 1664525u + 1013904223u;
        v = int16_t(state >> 16);
    }
    Open(noise, Tone(noise.size(), 50, 48000, 30000));
    ctrl->SetSelection(200000, 420000);
    ctrl->SetCursorPos(500000);
    const wxRect client = ctrl->GetClientRect();
    const PlotRect clientRect{client.x, client.y, client.GetRight() + 1, client.GetBottom() + 1};
    for (auto [start, end] : {std::pair{0, 959999}, {300000, 300700}}) {
        SCOPED_TRACE(start);
        ASSERT_EQ(ctrl->ShowRange(start, end), 1);
        wxBitmap reference(ctrl->GetBackBuffer().GetSize(), 24);
        wxMemoryDC dc(reference);
        CDcTextMeasure font(dc, ctrl->GetLabelFont());
        PlotDrawList list;
        ASSERT_EQ(ctrl->GetPlot().Render(list, font, 0), 1);
        ExecuteThroughContext(dc, list, ctrl->GetLabelFont());
        const wxImage back = BackBuffer();
        dc.SelectObject(wxNullBitmap);
        const wxImage plain = reference.ConvertToImage();
        const size_t bytes = size_t(back.GetWidth() * back.GetHeight() * 3);
        EXPECT_EQ(0, std::memcmp(back.GetData(), plain.GetData(), bytes));
        // The frame: the back buffer with the overlay drawn through the context.
        dc.SelectObject(reference);
        dc.DrawBitmap(ctrl->GetBackBuffer(), 0, 0);
        ASSERT_EQ(ctrl->GetPlot().Paint(list, clientRect), 1);
        ExecuteThroughContext(dc, list, ctrl->GetLabelFont());
        dc.SelectObject(wxNullBitmap);
        const wxImage shown = ctrl->ComposeFrame().ConvertToImage();
        const wxImage plainFrame = reference.ConvertToImage();
        EXPECT_EQ(0, std::memcmp(shown.GetData(), plainFrame.GetData(), bytes));
        EXPECT_NE(0, std::memcmp(shown.GetData(), back.GetData(), bytes));
    }
}

TEST_F(WaveViewPixelTest, ScreenshotOfAStereoClipWithSelectionAndCursor)
{
    Open(Tone(48000 * 3, 3, 48000, 24000), Tone(48000 * 3, 7, 48000, 12000));
    ctrl->Zoom(1);
    ctrl->SetSelection(48000, 80000);
    ctrl->SetCursorPos(90000);
    RepaintNow();
    const wxBitmap shown = CaptureWindow(frame);
    ASSERT_TRUE(shown.IsOk());
    EXPECT_TRUE(SaveScreenshot(shown, "waveview_stereo_selection_cursor"));
    // The window shows the painted frame.
    const wxImage screen = shown.ConvertToImage();
    const wxImage composed = ctrl->ComposeFrame().ConvertToImage();
    const PlotRect r = Channel(kChannelUpper);
    const wxPoint at = ctrl->GetPosition();
    for (int x = r.left; x < r.right; x += 50)
        EXPECT_EQ(ColorAt(screen, x + at.x, r.top + 30 + at.y), ColorAt(composed, x, r.top + 30)) << x;
}

}  // namespace

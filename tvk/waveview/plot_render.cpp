// The render of the waveform display into a draw list, and the overlay that
// paint puts over it (inverted selection, play cursor).
#include <algorithm>
#include <cmath>
#include <limits>

#include "tvk/waveview/wave_plot.h"

namespace {

// Data-source answers outside what the plot can hold count as unusable.
bool FitsInt32(intptr_t v)
{
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

}  // namespace

int64_t CWavePlot::SummaryMemoryBytes() const { return m_summary[0].MemoryBytes() + m_summary[1].MemoryBytes(); }

int CWavePlot::Render(PlotDrawList& list, const CPlotTextMeasure& labels, int reset)
{
    if (reset)
        ResetRanges();
    list.Clear();
    list.Fill(m_rcClient, m_crBack);
    if (!m_pfnDataSource) {
        ResetRanges();
        return 0;
    }
    const intptr_t bytes = m_pfnDataSource(kDataChannelBytes, 0, 0, 0);
    const intptr_t channels = int16_t(m_pfnDataSource(kDataChannelCount, 0, 0, 0));
    const intptr_t rate = m_pfnDataSource(kDataSampleRate, 0, 0, 0);
    if (bytes <= 0 || !FitsInt32(bytes) || (channels != 1 && channels != 2) || rate <= 0 ||
        rate > intptr_t(std::numeric_limits<uint32_t>::max())) {
        ResetRanges();
        return 0;
    }
    if (int32_t(bytes) != m_nDataBytes)
        reset = 1;
    m_nBitsPerSample = 16;
    m_nSampleRate = uint32_t(rate);
    m_nChannels = uint32_t(channels);
    m_nDataBytes = int32_t(bytes);
    const int64_t n = SampleCount();
    if (reset) {
        m_dViewStart = 0;
        m_dViewEnd = double(n - 1);
        SetSelectionEdges(-1, -1, 3);
        m_dCursorPos.store(-1.0);
    }

    std::vector<PlotPoint> polyline;
    for (uint32_t ch = 1; ch <= m_nChannels; ++ch) {
        const auto* samples = reinterpret_cast<const int16_t*>(m_pfnDataSource(kDataChannelSamples, 0, intptr_t(ch), 0));
        PlotRect rect;
        GetChannelRect(rect, m_rcClient, m_nChannels == 1 ? kChannelMono : int(ch));
        if (!samples) {
            // The clip facts promised data that is not there.
            ResetRanges();
            return 0;
        }
        if (rect.bottom < rect.top) {
            ResetRanges();
            return 1;
        }
        CLevelSummary& summary = m_summary[ch - 1];
        if (reset || !summary.Covers(samples, n))
            summary.Build(samples, n);
        if (!BuildWavePolyline(polyline, samples, bytes, rect, &summary)) {
            ResetRanges();
            return 0;
        }
        DrawChannel(list, labels, polyline, rect, m_nChannels == 1 ? 0 : int(ch));
    }
    return 1;
}

// The order is the stacking order: plot background, grid, wave, frame. The clip is set after the
// axes because their tick marks lie outside the rectangle, and it keeps the wave, which runs
// slightly past the view, inside it. The frame is drawn around the rectangle grown by one pixel,
// so it covers no plot pixel.
int CWavePlot::DrawChannel(PlotDrawList& list, const CPlotTextMeasure& labels, const std::vector<PlotPoint>& polyline,
                           const PlotRect& rect, int index) const
{
    list.Fill(rect, m_crPlot);
    DrawTimeAxis(list, labels, rect, index);
    DrawLevelAxis(list, labels, rect, index);
    list.SetClip(rect);
    DrawWave(list, polyline, rect);
    list.RemoveClip();
    DrawFrame(list, InflateRect(rect, 1));
    return 1;
}

int CWavePlot::DrawAxis(PlotDrawList& list, const CPlotTextMeasure& labels, const PlotRect& rect, int axis,
                        bool labelled, bool caption) const
{
    std::vector<PlotPoint> points;
    double first;
    double step;
    // Without ticks, first and step may be unset, so neither grid nor labels are drawn.
    if (!BuildTicks(points, first, step, rect, axis))
        return 0;
    CWavePlotPainter::DrawSegments(list, points, m_crGrid, m_nGridPenStyle);
    if (labelled)
        CWavePlotPainter::DrawAxisLabels(list, labels, axis, points, first, step, rect, m_crLabel, caption);
    return 1;
}

// Time labels only above the upper (or only) channel.
int CWavePlot::DrawTimeAxis(PlotDrawList& list, const CPlotTextMeasure& labels, const PlotRect& rect,
                            int index) const
{
    return DrawAxis(list, labels, rect, 0, index != kChannelLower, true);
}

// dB labels beside every channel, the caption beside all but the upper one.
int CWavePlot::DrawLevelAxis(PlotDrawList& list, const CPlotTextMeasure& labels, const PlotRect& rect,
                             int index) const
{
    return DrawAxis(list, labels, rect, 1, true, index != kChannelUpper);
}

int CWavePlot::DrawWave(PlotDrawList& list, const std::vector<PlotPoint>& polyline, const PlotRect& rect) const
{
    if (polyline.empty())
        return 0;
    int64_t spp;
    // Must match the test in BuildWavePolyline, which decides whether the points are pairs of
    // extremes or single samples; reordering single samples would tangle the curve.
    const bool columnMode = SamplesPerPixel(spp, rect) && spp > 1;
    return CWavePlotPainter::DrawPolyline(list, polyline, m_crWave, columnMode);
}

int CWavePlot::DrawFrame(PlotDrawList& list, const PlotRect& rect) const
{
    list.Frame(rect, m_crFrame);
    return 1;
}

int CWavePlot::BuildWavePolyline(std::vector<PlotPoint>& points, const int16_t* samples, int64_t byteCount,
                                 const PlotRect& rect, const CLevelSummary* summary) const
{
    int64_t spp;
    if (!samples || byteCount <= 0 || RectWidth(rect) == 0 || !SamplesPerPixel(spp, rect) || spp <= 0)
        return 0;
    const int64_t n = byteCount / 2;
    int64_t capacity = int64_t(m_dViewEnd - m_dViewStart) / spp;
    if (spp > 1)
        capacity *= 2;
    if (capacity <= 0)
        return 0;
    points.clear();
    points.reserve(size_t(std::min<int64_t>(capacity, 1 << 22)));
    const int64_t lo = int64_t(m_dViewStart - 1);
    const int64_t hi = int64_t(m_dViewEnd + 1);

    if (spp > 1) {
        // Columns of spp samples counted from sample 0; the loop starts at the
        // first column that reaches the view.
        int64_t j = lo > 0 ? lo / spp : 0;
        const bool summarised = summary && summary->Covers(samples, n);
        for (; j < n; ++j) {
            int64_t c = j * spp;
            const int64_t d = (j + 1) * spp - 1;
            if (c >= n && (j - 1) * spp <= n - 1)
                c = n - 1;  // one more column for the final sample alone
            if (c < lo && d < lo)
                continue;
            if ((c > hi && d > hi) || c >= n)
                break;
            const int64_t last = std::min(d, n - 1);
            int16_t low;
            int16_t high;
            if (summarised)
                summary->MinMax(c, last, low, high);
            else
                ScanMinMax(samples, c, last, low, high);
            const int32_t x = SampleToPixelX(double(c), rect);
            points.push_back({x, LevelToPixelY(low, rect)});
            points.push_back({x, LevelToPixelY(high, rect)});
        }
    } else {
        for (int64_t s = std::clamp<int64_t>(lo, 0, n - 1); s < n && s <= hi; ++s) {
            PlotPoint p;
            DataToPixel(p, double(s), samples[s], rect);
            points.push_back(p);
        }
    }
    return 1;
}

int CWavePlot::Paint(PlotDrawList& overlay, const PlotRect& client) const
{
    overlay.Clear();
    if (RectWidth(client) != RectWidth(m_rcClient) || RectHeight(client) != RectHeight(m_rcClient))
        return 0;
    InvertSelection(overlay, client);
    if (m_nChannels == 2) {
        PlotRect rect;
        GetChannelRect(rect, m_rcClient, kChannelUpper);
        DrawCursor(overlay, rect);
        GetChannelRect(rect, m_rcClient, kChannelLower);
        DrawCursor(overlay, rect);
    } else {
        PlotRect rect;
        GetChannelRect(rect, m_rcClient, kChannelMono);
        DrawCursor(overlay, rect);
    }
    return 1;
}

int CWavePlot::InvertSelection(PlotDrawList& list, const PlotRect& client) const
{
    PlotRect a;
    PlotRect b;
    const bool stereo = m_nChannels == 2;
    GetChannelRect(a, client, stereo ? kChannelUpper : kChannelMono);
    GetChannelRect(b, client, kChannelLower);
    int32_t x1;
    int32_t x2;
    if (!SelectionToPixels(x1, x2, a))
        return 0;
    if ((x1 < a.left && x2 < a.left) || (x1 > a.right && x2 > a.right))
        return 0;
    // The edges may come in either order. In a plot from 50 to 450, edges at 300 and 30 invert 50
    // to 299, and equal edges invert nothing.
    const int32_t left = std::max(std::min(x1, x2), a.left);
    const int32_t right = std::min(std::max(x1, x2), a.right);
    list.Invert({left, a.top, right, a.bottom});
    if (stereo)
        list.Invert({left, b.top, right, b.bottom});
    return 1;
}

int CWavePlot::DrawCursor(PlotDrawList& list, const PlotRect& rect) const
{
    // The clip drops a cursor whose x lies outside the plot, and it is removed again so that it
    // cannot cut what is added next.
    list.SetClip(rect);
    int32_t x;
    if (CursorToPixel(x, rect))
        CWavePlotPainter::DrawCursorLine(list, x, rect, m_crCursor);
    list.RemoveClip();
    return 1;
}

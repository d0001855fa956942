// The drawing primitives of the waveform display: the wave polyline, the play
// cursor line, grid segments, and the tick marks, labels and caption of a ruler.
// Stateless; everything goes into a draw list. Label texts are measured through
// the label font the caller hands in.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tvk/waveview/plot_draw_list.h"
#include "tvk/waveview/plot_types.h"

// The metrics and text extents of the font the ruler labels are drawn in.
class CPlotTextMeasure {
public:
    virtual ~CPlotTextMeasure() = default;
    virtual PlotTextMetrics Metrics() const = 0;
    virtual PlotSize Extent(const std::string& text) const = 0;
};

class CWavePlotPainter {
public:
    // Points in pairs: at more than one sample per pixel (columnMode) each pair
    // is one column's minimum and maximum, drawn starting from the end nearer to
    // where the previous column ended; otherwise the plain polyline.
    static int DrawPolyline(PlotDrawList& list, const std::vector<PlotPoint>& points, PlotColor color,
                            bool columnMode);
    // The strokes DrawPolyline draws, in its order: line(from, to) for each,
    // every stroke starting where the one before ended.
    template <typename Line>
    static void ForEachStroke(const std::vector<PlotPoint>& points, bool columnMode, Line line);
    static int DrawCursorLine(PlotDrawList& list, int32_t x, const PlotRect& rect, PlotColor color);
    // Point pairs, each one segment.
    static int DrawSegments(PlotDrawList& list, const std::vector<PlotPoint>& points, PlotColor color,
                            int32_t penStyle);
    // "[h:]mm:ss.mmm  " as short as the value allows, always with two trailing blanks.
    static std::string FormatTimeLabel(int32_t ms);
    // Level relative to full scale in dB with one decimal; "-INF" for 0.
    static std::string FormatDecibelLabel(int32_t value);
    // Axis 0: time labels above the rectangle at the x of each tick pair; axis 1:
    // dB labels left of it at each tick's y. Tick i reads first + i x step.
    static int DrawAxisLabels(PlotDrawList& list, const CPlotTextMeasure& font, int axis,
                              const std::vector<PlotPoint>& points, double first, double step, const PlotRect& rect,
                              PlotColor color, bool caption);
};

template <typename Line>
void CWavePlotPainter::ForEachStroke(const std::vector<PlotPoint>& points, bool columnMode, Line line)
{
    if (points.empty())
        return;
    PlotPoint pen = points[0];
    auto lineTo = [&](PlotPoint to) {
        line(pen, to);
        pen = to;
    };
    for (size_t i = 0; i < points.size(); i += 2) {
        const PlotPoint p = points[i];
        if (i + 1 == points.size()) {
            lineTo(p);
            break;
        }
        const PlotPoint q = points[i + 1];
        if (i == 0) {
            lineTo(q);
        } else if (columnMode && std::abs(int64_t(pen.y) - p.y) >= std::abs(int64_t(pen.y) - q.y)) {
            lineTo(q);
            lineTo(p);
        } else {
            lineTo(p);
            lineTo(q);
        }
    }
}

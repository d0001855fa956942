#include "tvk/waveview/plot_painter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

int CWavePlotPainter::DrawPolyline(PlotDrawList& list, const std::vector<PlotPoint>& points, PlotColor color,
                                   bool columnMode)
{
    if (points.empty())
        return 0;
    ForEachStroke(points, columnMode, [&](PlotPoint from, PlotPoint to) { list.Line(from, to, color); });
    return 1;
}

int CWavePlotPainter::DrawCursorLine(PlotDrawList& list, int32_t x, const PlotRect& rect, PlotColor color)
{
    // The line omits its end point, so the rows painted are top to bottom - 1, just those inside
    // the rectangle.
    list.Line({x, rect.top}, {x, rect.bottom}, color);
    return 1;
}

int CWavePlotPainter::DrawSegments(PlotDrawList& list, const std::vector<PlotPoint>& points, PlotColor color,
                                   int32_t penStyle)
{
    if (points.empty())
        return 0;
    // A last point without a partner is ignored. The dot pattern starts afresh at the first point
    // of each segment.
    for (size_t i = 0; i + 1 < points.size(); i += 2)
        list.StyledLine(points[i], points[i + 1], color, penStyle);
    return 1;
}

std::string CWavePlotPainter::FormatTimeLabel(int32_t ms)
{
    // 3723004 ms gives 1, 2, 3 and 4, printed as 1:02:03.004, and 61005 ms becomes 01:01.005.
    const int seconds = (ms / 1000) % 60;
    const int minutes = (ms / 60000) % 60;
    const int hours = uint8_t(ms / 3600000);
    const int millis = ms % 1000;
    char text[48];
    if (hours != 0)
        std::snprintf(text, sizeof text, "%1d:%02d:%02d.%03d  ", hours, minutes, seconds, millis);
    else if (minutes != 0)
        std::snprintf(text, sizeof text, "%02d:%02d.%03d  ", minutes, seconds, millis);
    else
        std::snprintf(text, sizeof text, "%02d.%03d  ", seconds, millis);
    return text;
}

std::string CWavePlotPainter::FormatDecibelLabel(int32_t value)
{
    // The logarithm of 0 is not finite, so silence is answered before the formula.
    if (value == 0)
        return "-INF";
    char text[32];
    // The sign is dropped, so both half-waves read alike: 16384 and -16384 both give -6.0.
    std::snprintf(text, sizeof text, "%.1f", 20 * std::log10(std::fabs(double(value)) / 32767));
    return text;
}

int CWavePlotPainter::DrawAxisLabels(PlotDrawList& list, const CPlotTextMeasure& font, int axis,
                                     const std::vector<PlotPoint>& points, double first, double step,
                                     const PlotRect& rect, PlotColor color, bool caption)
{
    if (points.empty())
        return 0;
    const PlotTextMetrics tm = font.Metrics();
    const int32_t lineHeight = tm.height + tm.externalLeading;
    const int32_t cw = tm.aveCharWidth;

    // Labels closer together than `limit` are thinned to every skip-th; a
    // distance of 0 or less is tested before it could divide.
    bool thinning = false;
    int64_t skip = 1;
    int64_t d = 0;
    int64_t limit = 0;
    if (axis == 0) {
        if (points.size() >= 4) {
            d = std::abs(int64_t(points[2].x) - points[0].x);
            limit = 10 * int64_t(cw);
            thinning = d < limit;
        }
    } else {
        if (points.size() >= 4)
            d = std::abs(int64_t(points[2].y) - points[0].y);
        limit = lineHeight;
        thinning = d < limit;
    }
    if (thinning) {
        if (d <= 0) {
            skip = 4;
        } else {
            skip = limit / d;
            if (skip % 2 != 0)
                skip += 1;
        }
    }
    const bool labels = !thinning || skip <= 2;

    int64_t counter = 0;
    for (size_t i = 0; 2 * i < points.size(); ++i) {
        const double value = first + double(i) * step;
        const std::string text =
            axis == 0 ? FormatTimeLabel(int32_t(value)) : FormatDecibelLabel(int32_t(value));
        const PlotSize extent = font.Extent(text);
        const PlotPoint tick = points[2 * i];
        PlotPoint at;
        if (axis == 0) {
            if (tick.x < rect.left || tick.x > rect.right)
                continue;
            list.Line({tick.x, rect.top - extent.cy / 2}, {tick.x, rect.top}, color);
            at = {tick.x - extent.cx / 2, rect.top - extent.cy / 2 - extent.cy};
        } else {
            if (tick.y < rect.top || tick.y > rect.bottom)
                continue;
            list.Line({rect.left - extent.cy / 2, tick.y}, {rect.left, tick.y}, color);
            at = {rect.left - extent.cy / 2 - extent.cy - extent.cx, tick.y - extent.cy / 2};
        }
        if (labels && (!thinning || counter % skip == 0))
            list.Text(at, text, color);
        ++counter;
    }

    if (labels && caption) {
        if (axis == 0) {
            const std::string text = "[hms]";
            const PlotSize extent = font.Extent(text);
            list.Text({rect.right - extent.cx, rect.top - 3 * lineHeight}, text, color);
        } else {
            // Twelve average characters left of the frame would start left of
            // the window whatever the font (the frame itself is only nine in),
            // so the caption stands under the lowest level label instead,
            // right-aligned with the label column.
            const std::string text = "[dB]";
            const PlotSize extent = font.Extent(text);
            list.Text({rect.left - extent.cy / 2 - extent.cy - extent.cx, rect.bottom + extent.cy / 2}, text, color);
        }
    }
    return 1;
}

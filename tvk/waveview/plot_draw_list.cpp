#include "tvk/waveview/plot_draw_list.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool Intersect(const PlotRect& a, const PlotRect& b, PlotRect& out)
{
    out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return out.left < out.right && out.top < out.bottom;
}

// The pixel runs of a line without its end point: the major axis steps one
// pixel at a time, the minor coordinate is the nearest pixel to the exact line,
// and pixels that share a minor coordinate along a steep line (or a row along a
// shallow one) merge into one rectangle. `emit` gets each run.
template <typename Emit>
void LineRuns(PlotPoint from, PlotPoint to, Emit emit)
{
    const int64_t dx = int64_t(to.x) - from.x;
    const int64_t dy = int64_t(to.y) - from.y;
    const int64_t adx = std::llabs(dx);
    const int64_t ady = std::llabs(dy);
    const int64_t n = std::max(adx, ady);
    if (n == 0)
        return;
    const bool steep = ady > adx;
    const int64_t majorStep = steep ? (dy > 0 ? 1 : -1) : (dx > 0 ? 1 : -1);
    const int64_t minorDelta = steep ? dx : dy;
    const int64_t majorStart = steep ? from.y : from.x;
    const int64_t minorStart = steep ? from.x : from.y;
    // Rounded minor offset of pixel i, halves away from the start.
    auto minorAt = [&](int64_t i) {
        const int64_t num = 2 * i * std::llabs(minorDelta) + n;
        const int64_t off = num / (2 * n);
        return minorStart + (minorDelta < 0 ? -off : off);
    };
    int64_t runStart = 0;
    int64_t runMinor = minorAt(0);
    for (int64_t i = 1; i <= n; ++i) {
        const int64_t minor = i < n ? minorAt(i) : runMinor + 1;
        if (i < n && minor == runMinor)
            continue;
        // Pixels runStart .. i - 1 along the major axis.
        int64_t a = majorStart + majorStep * runStart;
        int64_t b = majorStart + majorStep * (i - 1);
        if (a > b)
            std::swap(a, b);
        if (steep)
            emit(PlotRect{int32_t(runMinor), int32_t(a), int32_t(runMinor + 1), int32_t(b + 1)});
        else
            emit(PlotRect{int32_t(a), int32_t(runMinor), int32_t(b + 1), int32_t(runMinor + 1)});
        runStart = i;
        runMinor = minor;
    }
}

}  // namespace

void PlotDrawList::Clear()
{
    m_ops.clear();
    m_bClip = false;
}

PlotRect* PlotDrawList::AddRect(PlotDrawOp::Kind kind, PlotColor color)
{
    if (m_ops.empty() || m_ops.back().kind != kind || (kind != PlotDrawOp::Kind::Invert && m_ops.back().color != color))
        m_ops.push_back(PlotDrawOp{kind, color, {}, {}, {}});
    m_ops.back().rects.emplace_back();
    return &m_ops.back().rects.back();
}

void PlotDrawList::Fill(const PlotRect& rect, PlotColor color)
{
    PlotRect cut = rect;
    if (m_bClip ? !Intersect(rect, m_rcClip, cut) : (rect.left >= rect.right || rect.top >= rect.bottom))
        return;
    // A run that continues the previous one in the same column or row joins
    // it: the strokes of a wave column and the joins between columns become
    // about one rectangle per column.
    if (!m_ops.empty() && m_ops.back().kind == PlotDrawOp::Kind::Fill && m_ops.back().color == color) {
        PlotRect& last = m_ops.back().rects.back();
        if (last.left == cut.left && last.right == cut.right && cut.top <= last.bottom && cut.bottom >= last.top) {
            last.top = std::min(last.top, cut.top);
            last.bottom = std::max(last.bottom, cut.bottom);
            return;
        }
        if (last.top == cut.top && last.bottom == cut.bottom && cut.left <= last.right && cut.right >= last.left) {
            last.left = std::min(last.left, cut.left);
            last.right = std::max(last.right, cut.right);
            return;
        }
    }
    *AddRect(PlotDrawOp::Kind::Fill, color) = cut;
}

void PlotDrawList::Line(PlotPoint from, PlotPoint to, PlotColor color)
{
    LineRuns(from, to, [&](const PlotRect& run) { Fill(run, color); });
}

void PlotDrawList::StyledLine(PlotPoint from, PlotPoint to, PlotColor color, int32_t penStyle)
{
    if (penStyle != kPenDot) {
        Line(from, to, color);
        return;
    }
    // A line running right or down, not clipped, is one dotted rectangle.
    if (!m_bClip && ((from.y == to.y && to.x > from.x) || (from.x == to.x && to.y > from.y))) {
        *AddRect(PlotDrawOp::Kind::Dots, color) =
            from.y == to.y ? PlotRect{from.x, from.y, to.x, from.y + 1} : PlotRect{from.x, from.y, from.x + 1, to.y};
        return;
    }
    // Otherwise dot by dot: pixel i along the line is painted when (i / 3) is even.
    int64_t index = 0;
    LineRuns(from, to, [&](const PlotRect& run) {
        const bool vertical = RectWidth(run) == 1 && RectHeight(run) > 1;
        const int32_t length = vertical ? RectHeight(run) : RectWidth(run);
        const bool forward = vertical ? to.y >= from.y : to.x >= from.x;
        for (int32_t k = 0; k < length; ++k, ++index) {
            if ((index / kPlotDotLength) % 2 != 0)
                continue;
            const int32_t offset = forward ? k : length - 1 - k;
            if (vertical)
                Fill({run.left, run.top + offset, run.right, run.top + offset + 1}, color);
            else
                Fill({run.left + offset, run.top, run.left + offset + 1, run.bottom}, color);
        }
    });
}

void PlotDrawList::Frame(const PlotRect& rect, PlotColor color)
{
    if (rect.left >= rect.right || rect.top >= rect.bottom)
        return;
    Fill({rect.left, rect.top, rect.right, rect.top + 1}, color);
    Fill({rect.left, rect.bottom - 1, rect.right, rect.bottom}, color);
    Fill({rect.left, rect.top + 1, rect.left + 1, rect.bottom - 1}, color);
    Fill({rect.right - 1, rect.top + 1, rect.right, rect.bottom - 1}, color);
}

void PlotDrawList::Text(PlotPoint topLeft, const std::string& text, PlotColor color)
{
    m_ops.push_back(PlotDrawOp{PlotDrawOp::Kind::Text, color, {}, text, topLeft});
}

void PlotDrawList::Invert(const PlotRect& rect)
{
    if (rect.left < rect.right && rect.top < rect.bottom)
        *AddRect(PlotDrawOp::Kind::Invert, 0) = rect;
}

void PlotDrawList::SetClip(const PlotRect& rect)
{
    m_bClip = true;
    m_rcClip = rect;
}

void PlotDrawList::RemoveClip() { m_bClip = false; }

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

// A line without its end point, one pixel wide: the major axis steps one pixel
// at a time, and pixel i's minor offset is the nearest pixel to the exact line,
// round((i * m) / n) with halves away from the start, where n and m are the
// major and minor lengths. Pixels that share a minor coordinate along a steep
// line (or a row along a shallow one) form one run, which becomes one
// rectangle.
struct LineGeometry {
    bool steep;
    int64_t n;           // pixels along the major axis, end point left out
    int64_t m;           // length along the minor axis, 0 <= m <= n
    int64_t majorStart;
    int64_t majorStep;   // +1 or -1
    int64_t minorStart;
    int64_t minorStep;   // +1 or -1
};

LineGeometry GeometryOf(PlotPoint from, PlotPoint to)
{
    const int64_t dx = int64_t(to.x) - from.x;
    const int64_t dy = int64_t(to.y) - from.y;
    const int64_t adx = std::llabs(dx);
    const int64_t ady = std::llabs(dy);
    const bool steep = ady > adx;
    const int64_t minorDelta = steep ? dx : dy;
    return {steep,
            std::max(adx, ady),
            std::llabs(minorDelta),
            steep ? from.y : from.x,
            steep ? (dy > 0 ? 1 : -1) : (dx > 0 ? 1 : -1),
            steep ? from.x : from.y,
            minorDelta < 0 ? -1 : 1};
}

// The rectangle of the run of pixels first .. last along the major axis at
// minor offset k.
template <typename Emit>
void EmitRun(const LineGeometry& g, int64_t first, int64_t last, int64_t k, Emit& emit)
{
    int64_t a = g.majorStart + g.majorStep * first;
    int64_t b = g.majorStart + g.majorStep * last;
    if (a > b)
        std::swap(a, b);
    const int64_t minor = g.minorStart + g.minorStep * k;
    if (g.steep)
        emit(PlotRect{int32_t(minor), int32_t(a), int32_t(minor + 1), int32_t(b + 1)});
    else
        emit(PlotRect{int32_t(a), int32_t(minor), int32_t(b + 1), int32_t(minor + 1)});
}

// The runs stepped one run at a time with an error term, no division in the
// loop. Pixel i has offset k or more once 2im + n >= 2kn, so run k (k >= 1)
// starts at s(k) = ceil((2k - 1)n / 2m); from one run start to the next the
// numerator grows by 2n, that is by q whole steps of 2m and a remainder r.
template <typename Emit>
void LineRuns(PlotPoint from, PlotPoint to, Emit emit)
{
    const LineGeometry g = GeometryOf(from, to);
    if (g.n == 0)
        return;
    if (g.m == 0) {
        EmitRun(g, 0, g.n - 1, 0, emit);
        return;
    }
    // n / 2m once per line; n < 2^32 always, so the division is a 32-bit one
    // whenever 2m does not exceed n.
    const int64_t d = 2 * g.m;
    const int64_t q1 = d > g.n ? 0 : int64_t(uint32_t(g.n) / uint32_t(d));
    const int64_t r1 = g.n - q1 * d;
    // s(1) = ceil(n / 2m); e = s * 2m - numerator, kept in [0, 2m).
    int64_t s = q1 + (r1 != 0);
    int64_t e = r1 != 0 ? d - r1 : 0;
    const int64_t q = 2 * q1 + (2 * r1 >= d);
    const int64_t r = 2 * r1 - (2 * r1 >= d ? d : 0);
    int64_t start = 0;
    int64_t k = 0;
    while (s < g.n) {
        EmitRun(g, start, s - 1, k, emit);
        start = s;
        ++k;
        s += q;
        e -= r;
        if (e < 0) {
            ++s;
            e += d;
        }
    }
    EmitRun(g, start, g.n - 1, k, emit);
}

}  // namespace

void PlotDrawList::Clear()
{
    // The ops stay, emptied, for the next drawing to fill again: drawing the
    // same again allocates nothing.
    for (size_t i = 0; i < m_nOps; ++i) {
        m_ops[i].rects.clear();
        m_ops[i].text.clear();
    }
    m_nOps = 0;
    m_bClip = false;
}

PlotDrawOp& PlotDrawList::AddOp(PlotDrawOp::Kind kind, PlotColor color)
{
    if (m_nOps == m_ops.size())
        m_ops.emplace_back();
    PlotDrawOp& op = m_ops[m_nOps++];
    op.kind = kind;
    op.color = color;
    op.at = {};
    return op;
}

PlotRect* PlotDrawList::AddRect(PlotDrawOp::Kind kind, PlotColor color)
{
    PlotDrawOp* last = m_nOps > 0 ? &m_ops[m_nOps - 1] : nullptr;
    if (!last || last->kind != kind || (kind != PlotDrawOp::Kind::Invert && last->color != color))
        last = &AddOp(kind, color);
    last->rects.emplace_back();
    return &last->rects.back();
}

void PlotDrawList::Fill(const PlotRect& rect, PlotColor color)
{
    PlotRect cut = rect;
    if (m_bClip ? !Intersect(rect, m_rcClip, cut) : (rect.left >= rect.right || rect.top >= rect.bottom))
        return;
    // A run that continues the previous one in the same column or row joins
    // it: the strokes of a wave column and the joins between columns become
    // about one rectangle per column.
    if (m_nOps > 0 && m_ops[m_nOps - 1].kind == PlotDrawOp::Kind::Fill && m_ops[m_nOps - 1].color == color) {
        PlotRect& last = m_ops[m_nOps - 1].rects.back();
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
    PlotDrawOp& op = AddOp(PlotDrawOp::Kind::Text, color);
    op.text = text;
    op.at = topLeft;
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

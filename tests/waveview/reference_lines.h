// The pixels of the draw list's one-pixel lines found one at a time from the
// lines' definition, with geometry of their own: the reference the stepped
// lines of PlotDrawList are held to, by the tests and the benchmarks alike.
//
// A line from `from` to `to` leaves its end point out and covers
// n = max(|dx|, |dy|) pixels; pixel i (0 <= i < n) lies at
// from + (i * dx / n, i * dy / n), each coordinate rounded to the nearest whole
// pixel, halves away from the start. A dotted line paints pixel i when
// (i / kPlotDotLength) is even and leaves the others as they are.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "tvk/waveview/plot_draw_list.h"
#include "tvk/waveview/plot_types.h"

namespace reference {

// num / den rounded to the nearest integer, halves away from 0; den > 0.
inline int64_t RoundedQuotient(int64_t num, int64_t den)
{
    const int64_t magnitude = (2 * std::llabs(num) + den) / (2 * den);
    return num < 0 ? -magnitude : magnitude;
}

// paint(i, x, y) for every pixel of the line, from the start on.
template <typename Paint>
void LinePixels(PlotPoint from, PlotPoint to, Paint paint)
{
    const int64_t dx = int64_t(to.x) - from.x;
    const int64_t dy = int64_t(to.y) - from.y;
    const int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    for (int64_t i = 0; i < n; ++i)
        paint(i, from.x + RoundedQuotient(i * dx, n), from.y + RoundedQuotient(i * dy, n));
}

inline bool IsDotPainted(int64_t i) { return (i / kPlotDotLength) % 2 == 0; }

// The line filled into a list pixel by pixel, cut by the list's clip.
inline void Line(PlotDrawList& list, PlotPoint from, PlotPoint to, PlotColor color)
{
    LinePixels(from, to, [&](int64_t, int64_t x, int64_t y) {
        list.Fill({int32_t(x), int32_t(y), int32_t(x + 1), int32_t(y + 1)}, color);
    });
}

}  // namespace reference

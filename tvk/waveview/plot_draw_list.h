// What one drawing of the waveform display consists of, as a list of primitives
// that a thin painter executes on a real surface: rectangle fills, texts and
// inversions. Lines reach the list already turned into the pixel runs they
// cover, so every pixel the display paints is decided here and the painter
// needs no line drawing of its own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tvk/waveview/plot_types.h"

// Dots rectangles are one pixel high or wide: a dotted line whose pixel i from
// the left or top end is painted when (i / kPlotDotLength) is even; the rest
// keeps what lies below.
inline constexpr int32_t kPlotDotLength = 3;

struct PlotDrawOp {
    enum class Kind { Fill, Dots, Text, Invert };
    Kind kind;
    PlotColor color;              // Fill, Dots and Text
    std::vector<PlotRect> rects;  // Fill, Dots and Invert: every rectangle of the op
    std::string text;             // Text: drawn with its top-left corner at `at`
    PlotPoint at;
};

class PlotDrawList {
public:
    void Clear();

    // Fills the rectangle, cut to the clip rectangle when one is set. Runs of
    // fills in one colour share one op, so a painter fills them in one pass.
    void Fill(const PlotRect& rect, PlotColor color);
    // The line from `from` to `to` without its end point, one pixel wide, as a
    // pen draws it from a MoveTo to a LineTo.
    void Line(PlotPoint from, PlotPoint to, PlotColor color);
    // The same line drawn with a pen style: solid, or dots of three pixels with
    // gaps of three that are left unpainted, counted from `from`.
    void StyledLine(PlotPoint from, PlotPoint to, PlotColor color, int32_t penStyle);
    // A one-pixel frame just inside the rectangle.
    void Frame(const PlotRect& rect, PlotColor color);
    // Texts are never clipped.
    void Text(PlotPoint topLeft, const std::string& text, PlotColor color);
    // Inverts every colour bit of the pixels in the rectangle.
    void Invert(const PlotRect& rect);

    void SetClip(const PlotRect& rect);
    void RemoveClip();

    std::span<const PlotDrawOp> Ops() const { return {m_ops.data(), m_nOps}; }

private:
    PlotDrawOp& AddOp(PlotDrawOp::Kind kind, PlotColor color);
    PlotRect* AddRect(PlotDrawOp::Kind kind, PlotColor color);

    // The first m_nOps are the list; the rest are ops of earlier drawings kept
    // with their storage for the next ones.
    std::vector<PlotDrawOp> m_ops;
    size_t m_nOps = 0;
    bool m_bClip = false;
    PlotRect m_rcClip{};
};

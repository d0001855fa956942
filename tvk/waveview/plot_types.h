// Values the waveform plot shares with whoever turns it into pixels: client
// rectangles and points in pixels, colours as 0x00BBGGRR, text metrics, and the
// mouse cursor shapes the plot asks for. None of them needs a window.
#pragma once

#include <cstdint>

// Right and bottom lie outside the rectangle.
struct PlotRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct PlotPoint {
    int32_t x;
    int32_t y;
};

struct PlotSize {
    int32_t cx;
    int32_t cy;
};

// Red in the low byte, then green, then blue.
using PlotColor = uint32_t;

constexpr PlotColor PlotRgb(uint8_t r, uint8_t g, uint8_t b)
{
    return PlotColor(r) | PlotColor(g) << 8 | PlotColor(b) << 16;
}
constexpr uint8_t PlotRed(PlotColor c) { return uint8_t(c); }
constexpr uint8_t PlotGreen(PlotColor c) { return uint8_t(c >> 8); }
constexpr uint8_t PlotBlue(PlotColor c) { return uint8_t(c >> 16); }

// Of a font: height of a line of text, average character width, and the extra
// leading the font asks for between lines.
struct PlotTextMetrics {
    int32_t height;
    int32_t aveCharWidth;
    int32_t externalLeading;
};

enum class PlotCursor { Arrow, SizeWE };

// Pen styles of the grid.
enum : int32_t {
    kPenSolid = 0,
    kPenDot = 2,
};

inline int32_t RectWidth(const PlotRect& r) { return r.right - r.left; }
inline int32_t RectHeight(const PlotRect& r) { return r.bottom - r.top; }

inline bool RectContains(const PlotRect& r, PlotPoint p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

inline PlotRect InflateRect(const PlotRect& r, int32_t by)
{
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

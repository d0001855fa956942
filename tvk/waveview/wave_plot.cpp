// The plot's state, layout, mapping, snapping, selection, mouse, zoom and
// scrolling. Ruler ticks are in ruler_ticks.cpp, drawing in plot_render.cpp.
#include "tvk/waveview/wave_plot.h"

#include <algorithm>
#include <cmath>

namespace {

// The vertical scale is that of signed 16-bit samples.
constexpr double kAmpLow = -32768.0;
constexpr double kAmpHigh = 32767.0;
// Counted to either side, so an edge can be grabbed over 11 pixel columns.
constexpr int32_t kEdgeGrabPixels = 5;

// A pixel coordinate from a mapped value. Values far off the window (a sample
// many views away) are held to a range that still converts.
int32_t ToPixel(double v)
{
    // std::clamp does not catch a NaN, and converting one to an integer is undefined.
    if (std::isnan(v))
        return 0;
    return int32_t(std::clamp(v, -1.0e9, 1.0e9));
}

}  // namespace

CWavePlot::CWavePlot()
    : m_nMouseMode(kMouseIdle), m_dCursorPos(-1.0), m_rcClient{}, m_tm{}, m_pfnDataSource(nullptr),
      m_mouseCursor(PlotCursor::Arrow)
{
    SetDefaults();
}

// Restores colours and clip state; the data source and the layout are left as they are.
void CWavePlot::SetDefaults()
{
    m_crBack = PlotRgb(255, 255, 255);
    m_crPlot = PlotRgb(255, 255, 255);
    m_crWave = PlotRgb(0, 0, 0);
    m_crFrame = PlotRgb(0, 0, 0);
    m_crGrid = PlotRgb(128, 255, 128);
    m_nGridPenStyle = kPenDot;
    m_crLabel = PlotRgb(128, 255, 128);
    m_crCursor = PlotRgb(0, 0, 255);
    ResetRanges();
}

// A view or selection edge of -1 means not set, and zero data bytes means no clip, which the
// methods that depend on one test first. The mouse mode goes to idle whatever it was, so a playing
// lock ends here too.
void CWavePlot::ResetRanges()
{
    m_dViewStart = -1;
    m_dViewEnd = -1;
    m_dAmpMin = kAmpLow;
    m_dAmpMax = kAmpHigh;
    m_nSampleRate = 0;
    m_nBitsPerSample = 0;
    m_nChannels = 0;
    m_nDataBytes = 0;
    m_dSelEdge1 = -1;
    m_dSelEdge2 = -1;
    m_nMouseMode.store(kMouseIdle);
    m_dCursorPos.store(-1.0);
}

// Each of these setters stores through a comma expression and returns 1; none checks its value or
// causes a redraw.
int CWavePlot::SetBackColor(PlotColor c) { return m_crBack = c, 1; }
int CWavePlot::SetPlotColor(PlotColor c) { return m_crPlot = c, 1; }
int CWavePlot::SetWaveColor(PlotColor c) { return m_crWave = c, 1; }
int CWavePlot::SetGridColor(PlotColor c) { return m_crGrid = c, 1; }
int CWavePlot::SetLabelColor(PlotColor c) { return m_crLabel = c, 1; }
int CWavePlot::SetCursorColor(PlotColor c) { return m_crCursor = c, 1; }
int CWavePlot::SetDataBytes(int32_t bytes) { return m_nDataBytes = bytes, 1; }
int CWavePlot::SetBitsPerSample(uint8_t bits) { return m_nBitsPerSample = bits, 1; }
int CWavePlot::SetChannels(uint32_t channels) { return m_nChannels = channels, 1; }
int CWavePlot::SetSampleRate(uint32_t rate) { return m_nSampleRate = rate, 1; }
int CWavePlot::SetMouseMode(int32_t mode) { return m_nMouseMode.store(mode), 1; }
int CWavePlot::SetCursorPos(double pos) { return m_dCursorPos.store(pos), 1; }
int CWavePlot::SetDataSource(AudioDataSource source) { return m_pfnDataSource = source, 1; }

// Writes the raw edge without snapping, limiting to the clip or notifying; SetSelectionEdges does
// all three.
int CWavePlot::SetSelectionEdge(double value, int which)
{
    if (which == 1)
        m_dSelEdge1 = value;
    else if (which == 2)
        m_dSelEdge2 = value;
    else
        return 0;
    return 1;
}

int CWavePlot::GetSelectionEdge(double& out, int which) const
{
    if (which == 1)
        out = m_dSelEdge1;
    else if (which == 2)
        out = m_dSelEdge2;
    else
        return 0;
    return 1;
}

int CWavePlot::IsDragging() const
{
    // Read once, because SetPlaying may change the mode from another thread between the
    // comparisons.
    const int32_t mode = m_nMouseMode.load();
    return mode == kMouseNewSelection || mode == kMouseDragEdge1 || mode == kMouseDragEdge2;
}

// Axis 0 is the view in samples and axis 1 the amplitude range; any other axis returns 0 and
// leaves the outputs alone.
int CWavePlot::GetRange(double& lo, double& hi, int axis) const
{
    if (axis == 0) {
        lo = m_dViewStart;
        hi = m_dViewEnd;
    } else if (axis == 1) {
        lo = m_dAmpMin;
        hi = m_dAmpMax;
    } else {
        return 0;
    }
    return 1;
}

int CWavePlot::SetRange(double lo, double hi, int axis)
{
    if (axis == 0) {
        m_dViewStart = lo;
        m_dViewEnd = hi;
    } else if (axis == 1) {
        m_dAmpMin = lo;
        m_dAmpMax = hi;
    } else {
        return 0;
    }
    return 1;
}

int CWavePlot::GetFullRange(double& lo, double& hi, int axis) const
{
    if (m_nDataBytes <= 0)
        return 0;
    if (axis == 0) {
        lo = 0;
        // Ranges include both ends, so a clip of 1000 samples runs from 0 to 999.
        hi = double(SampleCount() - 1);
    } else if (axis == 1) {
        lo = kAmpLow;
        hi = kAmpHigh;
    } else {
        return 0;
    }
    return 1;
}

int CWavePlot::GetViewRange(double& lo, double& hi, int flag) const
{
    if (flag != 0)
        return 0;
    return GetRange(lo, hi, 0);
}

int CWavePlot::SetViewRange(double start, double end, int flag, int snap)
{
    if (flag != 0 || m_nDataBytes < 1)
        return 0;
    const double last = double(SampleCount() - 1);
    start = std::max(start, 0.0);
    end = std::min(end, last);
    // The unsnapped range has to be stored first, because SnapFirst and SnapLast derive the
    // samples per pixel from the current view.
    m_dViewStart = start;
    m_dViewEnd = end;
    if (snap == 0)
        return 1;
    double snapped;
    // On a channel 100 pixels wide, a view of 122 to 456 holds 335 samples, 3 per pixel. The start
    // falls back to 120 and the end moves on to 458, so both border columns are whole.
    if (SnapFirst(snapped, start))
        start = snapped;
    if (SnapLast(snapped, end))
        end = snapped;
    m_dViewStart = std::clamp(start, 0.0, std::max(last, 0.0));
    m_dViewEnd = std::clamp(end, 0.0, std::max(last, 0.0));
    return 1;
}

// Only stored: the rectangles are worked out from these two on each call, so nothing derived needs
// updating.
int CWavePlot::SetLayout(const PlotTextMetrics& metrics, const PlotRect& client)
{
    m_rcClient = client;
    m_tm = metrics;
    return 1;
}

// Margins are in text units to leave room for rulers and labels, and height and width are made
// even. The result is the area inside a one-pixel border. A client smaller than the margins gives
// an inverted rectangle, still with a return of 1.
int CWavePlot::GetChannelRect(PlotRect& out, const PlotRect& client, int kind) const
{
    if (kind < kChannelMono || kind > kChannelLower)
        return 0;
    const int32_t h = m_tm.height;
    const int32_t w = m_tm.aveCharWidth;
    PlotRect r{client.left + 9 * w, client.top + 3 * h, client.right - 3 * w, client.bottom - 2 * h};
    if ((r.bottom - r.top) % 2 != 0)
        r.bottom -= 1;
    if ((r.right - r.left) % 2 != 0)
        r.right -= 1;
    if (kind != kChannelMono) {
        // Two channels share the mono area with about one text height between them. With a text
        // height of 16 and an area from y 48 to 268, g is 110 - 8 = 102, giving 48 to 150 and 166
        // to 268 before the border is taken off.
        int32_t g = (r.bottom - r.top) / 2 - h / 2;
        if (g % 2 != 0)
            g -= 1;
        if (kind == kChannelUpper)
            r.bottom = r.top + g;
        else
            r.top = r.bottom - g;
    }
    out = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    return 1;
}

int CWavePlot::GetPlotRect(PlotRect& out) const
{
    PlotRect r;
    if (!GetChannelRect(r, m_rcClient, kChannelMono))
        return 0;
    // Puts the border back that GetChannelRect took off; for a two-channel clip this spans both
    // channels and the gap.
    out = InflateRect(r, 1);
    return 1;
}

// On a miss the output still holds the last channel tested, and OnMouseMove relies on that to map
// a pointer outside the plot. With no data or another channel count it is left untouched.
int CWavePlot::HitChannel(PlotRect& out, PlotPoint point) const
{
    if (m_nDataBytes <= 0)
        return 0;
    if (m_nChannels == 1) {
        GetChannelRect(out, m_rcClient, kChannelMono);
        return RectContains(out, point) ? 1 : 0;
    }
    if (m_nChannels != 2)
        return 0;
    GetChannelRect(out, m_rcClient, kChannelUpper);
    if (RectContains(out, point))
        return 1;
    GetChannelRect(out, m_rcClient, kChannelLower);
    return RectContains(out, point) ? 1 : 0;
}

int CWavePlot::SamplesPerPixel(int64_t& spp, const PlotRect& rect) const
{
    // Both ends of the view are visible samples, hence the 1.
    const double visible = m_dViewEnd - m_dViewStart + 1;
    if (visible == 0)
        return 0;
    double r = double(RectWidth(rect)) / visible;
    // Zoomed in past one sample per pixel, the result stays 1. Otherwise it is cut to a whole
    // number: 1000 samples on 300 pixels give 3.
    if (r > 1)
        r = 1;
    if (r == 0 || std::isnan(r))
        return 0;
    spp = int64_t(std::clamp(1 / r, -1.0e15, 1.0e15));
    return 1;
}

int32_t CWavePlot::SampleToPixelX(double sample, const PlotRect& rect) const
{
    const double width = RectWidth(rect);
    // A view of one sample puts it at the left edge rather than dividing by 0.
    const double span = m_dViewEnd - m_dViewStart;
    // The view's last sample lands on rect.right, one past the last column: with a view of 0 to
    // 999, a left of 73 and a width of 300, sample 999 maps to 373.
    return ToPixel(span != 0 ? rect.left + width * (sample - m_dViewStart) / span : rect.left);
}

int32_t CWavePlot::LevelToPixelY(double amplitude, const PlotRect& rect)
{
    const double height = RectHeight(rect);
    // The highest level is on the top row and the lowest on the bottom row, whatever amplitude
    // range is set. In a channel of 100 rows from y 49, level 0 gives 98.499 and so row 98.
    return ToPixel(rect.top + (height - 1) * (amplitude - kAmpHigh) / (kAmpLow - kAmpHigh));
}

int CWavePlot::DataToPixel(PlotPoint& out, double sample, double amplitude, const PlotRect& rect) const
{
    const double vs = m_dViewStart;
    const double ve = m_dViewEnd;
    out.x = SampleToPixelX(sample, rect);
    out.y = LevelToPixelY(amplitude, rect);
    // The pixel is filled in either way; the return value only tells whether it lies in view.
    // SelectionToPixels and CursorToPixel ignore it, so their results may lie outside the
    // rectangle.
    return sample >= std::min(vs, ve) && sample <= std::max(vs, ve) && out.x >= rect.left && out.x < rect.right &&
           amplitude >= m_dAmpMin && amplitude <= m_dAmpMax && out.y >= rect.top && out.y < rect.bottom;
}

// The inverse of DataToPixel, without limits: a point outside the rectangle gives a sample outside
// the view. With a view of 0 to 999 on 333 pixels, 100 pixels from the left is sample 300.
int CWavePlot::PixelToData(double& sample, double& amplitude, PlotPoint point, const PlotRect& rect) const
{
    const double width = RectWidth(rect);
    const double rows = RectHeight(rect) - 1;
    // A zero-width rectangle or a channel one pixel high maps to the view
    // start and the top level.
    sample = width != 0 ? m_dViewStart + (point.x - rect.left) * (m_dViewEnd - m_dViewStart) / width : m_dViewStart;
    amplitude = rows != 0 ? kAmpHigh + (point.y - rect.top) * (kAmpLow - kAmpHigh) / rows : kAmpHigh;
    return 1;
}

int CWavePlot::PixelToSample(double& sample, int32_t x, const PlotRect& rect) const
{
    double amplitude;
    return PixelToData(sample, amplitude, PlotPoint{x, 0}, rect);
}

int CWavePlot::SnapToColumn(double& out, double position, const PlotRect& rect, int which) const
{
    int64_t spp;
    // At one sample per pixel or finer, a column holds no group to align to and the caller's value
    // stands.
    if (!SamplesPerPixel(spp, rect) || spp <= 1)
        return 0;
    const int64_t n = SampleCount();
    // Written as a negation so that a NaN is refused too.
    if (!(position >= 0) || position > double(n - 1))
        return 0;
    // Columns are counted from sample 0, not from the view's start, so scrolling does not shift
    // them. With 10 samples per pixel, 123 is in column 12 and becomes 120 or 129; in a clip of
    // 125 samples the latter is held at 124.
    const int64_t column = int64_t(position) / spp;
    const int64_t first = column * spp;
    out = which == 1 ? double(first) : double(std::min(first + spp - 1, n - 1));
    return 1;
}

const PlotRect& CWavePlot::SnapRect(PlotRect& storage) const
{
    // Both channels have the same width, and only the width matters for snapping, so the upper one
    // stands for both.
    GetChannelRect(storage, m_rcClient, m_nChannels == 2 ? kChannelUpper : kChannelMono);
    return storage;
}

int CWavePlot::SnapFirst(double& out, double position) const
{
    // A negative position means unset; it is refused with the output unwritten, which lets
    // SetSelectionEdges keep its -1 values.
    if (position < 0)
        return 0;
    const double rounded = std::trunc(position + 0.5);
    out = rounded;
    PlotRect rect;
    // The result is ignored on purpose: when no column applies, the output keeps the rounded
    // sample.
    SnapToColumn(out, rounded, SnapRect(rect), 1);
    return 1;
}

int CWavePlot::SnapLast(double& out, double position) const
{
    if (position < 0)
        return 0;
    const double rounded = std::trunc(position + 0.5);
    out = rounded;
    PlotRect rect;
    SnapToColumn(out, rounded, SnapRect(rect), 2);
    return 1;
}

// The pixels come in edge order, not left to right: x1 exceeds x2 when edge 1 was dragged past
// edge 2.
int CWavePlot::SelectionToPixels(int32_t& x1, int32_t& x2, const PlotRect& rect) const
{
    if (m_dSelEdge1 < 0 || m_dSelEdge2 < 0)
        return 0;
    PlotPoint p;
    DataToPixel(p, m_dSelEdge1, 0, rect);
    x1 = p.x;
    DataToPixel(p, m_dSelEdge2, 0, rect);
    x2 = p.x;
    return 1;
}

int CWavePlot::CursorToPixel(int32_t& x, const PlotRect& rect) const
{
    // Read once, as the playback thread may move or hide the cursor between the test and the
    // mapping.
    const double pos = m_dCursorPos.load();
    if (pos < 0)
        return 0;
    PlotPoint p;
    DataToPixel(p, pos, 0, rect);
    x = p.x;
    return 1;
}

int CWavePlot::HitTestSelection(int32_t x, const PlotRect& rect) const
{
    int32_t x1;
    int32_t x2;
    if (!SelectionToPixels(x1, x2, rect))
        return -1;
    // Edge 1 wins where the grab zones overlap: with edges at 100 and 104, x 103 returns 1. A
    // result of 3 means between the edges, -1 elsewhere or no selection. The 64-bit difference
    // cannot overflow.
    if (std::abs(int64_t(x) - x1) <= kEdgeGrabPixels)
        return 1;
    if (std::abs(int64_t(x) - x2) <= kEdgeGrabPixels)
        return 2;
    if (x >= std::min(x1, x2) && x <= std::max(x1, x2))
        return 3;
    return -1;
}

// Bit 1 of flags sets edge 1 from a, bit 2 sets edge 2 from b; an edge without its bit is never
// written. Passing -1 for both with flags 3 clears the selection.
int CWavePlot::SetSelectionEdges(double a, double b, int flags)
{
    if (m_nMouseMode.load() == kMouseLocked)
        return 0;
    // An edge never lies beyond the clip's last sample.
    const double last = double(SampleCount() - 1);
    if ((flags & 1) != 0)
        m_dSelEdge1 = (m_nDataBytes > 0 && a > last) ? last : a;
    if ((flags & 2) != 0)
        m_dSelEdge2 = (m_nDataBytes > 0 && b > last) ? last : b;
    // Copies taken before snapping, so both steps below agree on which edge is the lower one.
    const double e1 = m_dSelEdge1;
    const double e2 = m_dSelEdge2;
    const double lo = e1 < e2 ? e1 : e2;
    const double hi = e1 <= e2 ? e2 : e1;
    double snapped;
    // The lower edge goes to its column's first sample and the upper to its last. With 10 samples
    // per pixel, both edges at 123 become 120 and 129, so a new selection covers at least one
    // whole column.
    if (SnapFirst(snapped, lo)) {
        if (e1 <= e2) {
            if ((flags & 1) != 0)
                m_dSelEdge1 = snapped;
        } else if ((flags & 2) != 0) {
            m_dSelEdge2 = snapped;
        }
    }
    if (SnapLast(snapped, hi)) {
        if (e1 <= e2) {
            if ((flags & 2) != 0)
                m_dSelEdge2 = snapped;
        } else if ((flags & 1) != 0) {
            m_dSelEdge1 = snapped;
        }
    }
    NotifySelection();
    return 1;
}

// Unlike the mouse path, this neither snaps to columns nor checks the playing lock. The edges may
// come in reverse order, since GetSelection sorts them.
int CWavePlot::SetSelection(double a, double b)
{
    const double last = double(SampleCount() - 1);
    if (a < 0) {
        m_dSelEdge1 = -1;
        m_dSelEdge2 = -1;
    } else {
        m_dSelEdge1 = std::min(std::max(a, 0.0), last);
        m_dSelEdge2 = (b < 0 || b > last) ? last : b;
    }
    NotifySelection();
    return 1;
}

int CWavePlot::GetSelection(int32_t& lo, int32_t& hi) const
{
    const double small = std::min(m_dSelEdge1, m_dSelEdge2);
    const double large = std::max(m_dSelEdge1, m_dSelEdge2);
    lo = int32_t(std::clamp(small, -1.0, 2147483647.0));
    hi = int32_t(std::clamp(large, -1.0, 2147483647.0));
    // One unset edge is enough for both to be reported as -1. The limits above keep the conversion
    // to 32 bits defined.
    if (lo < 0 || hi < 0)
        lo = hi = -1;
    return 1;
}

int CWavePlot::NotifySelection() const
{
    if (m_pfnDataSource) {
        int32_t lo;
        int32_t hi;
        GetSelection(lo, hi);
        // Called synchronously on the caller's thread, at each mouse step that sets an edge, even
        // if the value stays the same; a cleared selection is sent as -1, -1.
        m_pfnDataSource(kDataSelection, 0, lo, hi);
    }
    return 1;
}

int CWavePlot::OnMouseDown(uint32_t, PlotPoint point)
{
    if (m_nMouseMode.load() == kMouseLocked)
        return 0;
    PlotRect rect;
    if (!HitChannel(rect, point))
        return 0;
    const int hit = HitTestSelection(point.x, rect);
    double s;
    PixelToSample(s, point.x, rect);
    m_nMouseMode.store(kMouseIdle);
    switch (hit) {
    case 1:
        m_nMouseMode.store(kMouseDragEdge1);
        // The grabbed edge jumps to the pointer at once, before any move.
        SetSelectionEdges(s, -1, 1);
        break;
    case 2:
        m_nMouseMode.store(kMouseDragEdge2);
        SetSelectionEdges(-1, s, 2);
        break;
    case 3:
        // A press inside the selection clears it and starts no drag, while one outside clears it
        // and arms a new one.
        SetSelectionEdges(-1, -1, 3);
        break;
    default:
        SetSelectionEdges(-1, -1, 3);
        m_nMouseMode.store(kMouseNewSelection);
        break;
    }
    return 1;
}

int CWavePlot::OnMouseMove(uint32_t, PlotPoint point)
{
    if (m_nMouseMode.load() == kMouseLocked)
        return 0;
    int hit = -1;
    PlotRect rect{};
    const bool inside = HitChannel(rect, point) != 0;
    if (inside)
        hit = HitTestSelection(point.x, rect);
    int result = 0;
    // The same conditions under which HitChannel fills rect, so the mapping below has a real
    // rectangle even when the pointer is outside.
    if (m_nDataBytes > 0 && (m_nChannels == 1 || m_nChannels == 2)) {
        double s;
        PixelToSample(s, point.x, rect);
        s = std::clamp(s, 0.0, double(SampleCount() - 1));
        int32_t mode = m_nMouseMode.load();
        // The first move after the press sets both edges, and the next one picks the edge to drag
        // by direction. If the first gave 120 to 129, a move to 150 continues with edge 2 and one
        // to 110 with edge 1.
        if (mode == kMouseNewSelection && m_dSelEdge1 >= 0 && m_dSelEdge2 >= 0) {
            mode = s <= m_dSelEdge1 ? kMouseDragEdge1 : kMouseDragEdge2;
            m_nMouseMode.store(mode);
        }
        if (mode == kMouseNewSelection)
            result = SetSelectionEdges(s, s, 3);
        else if (mode == kMouseDragEdge1)
            result = SetSelectionEdges(s, -1, 1);
        else if (mode == kMouseDragEdge2)
            result = SetSelectionEdges(-1, s, 2);
    }
    m_mouseCursor = (hit == 1 || hit == 2 || IsDragging()) ? PlotCursor::SizeWE : PlotCursor::Arrow;
    return result;
}

int CWavePlot::OnMouseUp(uint32_t, PlotPoint)
{
    // A release during playback must not lift the lock, which only SetPlaying or ResetRanges
    // should end here.
    if (m_nMouseMode.load() == kMouseLocked)
        return 0;
    m_nMouseMode.store(kMouseIdle);
    m_mouseCursor = PlotCursor::Arrow;
    return 1;
}

int CWavePlot::SetPlaying(int on)
{
    if (on == 1) {
        // Overwrites a drag in progress, so playback ends it.
        m_nMouseMode.store(kMouseLocked);
    } else {
        int32_t locked = kMouseLocked;
        // Only a lock is released: if the mode is anything else, the exchange fails and leaves it
        // alone.
        m_nMouseMode.compare_exchange_strong(locked, kMouseIdle);
    }
    return 1;
}

int CWavePlot::ZoomStep(int in)
{
    PlotRect rect;
    int64_t spp;
    if (m_nDataBytes <= 0 || !GetChannelRect(rect, m_rcClient, kChannelMono) || !SamplesPerPixel(spp, rect))
        return 0;
    if (in == 1 && spp <= 1)
        return 0;
    const double centre = (m_dViewEnd + m_dViewStart) * 0.5;
    double half = (m_dViewEnd - m_dViewStart) * 0.5;
    // Around the centre, 100 to 900 becomes 300 to 700 zooming in. Zooming out, 0 to 200 would be
    // -100 to 300 and is cut to 0 to 300, so near a clip end the view grows by less than double.
    half = in == 1 ? half * 0.5 : half * 2;
    double start = centre - half;
    double end = centre + half;
    // A view of a single sample has no width to scale, so it is refused in both directions.
    if (!(start < end))
        return 0;
    start = std::max(start, 0.0);
    end = std::min(end, double(SampleCount() - 1));
    SetViewRange(start, end, 0, 1);
    return 1;
}

int CWavePlot::CanZoom(int in) const
{
    if (m_nDataBytes <= 0)
        return 0;
    if (in == 1) {
        PlotRect rect;
        int64_t spp;
        return GetChannelRect(rect, m_rcClient, kChannelMono) && SamplesPerPixel(spp, rect) && spp > 1;
    }
    // Zooming out is offered until the view is exactly the whole clip.
    return m_dViewStart != 0 || m_dViewEnd != double(SampleCount() - 1);
}

int CWavePlot::GetScrollInfo(PlotScrollInfo& out) const
{
    if (m_nDataBytes <= 0)
        return 0;
    const int64_t last = SampleCount() - 1;
    out.min = 0;
    out.max = last;
    // The distance between the ends, one less than the samples shown: 100 to 199 gives 99.
    out.page = int64_t(m_dViewEnd - m_dViewStart);
    out.pos = int64_t(m_dViewStart);
    out.enabled = !(last == 0 || (m_dViewEnd >= double(last) && m_dViewStart <= 0));
    return 1;
}

int64_t CWavePlot::ScrollPosition(const PlotScrollInfo& info, PlotScrollCode code, int64_t pos, int64_t trackPos)
{
    // All in signed 64 bits: a step left of the start must come out negative
    // and be held at the start, not wrap round to a huge position.
    const int64_t p = info.pos;
    const int64_t page = std::max<int64_t>(info.page, 0);
    int64_t next = p;
    switch (code) {
    case PlotScrollCode::LineLeft:
        // A line step is a tenth of the page: from 50 with a page of 1000 this is -50, held at 0.
        next = std::max(info.min, std::max<int64_t>(0, p - page / 10));
        break;
    case PlotScrollCode::LineRight:
        next = std::min(info.max, std::max<int64_t>(0, p + page / 10));
        break;
    case PlotScrollCode::PageLeft:
        next = std::max(info.min, p - page);
        break;
    case PlotScrollCode::PageRight:
        next = p + page >= info.max ? info.max - page : p + page;
        break;
    case PlotScrollCode::ThumbPosition:
    case PlotScrollCode::ThumbTrack:
        // The control passes one value as both, so for it the choice makes no difference.
        next = info.max >= 32767 ? trackPos : pos;
        break;
    case PlotScrollCode::Other:
        return p;
    }
    // A scroll bar's thumb goes no further than its page allows.
    const int64_t highest = std::max(info.min, info.max - std::max<int64_t>(page - 1, 0));
    // With max 999 and page 99 the highest position is 901; a page right from 850 gives 949 and is
    // held there.
    return std::clamp(next, info.min, highest);
}

int CWavePlot::ScrollViewTo(int64_t position)
{
    if (m_nDataBytes < 1)
        return 0;
    const int64_t last = SampleCount() - 1;
    const double width = m_dViewEnd - m_dViewStart;
    int64_t start = std::max<int64_t>(position, 0);
    start = std::max<int64_t>(0, std::min(start, last - int64_t(width)));
    // Already there: returning early keeps the view exactly as it is instead of snapping it again.
    if (start == int64_t(m_dViewStart))
        return 1;
    // The end-most start shows the clip's last sample; any other snaps.
    double first = double(start);
    double snapped;
    // With 1004 samples, a width of 499 and 5 samples per pixel, the end-most start is 504.
    // Snapped to 500 the view would end at 999 and hide the last four samples.
    if (start < last - int64_t(width) && SnapFirst(snapped, first))
        first = snapped;
    m_dViewStart = first;
    m_dViewEnd = std::min(first + width, double(last));
    return 1;
}

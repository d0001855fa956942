#include "tvk/waveview/ui/plot_canvas.h"

#include <algorithm>
#include <memory>

#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/window.h>

namespace {

// One period of a dotted line: kPlotDotLength pixels of the colour, as many
// transparent, along x (across) or y.
wxBitmap DotPeriod(PlotColor color, bool across)
{
    const int period = 2 * kPlotDotLength;
    wxImage image(across ? period : 1, across ? 1 : period);
    image.SetAlpha();
    for (int i = 0; i < period; ++i) {
        const int x = across ? i : 0;
        const int y = across ? 0 : i;
        image.SetRGB(x, y, PlotRed(color), PlotGreen(color), PlotBlue(color));
        image.SetAlpha(x, y, i < kPlotDotLength ? 255 : 0);
    }
    return wxBitmap(image, 32);
}

// Each dotted rectangle is filled with the repeating period, laid from the
// rectangle's own left or top end.
void FillDots(wxGraphicsContext& gc, const PlotDrawOp& op)
{
    const wxBrush across(DotPeriod(op.color, true));
    const wxBrush down(DotPeriod(op.color, false));
    for (const PlotRect& r : op.rects) {
        gc.PushState();
        gc.Translate(r.left, r.top);
        gc.SetBrush(r.bottom - r.top == 1 ? across : down);
        gc.DrawRectangle(0, 0, r.right - r.left, r.bottom - r.top);
        gc.PopState();
    }
}

PlotTextMetrics MetricsOf(const wxDC& dc)
{
    wxCoord width = 0;
    wxCoord height = 0;
    wxCoord descent = 0;
    wxCoord leading = 0;
    dc.GetTextExtent("Xg", &width, &height, &descent, &leading);
    return {int32_t(dc.GetCharHeight()), int32_t(dc.GetCharWidth()), int32_t(leading)};
}

}  // namespace

CDcTextMeasure::CDcTextMeasure(wxDC& dc, const wxFont& font) : m_dc(dc) { m_dc.SetFont(font); }

PlotTextMetrics CDcTextMeasure::Metrics() const { return MetricsOf(m_dc); }

PlotSize CDcTextMeasure::Extent(const std::string& text) const
{
    const wxSize size = m_dc.GetTextExtent(wxString::FromUTF8(text));
    return {int32_t(size.x), int32_t(size.y)};
}

PlotTextMetrics WindowTextMetrics(wxWindow* window)
{
    wxClientDC dc(window);
    dc.SetFont(window->GetFont());
    return MetricsOf(dc);
}

wxColour ToWxColour(PlotColor color) { return wxColour(PlotRed(color), PlotGreen(color), PlotBlue(color)); }

namespace {

// The pixels of an image surface a context draws on as they are: 24-bit RGB or
// 32-bit ARGB, untransformed and unclipped, so that a rectangle of the list is
// that rectangle of pixels.
struct PixelTarget {
    cairo_surface_t* surface = nullptr;
    unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

bool PixelTargetOf(cairo_t* cr, PixelTarget& out)
{
    cairo_surface_t* surface = cr ? cairo_get_target(cr) : nullptr;
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32)
        return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double dx = 0;
    double dy = 0;
    double sx = 1;
    double sy = 1;
    cairo_surface_get_device_offset(surface, &dx, &dy);
    cairo_surface_get_device_scale(surface, &sx, &sy);
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || m.x0 != 0 || m.y0 != 0 || dx != 0 || dy != 0 || sx != 1 ||
        sy != 1)
        return false;
    out.surface = surface;
    out.width = cairo_image_surface_get_width(surface);
    out.height = cairo_image_surface_get_height(surface);
    out.stride = cairo_image_surface_get_stride(surface);
    double x1;
    double y1;
    double x2;
    double y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    if (x1 > 0 || y1 > 0 || x2 < out.width || y2 < out.height)
        return false;
    cairo_surface_flush(surface);
    out.data = cairo_image_surface_get_data(surface);
    return out.data != nullptr;
}

// A fill or an inversion set on the pixels, cut to the image. Both formats keep
// a pixel as one native 32-bit word, blue in the low byte; an opaque ARGB pixel
// has alpha 0xFF in the top byte, which RGB ignores.
void SetPixels(const PixelTarget& target, const PlotDrawOp& op)
{
    const bool invert = op.kind == PlotDrawOp::Kind::Invert;
    const uint32_t value =
        0xFF000000u | uint32_t(PlotRed(op.color)) << 16 | uint32_t(PlotGreen(op.color)) << 8 | PlotBlue(op.color);
    for (const PlotRect& r : op.rects) {
        const int left = std::max(r.left, 0);
        const int right = std::min(r.right, target.width);
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, target.height); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(target.data + size_t(y) * size_t(target.stride));
            if (invert)
                for (int x = left; x < right; ++x)
                    row[x] ^= 0x00FFFFFFu;
            else
                std::fill(row + std::min(left, right), row + right, value);
        }
    }
}

bool OnPixels(const PlotDrawOp& op) { return op.kind == PlotDrawOp::Kind::Fill || op.kind == PlotDrawOp::Kind::Invert; }

}  // namespace

std::unique_ptr<wxGraphicsContext> PlotContextOf(wxDC& dc)
{
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
    if (!gc)
        return gc;
    gc->SetAntialiasMode(wxANTIALIAS_NONE);
    gc->SetInterpolationQuality(wxINTERPOLATION_NONE);
    gc->SetPen(wxNullPen);
    return gc;
}

void DrawThroughContext(wxGraphicsContext& gc, const PlotDrawOp& op, const wxFont& font)
{
    if (op.kind == PlotDrawOp::Kind::Text) {
        gc.SetFont(font, ToWxColour(op.color));
        gc.DrawText(wxString::FromUTF8(op.text), op.at.x, op.at.y);
        return;
    }
    if (op.kind == PlotDrawOp::Kind::Dots) {
        FillDots(gc, op);
        return;
    }
    wxGraphicsPath path = gc.CreatePath();
    for (const PlotRect& r : op.rects)
        path.AddRectangle(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (op.kind == PlotDrawOp::Kind::Invert) {
        // |white - pixel| flips every colour bit of an opaque pixel.
        gc.SetCompositionMode(wxCOMPOSITION_DIFF);
        gc.SetBrush(wxBrush(*wxWHITE));
        gc.FillPath(path, wxWINDING_RULE);
        gc.SetCompositionMode(wxCOMPOSITION_OVER);
    } else {
        gc.SetBrush(wxBrush(ToWxColour(op.color)));
        gc.FillPath(path, wxWINDING_RULE);
    }
}

void ExecuteDrawList(wxDC& dc, const PlotDrawList& list, const wxFont& font)
{
    const std::unique_ptr<wxGraphicsContext> gc = PlotContextOf(dc);
    if (!gc)
        return;
    PixelTarget target;
    const bool direct = gc->GetRenderer() == wxGraphicsRenderer::GetCairoRenderer() &&
                        PixelTargetOf(static_cast<cairo_t*>(gc->GetNativeContext()), target);
    for (const PlotDrawOp& op : list.Ops()) {
        if (direct && OnPixels(op)) {
            // What the context drew before is in the pixels once flushed.
            cairo_surface_flush(target.surface);
            SetPixels(target, op);
            cairo_surface_mark_dirty(target.surface);
            continue;
        }
        DrawThroughContext(*gc, op, font);
    }
}

bool ExecuteOnPixels(cairo_t* cr, const PlotDrawList& list)
{
    for (const PlotDrawOp& op : list.Ops())
        if (!OnPixels(op))
            return false;
    PixelTarget target;
    if (!PixelTargetOf(cr, target))
        return false;
    for (const PlotDrawOp& op : list.Ops())
        SetPixels(target, op);
    cairo_surface_mark_dirty(target.surface);
    return true;
}

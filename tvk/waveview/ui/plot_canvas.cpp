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

void ExecuteDrawList(wxDC& dc, const PlotDrawList& list, const wxFont& font)
{
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
    if (!gc)
        return;
    gc->SetAntialiasMode(wxANTIALIAS_NONE);
    gc->SetInterpolationQuality(wxINTERPOLATION_NONE);
    gc->SetPen(wxNullPen);
    for (const PlotDrawOp& op : list.Ops()) {
        if (op.kind == PlotDrawOp::Kind::Text) {
            gc->SetFont(font, ToWxColour(op.color));
            gc->DrawText(wxString::FromUTF8(op.text), op.at.x, op.at.y);
            continue;
        }
        if (op.kind == PlotDrawOp::Kind::Dots) {
            FillDots(*gc, op);
            continue;
        }
        wxGraphicsPath path = gc->CreatePath();
        for (const PlotRect& r : op.rects)
            path.AddRectangle(r.left, r.top, r.right - r.left, r.bottom - r.top);
        if (op.kind == PlotDrawOp::Kind::Invert) {
            // |white - pixel| flips every colour bit of an opaque pixel.
            gc->SetCompositionMode(wxCOMPOSITION_DIFF);
            gc->SetBrush(wxBrush(*wxWHITE));
            gc->FillPath(path, wxWINDING_RULE);
            gc->SetCompositionMode(wxCOMPOSITION_OVER);
        } else {
            gc->SetBrush(wxBrush(ToWxColour(op.color)));
            gc->FillPath(path, wxWINDING_RULE);
        }
    }
}

bool ExecuteOnPixels(cairo_t* cr, const PlotDrawList& list)
{
    cairo_surface_t* surface = cr ? cairo_get_target(cr) : nullptr;
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32)
        return false;
    for (const PlotDrawOp& op : list.Ops())
        if (op.kind != PlotDrawOp::Kind::Fill && op.kind != PlotDrawOp::Kind::Invert)
            return false;
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data)
        return false;
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Both formats keep a pixel as one native 32-bit word, blue in the low
    // byte; an opaque ARGB pixel has alpha 0xFF in the top byte, which RGB
    // ignores.
    for (const PlotDrawOp& op : list.Ops()) {
        const bool invert = op.kind == PlotDrawOp::Kind::Invert;
        const uint32_t value =
            0xFF000000u | uint32_t(PlotRed(op.color)) << 16 | uint32_t(PlotGreen(op.color)) << 8 | PlotBlue(op.color);
        for (const PlotRect& r : op.rects) {
            const int left = std::max(r.left, 0);
            const int right = std::min(r.right, width);
            for (int y = std::max(r.top, 0); y < std::min(r.bottom, height); ++y) {
                auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
                for (int x = left; x < right; ++x)
                    row[x] = invert ? row[x] ^ 0x00FFFFFFu : value;
            }
        }
    }
    cairo_surface_mark_dirty(surface);
    return true;
}

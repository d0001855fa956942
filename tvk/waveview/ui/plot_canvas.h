// Executes the plot's draw lists on a wx device context: fills in runs of one
// colour as one path, antialiasing off so rectangles cover whole pixels, dotted
// lines as a repeating pattern with transparent gaps, inversions as a
// difference with white, and texts in the label font; on an image in memory,
// fills and inversions are set straight on its pixels.
#pragma once

#include <cairo.h>

#include <memory>

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/graphics.h>

#include "tvk/waveview/plot_draw_list.h"
#include "tvk/waveview/plot_painter.h"

// Metrics and extents of a font on a device context.
class CDcTextMeasure : public CPlotTextMeasure {
public:
    CDcTextMeasure(wxDC& dc, const wxFont& font);
    PlotTextMetrics Metrics() const override;
    PlotSize Extent(const std::string& text) const override;

private:
    wxDC& m_dc;
};

// The metrics of the font a window draws with by default.
PlotTextMetrics WindowTextMetrics(wxWindow* window);

wxColour ToWxColour(PlotColor color);

// On a DC whose graphics context draws untransformed on an image in memory (a
// memory DC's bitmap), fills and inversions are set straight on its pixels and
// only texts and dots go through the context: the same pixels, without
// turning thousands of rectangles into paths. Elsewhere every op goes through
// the context.
void ExecuteDrawList(wxDC& dc, const PlotDrawList& list, const wxFont& font);

// A graphics context on the DC set up to draw the lists: antialiasing and
// interpolation off, no pen. Null where the DC has none.
std::unique_ptr<wxGraphicsContext> PlotContextOf(wxDC& dc);
// One op drawn through the context, texts in `font`.
void DrawThroughContext(wxGraphicsContext& gc, const PlotDrawOp& op, const wxFont& font);

// Executes a list of fills and inversions on the pixels of the image surface
// the context draws on (24-bit RGB or 32-bit ARGB, every pixel opaque,
// untransformed and unclipped), cut to the image: the pixels ExecuteDrawList
// paints, without a graphics context, so that it allocates nothing. False, with
// nothing drawn, for a list with texts or dots or a surface of another kind.
bool ExecuteOnPixels(cairo_t* cr, const PlotDrawList& list);

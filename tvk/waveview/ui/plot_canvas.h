// Executes the plot's draw lists on a wx device context: fills in runs of one
// colour as one path, antialiasing off so rectangles cover whole pixels, dotted
// lines as a repeating pattern with transparent gaps, inversions as a
// difference with white, and texts in the label font.
#pragma once

#include <wx/dc.h>
#include <wx/font.h>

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

void ExecuteDrawList(wxDC& dc, const PlotDrawList& list, const wxFont& font);

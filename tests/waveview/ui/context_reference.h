// A draw list executed op by op through a graphics context, none of its
// fills or inversions set straight on the pixels: the plain way the control's
// direct pixels are held to, by the tests and the benchmarks alike.
#pragma once

#include <memory>

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/graphics.h>

#include "tvk/waveview/plot_draw_list.h"
#include "tvk/waveview/ui/plot_canvas.h"

inline void ExecuteThroughContext(wxDC& dc, const PlotDrawList& list, const wxFont& font)
{
    const std::unique_ptr<wxGraphicsContext> gc = PlotContextOf(dc);
    if (!gc)
        return;
    for (const PlotDrawOp& op : list.Ops())
        DrawThroughContext(*gc, op, font);
}

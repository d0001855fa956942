// The wave of a shown clip drawn from columns read sample by sample, without
// a level summary: what the plot's render must paint for its wave.
#pragma once

#include <cstdint>
#include <vector>

#include "tvk/waveview/plot_draw_list.h"
#include "tvk/waveview/plot_painter.h"
#include "tvk/waveview/wave_plot.h"
#include "waveview/fake_clip_source.h"

// The polyline of one channel (1 or 2) of the clip in the plot's view, every
// column scanned, or through `summary` when one is given.
inline std::vector<PlotPoint> WavePolyline(const CWavePlot& plot, const FakeClip& clip, int channel,
                                           const CLevelSummary* summary = nullptr)
{
    const std::vector<int16_t>& samples = channel == 1 ? clip.left : clip.right;
    PlotRect rect;
    plot.GetChannelRect(rect, plot.GetClientRect(), clip.right.empty() ? kChannelMono : channel);
    std::vector<PlotPoint> points;
    if (!plot.BuildWavePolyline(points, samples.data(), int64_t(samples.size() * 2), rect, summary))
        points.clear();
    return points;
}

// Every channel's scanned wave drawn into the list in the plot's wave colour,
// each cut to its channel rectangle.
inline void DrawScannedWave(const CWavePlot& plot, const FakeClip& clip, PlotDrawList& list)
{
    const int channels = clip.right.empty() ? 1 : 2;
    for (int channel = 1; channel <= channels; ++channel) {
        PlotRect rect;
        plot.GetChannelRect(rect, plot.GetClientRect(), channels == 1 ? kChannelMono : channel);
        int64_t spp;
        const bool columns = plot.SamplesPerPixel(spp, rect) && spp > 1;
        list.SetClip(rect);
        CWavePlotPainter::DrawPolyline(list, WavePolyline(plot, clip, channel), plot.GetWaveColor(), columns);
        list.RemoveClip();
    }
}

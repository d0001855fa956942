// The engine behind the waveform control, free of any window: what the display
// knows about the clip, the visible sample range, the selection, the play
// cursor and the mouse mode; the layout of the channel rectangles; the mapping
// between samples, amplitudes and pixels; snapping to pixel columns; the mouse
// state machine; zoom and scroll steps; ruler ticks; and the render of the
// whole display into a draw list. Every selection change is reported through
// the data source (code 0x200).
//
// Axis 0 is time in sample positions of one channel, axis 1 the signed 16-bit
// amplitude. Operations answer 1 or 0 and hand results back through
// out-parameters.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "tvk/app/audio_data_source.h"
#include "tvk/waveview/level_summary.h"
#include "tvk/waveview/plot_draw_list.h"
#include "tvk/waveview/plot_painter.h"
#include "tvk/waveview/plot_types.h"

enum : int32_t {
    kMouseIdle = 0,
    kMouseNewSelection = 1,
    kMouseDragEdge1 = 2,
    kMouseDragEdge2 = 3,
    kMouseLocked = 5,  // while the clip plays
};

// Channel rectangle kinds: the one channel of a mono clip, the upper and the
// lower channel of a stereo clip.
enum : int {
    kChannelMono = 0,
    kChannelUpper = 1,
    kChannelLower = 2,
};

// What a horizontal scroll bar shows of the view, in sample positions.
struct PlotScrollInfo {
    bool enabled;
    int64_t min;
    int64_t max;
    int64_t page;  // the view's width minus one sample
    int64_t pos;
};

enum class PlotScrollCode { LineLeft, LineRight, PageLeft, PageRight, ThumbPosition, ThumbTrack, Other };

class CWavePlot {
public:
    CWavePlot();
    CWavePlot(const CWavePlot&) = delete;
    CWavePlot& operator=(const CWavePlot&) = delete;

    void SetDefaults();
    void ResetRanges();

    int SetBackColor(PlotColor c);
    PlotColor GetBackColor() const { return m_crBack; }
    int SetPlotColor(PlotColor c);
    PlotColor GetPlotColor() const { return m_crPlot; }
    int SetWaveColor(PlotColor c);
    PlotColor GetWaveColor() const { return m_crWave; }
    int SetGridColor(PlotColor c);
    PlotColor GetGridColor() const { return m_crGrid; }
    int SetLabelColor(PlotColor c);
    PlotColor GetLabelColor() const { return m_crLabel; }
    int SetCursorColor(PlotColor c);
    PlotColor GetCursorColor() const { return m_crCursor; }
    PlotColor GetFrameColor() const { return m_crFrame; }
    int32_t GetGridPenStyle() const { return m_nGridPenStyle; }
    int SetDataBytes(int32_t bytes);
    int32_t GetDataBytes() const { return m_nDataBytes; }
    int SetBitsPerSample(uint8_t bits);
    uint8_t GetBitsPerSample() const { return m_nBitsPerSample; }
    int SetChannels(uint32_t channels);
    uint32_t GetChannels() const { return m_nChannels; }
    int SetSampleRate(uint32_t rate);
    uint32_t GetSampleRate() const { return m_nSampleRate; }
    // Mouse mode and play cursor may be written from the playback thread.
    int SetMouseMode(int32_t mode);
    int32_t GetMouseMode() const { return m_nMouseMode.load(); }
    int SetCursorPos(double pos);
    double GetCursorPos() const { return m_dCursorPos.load(); }
    int SetDataSource(AudioDataSource source);
    int SetSelectionEdge(double value, int which);
    int GetSelectionEdge(double& out, int which) const;
    int IsDragging() const;
    // The shape the last mouse event asked for.
    PlotCursor GetMouseCursor() const { return m_mouseCursor; }

    // Ranges.
    int GetRange(double& lo, double& hi, int axis) const;
    int SetRange(double lo, double hi, int axis);
    int GetFullRange(double& lo, double& hi, int axis) const;
    int GetViewRange(double& lo, double& hi, int flag) const;
    int SetViewRange(double start, double end, int flag, int snap);

    // Layout and geometry. `metrics` are those of the window's default font.
    int SetLayout(const PlotTextMetrics& metrics, const PlotRect& client);
    const PlotRect& GetClientRect() const { return m_rcClient; }
    int GetChannelRect(PlotRect& out, const PlotRect& client, int kind) const;
    int GetPlotRect(PlotRect& out) const;
    int HitChannel(PlotRect& out, PlotPoint point) const;

    // Mapping.
    int SamplesPerPixel(int64_t& spp, const PlotRect& rect) const;
    int DataToPixel(PlotPoint& out, double sample, double amplitude, const PlotRect& rect) const;
    // DataToPixel's two coordinates on their own, for callers that map many
    // levels at one sample position.
    int32_t SampleToPixelX(double sample, const PlotRect& rect) const;
    static int32_t LevelToPixelY(double amplitude, const PlotRect& rect);
    int PixelToData(double& sample, double& amplitude, PlotPoint point, const PlotRect& rect) const;
    int PixelToSample(double& sample, int32_t x, const PlotRect& rect) const;
    int SnapToColumn(double& out, double position, const PlotRect& rect, int which) const;
    int SnapFirst(double& out, double position) const;
    int SnapLast(double& out, double position) const;
    int SelectionToPixels(int32_t& x1, int32_t& x2, const PlotRect& rect) const;
    int CursorToPixel(int32_t& x, const PlotRect& rect) const;
    int HitTestSelection(int32_t x, const PlotRect& rect) const;

    // Selection.
    int SetSelectionEdges(double a, double b, int flags);
    int SetSelection(double a, double b);
    int GetSelection(int32_t& lo, int32_t& hi) const;
    int NotifySelection() const;

    // Mouse; each answers 1 when the display must be redrawn.
    int OnMouseDown(uint32_t flags, PlotPoint point);
    int OnMouseMove(uint32_t flags, PlotPoint point);
    int OnMouseUp(uint32_t flags, PlotPoint point);
    int SetPlaying(int on);

    // Zoom, in = 1 for in and 0 for out.
    int ZoomStep(int in);
    int CanZoom(int in) const;

    // Scrolling. The scroll bar state of the view; 0 without a clip.
    int GetScrollInfo(PlotScrollInfo& out) const;
    // The scroll bar position a scroll code leads to from `info`, as far as a
    // scroll bar lets its thumb go.
    static int64_t ScrollPosition(const PlotScrollInfo& info, PlotScrollCode code, int64_t pos, int64_t trackPos);
    // Moves the view to start near `position` with its width kept: only the
    // start snaps to a pixel column.
    int ScrollViewTo(int64_t position);

    // Ruler ticks.
    int BytesToMilliseconds(double& ms, int64_t bytes) const;
    int MillisecondsToSamples(int64_t& samples, double ms) const;
    static void NiceTickStep(double lo, double hi, int64_t n, double& first, double& step);
    int BuildTimeTicks(std::vector<PlotPoint>& points, double& firstLabelMs, double& stepMs,
                       const PlotRect& rect) const;
    int BuildAmplitudeTicks(std::vector<PlotPoint>& points, double& first, double& step, const PlotRect& rect) const;
    int BuildTicks(std::vector<PlotPoint>& points, double& first, double& step, const PlotRect& rect,
                   int axis) const;

    // Drawing. Render draws everything that does not move with the mouse: the
    // background and per channel the plot area, rulers, wave and frame. Paint
    // draws what goes over that image: the inverted selection and the cursor.
    int Render(PlotDrawList& list, const CPlotTextMeasure& labels, int reset);
    int Paint(PlotDrawList& overlay, const PlotRect& client) const;
    // Wave points of one channel; without a summary every column is read sample
    // by sample.
    int BuildWavePolyline(std::vector<PlotPoint>& points, const int16_t* samples, int64_t byteCount,
                          const PlotRect& rect, const CLevelSummary* summary) const;
    int64_t SummaryMemoryBytes() const;

private:
    int64_t SampleCount() const { return m_nDataBytes / 2; }
    const PlotRect& SnapRect(PlotRect& storage) const;
    int DrawChannel(PlotDrawList& list, const CPlotTextMeasure& labels, const std::vector<PlotPoint>& polyline,
                    const PlotRect& rect, int index) const;
    int DrawAxis(PlotDrawList& list, const CPlotTextMeasure& labels, const PlotRect& rect, int axis, bool labelled,
                 bool caption) const;
    int DrawTimeAxis(PlotDrawList& list, const CPlotTextMeasure& labels, const PlotRect& rect, int index) const;
    int DrawLevelAxis(PlotDrawList& list, const CPlotTextMeasure& labels, const PlotRect& rect, int index) const;
    int DrawWave(PlotDrawList& list, const std::vector<PlotPoint>& polyline, const PlotRect& rect) const;
    int DrawFrame(PlotDrawList& list, const PlotRect& rect) const;
    int DrawCursor(PlotDrawList& list, const PlotRect& rect) const;
    int InvertSelection(PlotDrawList& list, const PlotRect& client) const;

    int32_t m_nDataBytes;
    uint32_t m_nSampleRate;
    uint8_t m_nBitsPerSample;
    uint32_t m_nChannels;
    double m_dViewStart;
    double m_dViewEnd;
    double m_dAmpMin;
    double m_dAmpMax;
    PlotColor m_crBack;
    PlotColor m_crPlot;
    PlotColor m_crWave;
    PlotColor m_crFrame;
    PlotColor m_crGrid;
    int32_t m_nGridPenStyle;
    PlotColor m_crLabel;
    double m_dSelEdge1;
    double m_dSelEdge2;
    std::atomic<int32_t> m_nMouseMode;
    std::atomic<double> m_dCursorPos;
    PlotColor m_crCursor;
    PlotRect m_rcClient;
    PlotTextMetrics m_tm;
    AudioDataSource m_pfnDataSource;
    PlotCursor m_mouseCursor;
    CLevelSummary m_summary[2];
};

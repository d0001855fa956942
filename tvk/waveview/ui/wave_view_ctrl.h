// The child window that shows the waveform: it embeds the plot engine and a
// horizontal scroll bar, routes size, paint, mouse and scroll events to the
// plot, captures the mouse while a selection is dragged, scrolls on its own
// while the pointer is held beyond the plot's left or right border, and offers
// the application a small interface. Selection changes reach the application
// only through the data source (code 0x200).
//
// Everything runs on the user-interface thread except SetCursorPos, SetPlaying
// and PostCursorPos, which the playback thread may call. A frame that loses
// the focus passes that on as a wxEVT_KILL_FOCUS event to the control, which
// then stops scrolling on its own and lets the mouse go.
#pragma once

#include <atomic>

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/scrolbar.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "tvk/app/audio_data_source.h"
#include "tvk/waveview/wave_plot.h"

class CWaveViewCtrl : public wxWindow {
public:
    static constexpr int kAutoScrollMs = 50;
    static constexpr int kScrollBarHeight = 15;

    CWaveViewCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, const wxString& name = "CWaveViewCtrl");
    ~CWaveViewCtrl() override;

    int SetDataSource(AudioDataSource source);
    // Colours are stored for the next render; nothing is redrawn.
    int SetBackColor(PlotColor color);
    int SetPlotColor(PlotColor color);
    int SetWaveColor(PlotColor color);
    int SetGridColor(PlotColor color);
    int SetLabelColor(PlotColor color);
    int SetCursorColor(PlotColor color);
    // -1 hides the cursor; the caller invalidates. Any thread.
    int SetCursorPos(int sample);
    // Locks the mouse while the clip plays. Any thread.
    int SetPlaying(int on);
    // Moves the play cursor and has the plot repainted on the UI thread; for
    // the application's play-position events from the playback thread.
    void PostCursorPos(int sample);
    int GetSelection(int& lo, int& hi) const;
    // a < 0 clears, b < 0 means the last sample; nothing is redrawn.
    int SetSelection(int a, int b);
    int GetViewRange(int& start, int& end) const;
    int CanZoom(int in) const;
    // These render and update the scroll bar but repaint nothing; callers
    // invalidate. Refresh shows the whole clip with no selection and no cursor.
    int Zoom(int in);
    int Refresh();
    int ShowRange(int start, int end);

    // The rulers, labels and plot without the scroll bar: what to invalidate.
    wxRect GetPlotRect() const;
    const CWavePlot& GetPlot() const { return m_plot; }
    CWavePlot& GetPlot() { return m_plot; }
    wxScrollBar* GetScrollBar() const { return m_pScrollBar; }
    // The last render, and that image as a paint shows it (selection inverted,
    // cursor drawn); invalid before the first size. The frame is composed into
    // one bitmap the control keeps for its size, so the next composition
    // overwrites what this returned.
    const wxBitmap& GetBackBuffer() const { return m_backBuffer; }
    const wxBitmap& ComposeFrame();
    // The font the ruler labels are drawn in.
    const wxFont& GetLabelFont() const { return m_labelFont; }
    bool IsAutoScrolling() const { return m_nTimerId != -1; }
    PlotCursor GetShownCursor() const { return m_shownCursor; }

private:
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnScroll(wxScrollEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    int Render(int reset);
    int PlaceScrollBar(const wxRect& client);
    int UpdateScrollBar();
    int Scroll(PlotScrollCode code, int pos);
    int GetAutoScrollDir(int x) const;
    void AutoScrollStep();
    void StopAutoScroll();
    void RepaintPlotArea();
    void ShowCursorShape(PlotCursor shape);
    bool Compose();

    CWavePlot m_plot;
    wxScrollBar* m_pScrollBar;
    wxTimer m_timer;
    int m_nTimerId;
    int m_nAutoScrollDir;
    PlotScrollInfo m_scroll;
    wxBitmap m_backBuffer;
    // The render's draw list, kept so that its ops and rectangles keep their
    // storage from one render to the next.
    PlotDrawList m_list;
    // What the paint shows, and the overlay drawn over the back buffer into it;
    // both are kept so that composing allocates nothing once the size is set.
    wxBitmap m_frame;
    PlotDrawList m_overlay;
    wxFont m_labelFont;
    PlotCursor m_shownCursor;
    std::atomic<bool> m_bRepaintPosted;

    // Type information under the name "CWaveViewCtrl"; no dynamic creation.
    wxDECLARE_ABSTRACT_CLASS(CWaveViewCtrl);
};

#include "tvk/waveview/ui/wave_view_ctrl.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "tvk/app/ui/toolkit.h"
#include "tvk/waveview/ui/plot_canvas.h"

namespace {

constexpr int kAutoScrollTimerId = 1;

// Right and bottom become exclusive: a client of 400 by 300 at the origin gives {0, 0, 400, 300}.
PlotRect ToPlotRect(const wxRect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

}  // namespace

wxIMPLEMENT_ABSTRACT_CLASS(CWaveViewCtrl, wxWindow);

CWaveViewCtrl::CWaveViewCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                             const wxString& name)
    : m_pScrollBar(nullptr), m_timer(this, kAutoScrollTimerId), m_nTimerId(-1), m_nAutoScrollDir(0), m_scroll{},
      m_labelFont(wxFontInfo(9).FaceName("MS Sans Serif").Family(wxFONTFAMILY_SWISS)), m_shownCursor(PlotCursor::Arrow),
      m_bRepaintPosted(false)
{
    // The paint covers the whole client area; nothing is erased.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The base was default-constructed, so the window comes into being only here, with the
    // background style already set. A full repaint on resize is needed because the whole layout
    // depends on the client size.
    wxWindow::Create(parent, id, pos, size, wxFULL_REPAINT_ON_RESIZE, name);
    // The window system destroys the bar with its parent, so the destructor does not delete it.
    // Position and size are placeholders until PlaceScrollBar.
    m_pScrollBar = new wxScrollBar(this, wxID_ANY, wxPoint(0, 0), wxSize(100, 30), wxSB_HORIZONTAL);
    m_pScrollBar->Hide();

    // Bound only after the bar exists, because OnSize reaches UpdateScrollBar, which uses
    // m_pScrollBar without a null check.
    Bind(wxEVT_SIZE, &CWaveViewCtrl::OnSize, this);
    Bind(wxEVT_PAINT, &CWaveViewCtrl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CWaveViewCtrl::OnLeftDown, this);
    Bind(wxEVT_MOTION, &CWaveViewCtrl::OnMouseMove, this);
    Bind(wxEVT_LEFT_UP, &CWaveViewCtrl::OnLeftUp, this);
    Bind(wxEVT_TIMER, &CWaveViewCtrl::OnTimer, this);
    Bind(wxEVT_KILL_FOCUS, &CWaveViewCtrl::OnKillFocus, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CWaveViewCtrl::OnCaptureLost, this);
    for (const wxEventTypeTag<wxScrollEvent>& type : {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
                                                         wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_TOP,
                                                         wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_CHANGED})
        m_pScrollBar->Bind(type, &CWaveViewCtrl::OnScroll, this);
}

CWaveViewCtrl::~CWaveViewCtrl()
{
    // No tick may reach a half-destroyed control, and wxWidgets does not allow a window to be
    // destroyed while it holds the mouse.
    m_timer.Stop();
    if (HasCapture())
        ReleaseMouse();
}

int CWaveViewCtrl::SetDataSource(AudioDataSource source) { return m_plot.SetDataSource(source); }
int CWaveViewCtrl::SetBackColor(PlotColor color) { return m_plot.SetBackColor(color); }
int CWaveViewCtrl::SetPlotColor(PlotColor color) { return m_plot.SetPlotColor(color); }
int CWaveViewCtrl::SetWaveColor(PlotColor color) { return m_plot.SetWaveColor(color); }
int CWaveViewCtrl::SetGridColor(PlotColor color) { return m_plot.SetGridColor(color); }
int CWaveViewCtrl::SetLabelColor(PlotColor color) { return m_plot.SetLabelColor(color); }
int CWaveViewCtrl::SetCursorColor(PlotColor color) { return m_plot.SetCursorColor(color); }
int CWaveViewCtrl::SetCursorPos(int sample) { return m_plot.SetCursorPos(double(sample)); }
int CWaveViewCtrl::SetPlaying(int on) { return m_plot.SetPlaying(on); }

void CWaveViewCtrl::PostCursorPos(int sample)
{
    // Stored before the flag is tested: if a request is already pending, its paint comes later and
    // reads this position.
    m_plot.SetCursorPos(double(sample));
    // One repaint request in flight is enough; later positions ride on it.
    if (!m_bRepaintPosted.exchange(true))
        CallAfter([this] {
            // Cleared on the UI thread before the paint it asks for, so a position that arrives
            // from now on posts its own request.
            m_bRepaintPosted.store(false);
            RefreshRect(GetPlotRect(), false);
        });
}

int CWaveViewCtrl::GetSelection(int& lo, int& hi) const
{
    int32_t a;
    int32_t b;
    const int result = m_plot.GetSelection(a, b);
    lo = a;
    hi = b;
    return result;
}

int CWaveViewCtrl::SetSelection(int a, int b) { return m_plot.SetSelection(a, b); }

int CWaveViewCtrl::GetViewRange(int& start, int& end) const
{
    double a;
    double b;
    if (!m_plot.GetViewRange(a, b, 0))
        return 0;
    start = int(a);
    end = int(b);
    return 1;
}

int CWaveViewCtrl::CanZoom(int in) const { return m_plot.CanZoom(in); }

int CWaveViewCtrl::Zoom(int in)
{
    if (!m_plot.ZoomStep(in))
        return 0;
    const int result = Render(0);
    if (result)
        UpdateScrollBar();
    return result;
}

// This name hides wxWindow::Refresh inside the class, which is why invalidation goes through
// RefreshRect. The scroll bar is updated even when the render fails, so that it is hidden if the
// plot holds no data.
int CWaveViewCtrl::Refresh()
{
    const int result = Render(1);
    UpdateScrollBar();
    return result;
}

int CWaveViewCtrl::ShowRange(int start, int end)
{
    // The last 0 turns snapping off: the range is cut to the clip but not aligned to pixel
    // columns, unlike the one ZoomStep sets.
    if (!m_plot.SetViewRange(start, end, 0, 0))
        return 0;
    const int result = Render(0);
    if (result)
        UpdateScrollBar();
    return result;
}

wxRect CWaveViewCtrl::GetPlotRect() const
{
    const wxRect client = GetClientRect();
    PlotRect plot;
    if (!m_plot.GetPlotRect(plot))
        return client;
    // Full client width, down to the plot's exclusive bottom, so the ruler margins are included.
    // In a client shorter than its text margins the plot's bottom can be negative, and the height
    // is then held at 0.
    return wxRect(client.x, client.y, client.width, std::max(plot.bottom - client.y, 0));
}

int CWaveViewCtrl::Render(int reset)
{
    // Before the first size there is nothing to draw into, but the plot still
    // learns the clip; labels are then measured on a scratch pixel.
    const bool drawable = m_backBuffer.IsOk();
    wxBitmap scratch;
    if (!drawable)
        scratch = wxBitmap(1, 1, 24);
    wxMemoryDC dc(drawable ? m_backBuffer : scratch);
    CDcTextMeasure font(dc, m_labelFont);
    const int result = m_plot.Render(m_list, font, reset);
    if (drawable)
        ExecuteDrawList(dc, m_list, m_labelFont);
    dc.SelectObject(wxNullBitmap);
    return result;
}

bool CWaveViewCtrl::Compose()
{
    if (!m_backBuffer.IsOk())
        return false;
    const wxRect client = GetClientRect();
    if (!m_plot.Paint(m_overlay, ToPlotRect(client)))
        return false;
    if (!m_frame.IsOk() || m_frame.GetSize() != m_backBuffer.GetSize())
        m_frame = wxBitmap(m_backBuffer.GetSize(), 24);
    // The back buffer copied in and the overlay set straight on the pixels:
    // no device context and no graphics objects, so nothing is allocated.
    bool done = false;
    {
        BitmapCairo cairo(m_frame);
        if (!cairo.Paint(m_backBuffer))
            return false;
        done = ExecuteOnPixels(cairo.Context(), m_overlay);
    }
    if (!done) {
        wxMemoryDC dc(m_frame);
        ExecuteDrawList(dc, m_overlay, m_labelFont);
        dc.SelectObject(wxNullBitmap);
    }
    return true;
}

const wxBitmap& CWaveViewCtrl::ComposeFrame()
{
    // A failed composition drops the frame, so the caller gets an invalid bitmap instead of an
    // outdated image.
    if (!Compose())
        m_frame = wxBitmap();
    return m_frame;
}

void CWaveViewCtrl::OnSize(wxSizeEvent& event)
{
    const wxRect client = GetClientRect();
    // The layout comes first: the render and the scroll bar's placement both take their rectangles
    // from it.
    m_plot.SetLayout(WindowTextMetrics(this), ToPlotRect(client));
    // A client area without pixels keeps the old image.
    if (client.width > 0 && client.height > 0)
        m_backBuffer = wxBitmap(client.GetSize(), 24);
    Render(0);
    UpdateScrollBar();
    PlaceScrollBar(client);
    event.Skip();
}

void CWaveViewCtrl::OnPaint(wxPaintEvent&)
{
    // A paint handler has to create its wxPaintDC even when there is nothing to draw, or the area
    // stays marked for painting on some platforms.
    wxPaintDC dc(this);
    if (Compose())
        dc.DrawBitmap(m_frame, 0, 0);
}

int CWaveViewCtrl::PlaceScrollBar(const wxRect& client)
{
    if (client.IsEmpty())
        return 0;
    PlotRect r;
    if (!m_plot.GetPlotRect(r))
        return 0;
    // The plot's bottom is exclusive, so the extra 1 leaves one free row between border and bar.
    // The width is held at 1 or more because a narrow client can give a plot of zero or negative
    // width.
    m_pScrollBar->SetSize(r.left, r.bottom + 1, std::max(r.right - r.left, 1), kScrollBarHeight);
    m_pScrollBar->Refresh();
    return 1;
}

int CWaveViewCtrl::UpdateScrollBar()
{
    PlotScrollInfo info;
    if (!m_plot.GetScrollInfo(info)) {
        m_pScrollBar->Hide();
        return 0;
    }
    m_scroll = info;
    if (info.enabled) {
        // The thumb is the view; a bar of N positions with a page of the
        // view's width ends its travel where the view shows the last sample.
        const int page = int(std::max<int64_t>(info.page, 1));
        // With 1000 samples and the view at 100 to 199, max is 999 and page 99, so the range is
        // 1000 and the thumb can reach 901. Scroll then holds the view's start at 900, which shows
        // 900 to 999.
        m_pScrollBar->SetScrollbar(int(info.pos), page, int(info.max + 1), page, true);
    }
    m_pScrollBar->Show();
    m_pScrollBar->Enable(info.enabled);
    return 1;
}

int CWaveViewCtrl::Scroll(PlotScrollCode code, int pos)
{
    if (!m_pScrollBar || !m_pScrollBar->IsShown() || !m_pScrollBar->IsEnabled() || !m_scroll.enabled)
        return 0;
    const int64_t next = CWavePlot::ScrollPosition(m_scroll, code, pos, pos);
    // UpdateScrollBar is not called on this path, so the new position is kept here for the next
    // step to start from. It is the position asked for; ScrollViewTo may snap the view's start to
    // a slightly earlier sample.
    m_scroll.pos = next;
    m_pScrollBar->SetThumbPosition(int(next));
    int64_t start = std::max(m_scroll.min, next);
    start = std::min(start, m_scroll.max - m_scroll.page);
    m_plot.ScrollViewTo(start);
    return Render(0);
}

void CWaveViewCtrl::OnScroll(wxScrollEvent& event)
{
    const wxEventType type = event.GetEventType();
    // An event type not matched below, such as wxEVT_SCROLL_CHANGED, stays Other and scrolls
    // nothing.
    PlotScrollCode code = PlotScrollCode::Other;
    if (type == wxEVT_SCROLL_LINEUP)
        code = PlotScrollCode::LineLeft;
    else if (type == wxEVT_SCROLL_LINEDOWN)
        code = PlotScrollCode::LineRight;
    else if (type == wxEVT_SCROLL_PAGEUP)
        code = PlotScrollCode::PageLeft;
    else if (type == wxEVT_SCROLL_PAGEDOWN)
        code = PlotScrollCode::PageRight;
    else if (type == wxEVT_SCROLL_THUMBTRACK)
        code = PlotScrollCode::ThumbTrack;
    else if (type == wxEVT_SCROLL_THUMBRELEASE)
        code = PlotScrollCode::ThumbPosition;
    if (code != PlotScrollCode::Other && Scroll(code, event.GetPosition()) == 1)
        RepaintPlotArea();
}

void CWaveViewCtrl::RepaintPlotArea()
{
    RefreshRect(GetPlotRect(), false);
    // Paints at once instead of waiting for the event loop, so the selection keeps up with the
    // pointer.
    Update();
}

void CWaveViewCtrl::ShowCursorShape(PlotCursor shape)
{
    if (shape == m_shownCursor)
        return;
    m_shownCursor = shape;
    SetCursor(wxCursor(shape == PlotCursor::SizeWE ? wxCURSOR_SIZEWE : wxCURSOR_ARROW));
}

void CWaveViewCtrl::OnLeftDown(wxMouseEvent& event)
{
    const wxPoint p = event.GetPosition();
    if (m_plot.OnMouseDown(uint32_t(event.GetModifiers()), {p.x, p.y}))
        RepaintPlotArea();
    // Taken for a press anywhere in the control, even one the plot ignored; OnLeftUp gives it
    // back. Capturing twice is an error, hence the test.
    if (!HasCapture())
        CaptureMouse();
    // Skipped so that default handling still runs, which lets the click give the control the
    // focus.
    event.Skip();
}

void CWaveViewCtrl::OnMouseMove(wxMouseEvent& event)
{
    // Each move decides anew whether to scroll, so a pointer that returns to the plot stops the
    // timer. While it rests beyond a border, no moves arrive and the timer keeps ticking.
    StopAutoScroll();
    const wxPoint p = event.GetPosition();
    if (m_plot.OnMouseMove(uint32_t(event.GetModifiers()), {p.x, p.y}))
        RepaintPlotArea();
    // Read after the plot has handled the move, since that call sets the shape.
    ShowCursorShape(m_plot.GetMouseCursor());
    event.Skip();
    if (m_plot.IsDragging()) {
        m_nAutoScrollDir = GetAutoScrollDir(p.x);
        if (m_nAutoScrollDir != 0 && m_timer.Start(kAutoScrollMs))
            m_nTimerId = kAutoScrollTimerId;
    }
}

void CWaveViewCtrl::OnLeftUp(wxMouseEvent& event)
{
    StopAutoScroll();
    const wxPoint p = event.GetPosition();
    if (m_plot.OnMouseUp(uint32_t(event.GetModifiers()), {p.x, p.y}))
        RepaintPlotArea();
    ShowCursorShape(m_plot.GetMouseCursor());
    if (HasCapture())
        ReleaseMouse();
    event.Skip();
}

void CWaveViewCtrl::OnKillFocus(wxFocusEvent& event)
{
    // The drag itself stays until the next button event reaches the control.
    StopAutoScroll();
    if (HasCapture())
        ReleaseMouse();
    event.Skip();
}

void CWaveViewCtrl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // Another window took the mouse: the pointer can no longer be followed
    // beyond the control, so it stops scrolling on its own.
    StopAutoScroll();
}

void CWaveViewCtrl::StopAutoScroll()
{
    if (m_nTimerId != -1)
        m_timer.Stop();
    // IsAutoScrolling reads the id and AutoScrollStep the direction; with both reset, a tick
    // already queued does nothing.
    m_nTimerId = -1;
    m_nAutoScrollDir = 0;
}

// Returns 1 for left, 2 for right and 0 for none. Without a visible scroll bar there is nothing to
// scroll.
int CWaveViewCtrl::GetAutoScrollDir(int x) const
{
    PlotRect r;
    if (!m_pScrollBar || !m_pScrollBar->IsShown() || !m_plot.GetPlotRect(r))
        return 0;
    if (x > r.right)
        return 2;
    if (x < r.left)
        return 1;
    return 0;
}

void CWaveViewCtrl::OnTimer(wxTimerEvent&) { AutoScrollStep(); }

void CWaveViewCtrl::AutoScrollStep()
{
    PlotRect r;
    if (m_nAutoScrollDir == 0 || !m_plot.GetPlotRect(r))
        return;
    const bool left = m_nAutoScrollDir == 1;
    if (Scroll(left ? PlotScrollCode::LineLeft : PlotScrollCode::LineRight, 0) == 1) {
        // The dragged edge follows the border the view moves past.
        m_plot.OnMouseMove(0, {left ? r.left : r.right, r.top});
        RepaintPlotArea();
    }
}

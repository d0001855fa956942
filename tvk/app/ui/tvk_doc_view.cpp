/*
 * Ties the document template to the waveform control. OnCreate finds the main frame as the
 * application's top window, so the frame must be set as such before a document is created. It then
 * makes the control and hooks it into the frame, and the remaining view methods forward to that
 * control, doing nothing when it is gone.
 */
#include "tvk/app/ui/tvk_doc_view.h"

#include <wx/app.h>

#include "tvk/app/ui/main_frame.h"
#include "tvk/res/command_ids.h"
#include "tvk/waveview/ui/wave_view_ctrl.h"

// The template creates both classes from their run-time class information, which these macros
// supply.
wxIMPLEMENT_DYNAMIC_CLASS(CTVKDoc, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CTVKView, wxView);

bool CTVKDoc::OnNewDocument()
{
    return wxDocument::OnNewDocument();
}

CTVKView::~CTVKView()
{
    // The weak reference turns null if the frame has already destroyed its child, so the control
    // is not destroyed twice.
    if (m_wndWave)
        m_wndWave->Destroy();
}

bool CTVKView::OnCreate(wxDocument* doc, long flags)
{
    if (!wxView::OnCreate(doc, flags))
        return false;
    auto* frame = dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow());
    if (!frame)
        return false;
    SetFrame(frame);
    if (!m_wndWave) {
        m_wndWave = new CWaveViewCtrl(frame, kWaveControlId, wxPoint(0, 0), frame->GetClientSize(), "MINI");
        frame->HookWaveControl(m_wndWave.get());
    }
    m_wndWave->SetBackColor(PlotRgb(41, 65, 105));
    m_wndWave->SetPlotColor(PlotRgb(25, 45, 65));
    m_wndWave->SetWaveColor(PlotRgb(148, 170, 214));
    m_wndWave->SetGridColor(PlotRgb(120, 120, 120));
    m_wndWave->SetLabelColor(PlotRgb(200, 200, 200));
    m_wndWave->SetCursorColor(PlotRgb(255, 255, 255));
    Activate(true);
    return true;
}

void CTVKView::GetViewRange(int* first, int* last)
{
    // Without a control the caller's values stay untouched, so they should be initialised
    // beforehand.
    if (m_wndWave)
        m_wndWave->GetViewRange(*first, *last);
}

void CTVKView::GetSelection(int* first, int* last)
{
    if (m_wndWave)
        m_wndWave->GetSelection(*first, *last);
}

void CTVKView::Refresh()
{
    if (m_wndWave)
        m_wndWave->Refresh();
}

void CTVKView::ShowRange(int first, int last)
{
    if (m_wndWave)
        m_wndWave->ShowRange(first, last);
}

void CTVKView::SetSelection(int first, int last)
{
    if (m_wndWave)
        m_wndWave->SetSelection(first, last);
}

void CTVKView::SetCursorPos(int sample)
{
    if (m_wndWave)
        m_wndWave->SetCursorPos(sample);
}

void CTVKView::InvalidateView()
{
    // The qualified call reaches the window's plain repaint request instead of the control's own
    // Refresh; false skips erasing the background.
    if (m_wndWave)
        m_wndWave->wxWindow::Refresh(false);
}

#include "tvk/app/ui/tvk_wx_app.h"

#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "tvk/app/message_box.h"
#include "tvk/res/string_table.h"

CTVKApp theApp;

namespace {

void WxMessageBox(const char* caption, const char* text, MessageIcon icon)
{
    const long style = wxOK | (icon == MessageIcon::kWarning ? wxICON_WARNING : wxICON_ERROR);
    wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), style);
}

}  // namespace

CTVKWxApp::CTVKWxApp() : m_pMainWindow(nullptr), m_nRaiseCount(0) {}

bool CTVKWxApp::OnInit()
{
    // The base's command-line handling; its result does not decide start-up.
    wxApp::OnInit();
    // Messages go to wx boxes unless someone (a test) already listens.
    if (MessageSink previous = SetMessageSink(&WxMessageBox))
        SetMessageSink(previous);
    theApp.AttachShell(this);
    if (theApp.InitInstance())
        return true;
    theApp.ExitInstance();
    return false;
}

int CTVKWxApp::OnExit()
{
    theApp.ExitInstance();
    theApp.AttachShell(nullptr);
    return wxApp::OnExit();
}

void CTVKWxApp::SetRegistryKey(const char* vendor)
{
    SetVendorName(wxString::FromUTF8(vendor));
    SetAppName(wxString::FromUTF8(tvkres::kAppTitle));
}

bool CTVKWxApp::CreateMainWindow()
{
    // The one place the main window is made; the main frame replaces this body.
    m_pMainWindow = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(tvkres::kAppTitle), wxDefaultPosition,
                                wxSize(800, 500));
    m_pMainWindow->Bind(wxEVT_CLOSE_WINDOW, &CTVKWxApp::OnMainWindowClose, this);
    m_pMainWindow->Bind(wxEVT_DESTROY, &CTVKWxApp::OnMainWindowDestroy, this);
    SetTopWindow(m_pMainWindow);
    return true;
}

void CTVKWxApp::OnMainWindowClose(wxCloseEvent& event)
{
    // A clip that still plays stops before its window goes.
    theApp.OnMainWindowClosing();
    event.Skip();
}

void CTVKWxApp::OnMainWindowDestroy(wxWindowDestroyEvent& event)
{
    if (event.GetEventObject() == m_pMainWindow)
        m_pMainWindow = nullptr;
    event.Skip();
}

bool CTVKWxApp::HasMainWindow() { return m_pMainWindow != nullptr; }

void CTVKWxApp::ShowMainWindow()
{
    m_pMainWindow->Show();
    m_pMainWindow->Update();
}

void CTVKWxApp::SetMainWindowTitle(const char* title) { m_pMainWindow->SetTitle(wxString::FromUTF8(title)); }

void CTVKWxApp::RestoreAndRaiseMainWindow()
{
    if (!m_pMainWindow)
        return;
    ++m_nRaiseCount;
    if (m_pMainWindow->IsIconized())
        m_pMainWindow->Iconize(false);
    m_pMainWindow->Show();
    m_pMainWindow->Raise();
}

// The plain main window has no view, panes or contents dialog yet: the data
// source's reports and the size estimate find nothing to update or pack.
IWaveViewPort* CTVKWxApp::ActiveWaveView() { return nullptr; }

void CTVKWxApp::SetPlayingState(bool) {}

void CTVKWxApp::UpdateSelectionPanes(int, int) {}

void CTVKWxApp::PackContentsInfo(ContentsInfoRecord*) {}

void CTVKWxApp::BeginWaitCursor() { wxBeginBusyCursor(); }

void CTVKWxApp::EndWaitCursor() { wxEndBusyCursor(); }

void CTVKWxApp::PostToUiThread(std::function<void()> work) { CallAfter(std::move(work)); }

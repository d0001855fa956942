#include "tvk/app/ui/tvk_wx_app.h"

#include <wx/cmdline.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "tvk/app/message_box.h"
#include "tvk/app/ui/main_frame.h"
#include "tvk/app/ui/main_window.h"
#include "tvk/app/ui/message_window.h"
#include "tvk/app/ui/tvk_doc_view.h"
#include "tvk/res/string_table.h"

CTVKApp theApp;

CTVKWxApp::CTVKWxApp() : m_pMainWindow(nullptr), m_nRaiseCount(0) {}

bool CTVKWxApp::OnInit()
{
    // The base's command-line handling; its result does not decide start-up.
    wxApp::OnInit();
    // Messages go to wx boxes unless someone (a test) already listens.
    if (MessageSink previous = SetMessageSink(&WxMessageSink))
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
    m_pDocManager.reset();
    return wxApp::OnExit();
}

void CTVKWxApp::OnInitCmdLine(wxCmdLineParser& parser)
{
    wxApp::OnInitCmdLine(parser);
    // The standard switches keep their meaning; the files are not read.
    parser.AddParam("file", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL | wxCMD_LINE_PARAM_MULTIPLE);
}

void CTVKWxApp::SetRegistryKey(const char* vendor)
{
    SetVendorName(wxString::FromUTF8(vendor));
    SetAppName(wxString::FromUTF8(tvkres::kAppTitle));
}

bool CTVKWxApp::CreateMainWindow()
{
    // The one place the main window is made: the document template's frame,
    // document and view. The frame's own close handler asks about unsaved
    // changes and stops a clip that still plays.
    m_pDocManager = std::make_unique<wxDocManager>();
    CMainFrame* frame = CreateTVKMainWindow(theApp, *m_pDocManager);
    if (!frame)
        return false;
    m_pMainWindow = frame;
    m_pMainWindow->Bind(wxEVT_DESTROY, &CTVKWxApp::OnMainWindowDestroy, this);
    return true;
}

CMainFrame* CTVKWxApp::MainFrame() const
{
    return dynamic_cast<CMainFrame*>(m_pMainWindow);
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

IWaveViewPort* CTVKWxApp::ActiveWaveView()
{
    CMainFrame* frame = MainFrame();
    return frame ? frame->ActiveTVKView() : nullptr;
}

void CTVKWxApp::SetPlayingState(bool playing)
{
    if (CMainFrame* frame = MainFrame())
        frame->SetPlayingState(playing);
}

void CTVKWxApp::UpdateSelectionPanes(int first, int last)
{
    if (CMainFrame* frame = MainFrame())
        frame->UpdateSelectionPanes(first, last);
}

void CTVKWxApp::PackContentsInfo(ContentsInfoRecord* record)
{
    if (CMainFrame* frame = MainFrame(); frame && record)
        frame->PackContentsInfo(*record);
}

void CTVKWxApp::BeginWaitCursor() { wxBeginBusyCursor(); }

void CTVKWxApp::EndWaitCursor() { wxEndBusyCursor(); }

void CTVKWxApp::PostToUiThread(std::function<void()> work) { CallAfter(std::move(work)); }

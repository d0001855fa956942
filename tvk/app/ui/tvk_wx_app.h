// The program's wx application: a thin shell around the window-free
// application logic (theApp). It runs start-up and shut-down in their order,
// draws the message boxes, and carries work from the middleware's thread to
// the user-interface thread.
#pragma once

#include <memory>

#include <wx/app.h>
#include <wx/docview.h>
#include <wx/frame.h>

#include "tvk/app/app_shell.h"
#include "tvk/app/tvk_app.h"

// The one application object of the program.
extern CTVKApp theApp;

class CTVKWxApp : public wxApp, public IAppShell {
public:
    CTVKWxApp();

    // Start-up; on failure runs the shut-down itself, since wx skips OnExit then.
    bool OnInit() override;
    int OnExit() override;
    // Files named on the command line (the desktop entry passes one) are
    // taken without a word and open nothing: clips come in through Open and
    // by dropping them on the window.
    void OnInitCmdLine(wxCmdLineParser& parser) override;

    // IAppShell.
    void SetRegistryKey(const char* vendor) override;
    bool CreateMainWindow() override;
    bool HasMainWindow() override;
    void ShowMainWindow() override;
    void SetMainWindowTitle(const char* title) override;
    void RestoreAndRaiseMainWindow() override;
    IWaveViewPort* ActiveWaveView() override;
    void SetPlayingState(bool playing) override;
    void UpdateSelectionPanes(int first, int last) override;
    void PackContentsInfo(ContentsInfoRecord* record) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void PostToUiThread(std::function<void()> work) override;

    wxFrame* MainWindow() const { return m_pMainWindow; }
    // How often a later copy had this one come to the front.
    int RaiseCount() const { return m_nRaiseCount; }

private:
    void OnMainWindowDestroy(wxWindowDestroyEvent& event);
    class CMainFrame* MainFrame() const;

    wxFrame* m_pMainWindow;
    int m_nRaiseCount;
    // The document template's manager; outlives the main window.
    std::unique_ptr<wxDocManager> m_pDocManager;
};

wxDECLARE_APP(CTVKWxApp);

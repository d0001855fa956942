// TVK's main window: menus, toolbar with the target list, status panes, and
// the command table. Every command's enabling rule is one CanXxx() function,
// used both by the update of menus and toolbar and by the command's handler,
// so an accelerator or a stale menu cannot run a command its rule forbids.
#pragma once

#include <string>
#include <vector>

#include <wx/docview.h>

#include "tvk/app/ui/contents_info_dlg.h"

class CCustomToolBar;
class CTVKApp;
class CTVKView;
class CWaveViewCtrl;
class wxStatusBar;
struct ContentsInfoRecord;

class CMainFrame : public wxDocParentFrame {
public:
    CMainFrame(wxDocManager* manager, CTVKApp& app);

    // The target list's index, 0 to 3.
    int GetTarget() const;
    void SetPlayingState(bool playing);
    void UpdateSelectionPanes(int start, int end);
    void UpdateFormatPane(int rate, int bits, int channels);
    void UpdateSizePane(int bytes);
    int PackContentsInfo(ContentsInfoRecord& record) const;
    void ZoomWave(bool in);
    // The view's control, once created: the frame zooms on Ctrl and the wheel over it.
    void HookWaveControl(CWaveViewCtrl* wave);

    // The active view's waveform control; null when there is none.
    CWaveViewCtrl* WaveControl() const;
    CTVKView* ActiveTVKView() const;

    // File commands and dialogs.
    void OpenFile(const std::string& path);
    bool SaveFile(const std::string& path);
    bool SaveFileAs();
    bool QuerySaveChanges();
    // Files dropped on the window: only the first is opened, and none while an
    // audition plays. False when the drop was refused.
    bool OnDropFiles(const std::vector<std::string>& paths);

    // The enabling rules of the command table.
    bool IsFileOpen() const { return !m_strSourcePath.empty(); }
    bool IsIdle() const;
    bool CanOpen() const;
    bool CanSave() const;
    bool CanSelectAll() const;
    bool CanEditSelection() const;
    bool CanSampleType() const;
    bool CanZoom(bool in) const;
    bool CanPlay() const;
    bool CanStop() const;
    bool CanInformation() const;

    // State for tests and the application.
    const std::string& SourcePath() const { return m_strSourcePath; }
    const std::string& SavedPath() const { return m_strSavedPath; }
    bool IsSaved() const { return m_bSaved; }
    CCustomToolBar* ToolBar() const { return m_wndToolBar; }
    CContentsInfoDlg& ContentsInfoDialog() { return m_dlgContentsInfo; }
    wxString PaneText(int pane) const;

    // The command handlers.
    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();
    void OnSelectAll();
    void OnEdit(int id);
    void OnSampleType();
    void OnSpecSheet();
    void OnAbout();
    void OnPlay();
    void OnStop();
    void OnInformation();

private:
    struct Command;
    static const Command kCommands[];
    const Command* FindCommand(int id) const;
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void FitStatusPanes();
    void OnStatusBarSize(wxSizeEvent& event);
    void OnCommandEvent(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);
    void OnTargetChanged(wxCommandEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnActivate(wxActivateEvent& event);
    void RefreshWave(bool repaint);

    CTVKApp& m_app;
    CCustomToolBar* m_wndToolBar = nullptr;
    wxStatusBar* m_wndStatusBar = nullptr;
    std::vector<int> m_paneWidths;   // as wide as each pane's texts need; -1 stretches
    std::string m_strSourcePath;
    std::string m_strSavedPath;
    CContentsInfoDlg m_dlgContentsInfo;
    bool m_bSaved = true;
};

// The folder of the running program, with a closing "/".
std::string ProgramFolder();
// A file of the program's data: in share/tvk beside the program's bin folder,
// where an installation puts it and where the build tree has it too.
std::string ProgramDataPath(const std::string& name);
// The sample-type sheet's path among the program's data.
std::string SpecSheetPath();

// The main window's construction, command table and panes. The file commands
// and dialogs are in main_frame_files.cpp.
#include "tvk/app/ui/main_frame.h"

#include <algorithm>

#include <wx/choice.h>
#include <wx/dnd.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/stdpaths.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include "tvk/app/frame_panes.h"
#include "tvk/app/tvk_app.h"
#include "tvk/app/ui/about_dlg.h"
#include "tvk/app/ui/custom_toolbar.h"
#include "tvk/app/ui/path_text.h"
#include "tvk/app/ui/profile.h"
#include "tvk/app/ui/tvk_doc_view.h"
#include "tvk/kvel/kvel_targets.h"
#include "tvk/res/command_ids.h"
#include "tvk/res/string_table.h"
#include "tvk/res/toolbar.xpm"
#include "tvk/res/tvk_icon.xpm"
#include "tvk/waveview/ui/wave_view_ctrl.h"

namespace {

// The values index the three tables below and the panes of the wx status bar, so a new pane needs
// an entry in each table at the same position.
enum StatusPane { kPaneMessage, kPaneStart, kPaneEnd, kPaneRange, kPaneSize, kPaneFormat, kPaneCount };
// In pixels; -1 tells wx to give the pane whatever width the others leave.
constexpr int kPaneWidths[kPaneCount] = {-1, 90, 90, 90, 60, 120};
constexpr const char* kPaneLongest[kPaneCount] = {nullptr, "Start 00:00.000", "End 00:00.000", "Range 00:00.000",
                                                  "99999.99KB", "48000Hz 16Bit Stereo"};
constexpr int kPanePadding = 16;
constexpr int kSizeGripWidth = 24;   // the last pane shares its room with the size grip
constexpr int kPaneStyles[kPaneCount] = {wxSB_FLAT, wxSB_NORMAL, wxSB_NORMAL, wxSB_NORMAL, wxSB_NORMAL, wxSB_NORMAL};

// Both limits are inclusive: CanPlay accepts 4000 and 48000 but not 3999 or 48001.
constexpr uint32_t kLowestPlayRate = 4000;
constexpr uint32_t kHighestPlayRate = 48000;

// Files dropped on the main window go to the frame's drop handler.
class CFrameDropTarget : public wxFileDropTarget {
public:
    // The frame is borrowed, not owned: the window owns its drop target and deletes it, so the
    // pointer stays valid for the target's lifetime.
    explicit CFrameDropTarget(CMainFrame* frame) : m_pFrame(frame) {}
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override
    {
        std::vector<std::string> paths;
        for (const wxString& name : names)
            paths.push_back(PathFromWx(name));
        // The result tells wx whether the drop was accepted.
        return m_pFrame->OnDropFiles(paths);
    }

private:
    CMainFrame* m_pFrame;
};

}  // namespace

// One line of the command table: the enabling rule (null: always) and the action.
struct CMainFrame::Command {
    int id;
    bool (*can)(const CMainFrame&);
    void (*run)(CMainFrame&);
};

// The constructor binds the events of each line here, so a new command needs only its line, with
// an id not used by another one, since FindCommand returns the first match. The lambdas capture
// nothing, which lets them convert to the plain function pointers of Command; whatever they need
// comes through the frame argument.
const CMainFrame::Command CMainFrame::kCommands[] = {
    {kCmdFileOpen, [](const CMainFrame& f) { return f.CanOpen(); }, [](CMainFrame& f) { f.OnFileOpen(); }},
    {kCmdFileSave, [](const CMainFrame& f) { return f.CanSave(); }, [](CMainFrame& f) { f.OnFileSave(); }},
    {kCmdFileSaveAs, [](const CMainFrame& f) { return f.CanSave(); }, [](CMainFrame& f) { f.OnFileSaveAs(); }},
    {kCmdExit, nullptr, [](CMainFrame& f) { f.Close(); }},
    {kCmdSelectAll, [](const CMainFrame& f) { return f.CanSelectAll(); }, [](CMainFrame& f) { f.OnSelectAll(); }},
    {kCmdNormalize, [](const CMainFrame& f) { return f.CanEditSelection(); }, [](CMainFrame& f) { f.OnEdit(kCmdNormalize); }},
    {kCmdTrimming, [](const CMainFrame& f) { return f.CanEditSelection(); }, [](CMainFrame& f) { f.OnEdit(kCmdTrimming); }},
    {kCmdFadeIn, [](const CMainFrame& f) { return f.CanEditSelection(); }, [](CMainFrame& f) { f.OnEdit(kCmdFadeIn); }},
    {kCmdFadeOut, [](const CMainFrame& f) { return f.CanEditSelection(); }, [](CMainFrame& f) { f.OnEdit(kCmdFadeOut); }},
    {kCmdSampleType, [](const CMainFrame& f) { return f.CanSampleType(); }, [](CMainFrame& f) { f.OnSampleType(); }},
    {kCmdZoomIn, [](const CMainFrame& f) { return f.CanZoom(true); }, [](CMainFrame& f) { f.ZoomWave(true); }},
    {kCmdZoomOut, [](const CMainFrame& f) { return f.CanZoom(false); }, [](CMainFrame& f) { f.ZoomWave(false); }},
    {kCmdSpecSheet, nullptr, [](CMainFrame& f) { f.OnSpecSheet(); }},
    {kCmdAbout, nullptr, [](CMainFrame& f) { f.OnAbout(); }},
    {kCmdPlay, [](const CMainFrame& f) { return f.CanPlay(); }, [](CMainFrame& f) { f.OnPlay(); }},
    {kCmdStop, [](const CMainFrame& f) { return f.CanStop(); }, [](CMainFrame& f) { f.OnStop(); }},
    {kCmdInformation, [](const CMainFrame& f) { return f.CanInformation(); }, [](CMainFrame& f) { f.OnInformation(); }},
};

CMainFrame::CMainFrame(wxDocManager* manager, CTVKApp& app)
    : wxDocParentFrame(manager, nullptr, wxID_ANY, "TVK"), m_app(app)
{
    const int screenHeight = wxGetDisplaySize().GetHeight();
    const FrameSize initial = InitialFrameSize(screenHeight);
    const FrameSize smallest = MinimumFrameSize(screenHeight);
    // The minimum comes from the same screen height as the initial size, and is set first so that
    // it already holds when the window is sized.
    SetMinSize(wxSize(smallest.width, smallest.height));
    SetSize(initial.width, initial.height);
    SetIcon(wxIcon(tvk_icon_xpm));

    BuildMenus();
    BuildStatusBar();
    BuildToolBar();
    SetDropTarget(new CFrameDropTarget(this));

    // All commands share two handlers, which find their table line again through the event's id.
    // The update handler serves menu items and toolbar buttons with the same id together.
    for (const Command& c : kCommands) {
        Bind(wxEVT_MENU, &CMainFrame::OnCommandEvent, this, c.id);
        Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateCommand, this, c.id);
    }
    Bind(wxEVT_CHOICE, &CMainFrame::OnTargetChanged, this, kTargetListId);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnCloseWindow, this);
    Bind(wxEVT_ACTIVATE, &CMainFrame::OnActivate, this);
}

void CMainFrame::BuildMenus()
{
    auto* bar = new wxMenuBar;
    for (const MenuDef& def : kMainMenu) {
        auto* menu = new wxMenu;
        // An id of 0 marks a separator, so no real command may use 0.
        for (int i = 0; i < def.count; ++i) {
            if (def.lines[i].id == 0)
                menu->AppendSeparator();
            else
                menu->Append(def.lines[i].id, def.lines[i].text, MenuLinePrompt(def.lines[i]));
        }
        bar->Append(menu, def.title);
    }
    SetMenuBar(bar);
    // Each accelerator is Ctrl plus a key and sends the same menu event as the command's menu
    // line, so it passes through OnCommandEvent and its rule.
    wxAcceleratorEntry entries[kAcceleratorCount];
    for (int i = 0; i < kAcceleratorCount; ++i)
        entries[i].Set(wxACCEL_CTRL, kAccelerators[i].key, kAccelerators[i].id);
    SetAcceleratorTable(wxAcceleratorTable(kAcceleratorCount, entries));
}

void CMainFrame::BuildStatusBar()
{
    m_wndStatusBar = CreateStatusBar(kPaneCount, wxSTB_DEFAULT_STYLE & ~wxSTB_SHOW_TIPS);
    // The widths were drawn for a smaller font: a pane is at least as wide as
    // its longest text needs, as far as the bar's width allows.
    int widths[kPaneCount];
    // Take the start pane, listed at 90 pixels: if its longest text measures 100, it gets 100 + 16
    // = 116; if the text measures 60, it stays at 90. A last pane whose text measures 130 gets 130
    // + 16 + 24 = 170 instead of 120. The message pane has no longest text and keeps its -1.
    for (int pane = 0; pane < kPaneCount; ++pane) {
        widths[pane] = kPaneWidths[pane];
        if (kPaneLongest[pane] && widths[pane] > 0)
            widths[pane] = std::max(widths[pane], m_wndStatusBar->GetTextExtent(kPaneLongest[pane]).x + kPanePadding +
                                                      (pane == kPaneCount - 1 ? kSizeGripWidth : 0));
    }
    // These are the wanted widths and are not changed afterwards. FitStatusPanes starts from them
    // each time, so panes squeezed in a narrow window grow back when it widens.
    m_paneWidths.assign(widths, widths + kPaneCount);
    m_wndStatusBar->SetStatusStyles(kPaneCount, kPaneStyles);
    FitStatusPanes();
    m_wndStatusBar->Bind(wxEVT_SIZE, &CMainFrame::OnStatusBarSize, this);
    SetStatusText(tvkres::LoadString(tvkres::AFX_IDS_IDLEMESSAGE), kPaneMessage);
}

void CMainFrame::FitStatusPanes()
{
    // Each pane keeps room for the bar's borders on both of its sides, so
    // that no pane the bar lays out or repaints has a negative width. The
    // size grip, about as wide as the bar is high, is not the panes' to share.
    const wxSize bar = m_wndStatusBar->GetClientSize();
    // A border of 2 pixels, for example, gives a least width of 9.
    const int minPane = 4 * m_wndStatusBar->GetBorderX() + 1;
    const int room = bar.x - (m_wndStatusBar->HasFlag(wxSTB_SIZEGRIP) ? bar.y : 0);
    const std::vector<int> widths = FitPaneWidths(m_paneWidths, room, minPane);
    m_wndStatusBar->SetStatusWidths(int(widths.size()), widths.data());
}

void CMainFrame::OnStatusBarSize(wxSizeEvent& event)
{
    FitStatusPanes();
    // Skipping lets the status bar's own size handling run as well; without it the bar would not
    // lay out its fields for the new size.
    event.Skip();
}

void CMainFrame::BuildToolBar()
{
    m_wndToolBar = new CCustomToolBar(this, wxID_ANY);
    m_wndToolBar->SetToolBitmapSize(wxSize(kToolbarImageWidth, kToolbarImageHeight));
    const wxBitmap strip(toolbar_xpm);
    // The button images lie side by side in one strip, so image 2 starts at twice the image width.
    // Separators take a slot of the toolbar but no image.
    for (const ToolbarSlot& slot : kToolbarSlots) {
        if (slot.kind == ToolbarSlot::kSeparator)
            m_wndToolBar->AddSeparator();
        else if (slot.kind == ToolbarSlot::kButton)
            m_wndToolBar->AddTool(slot.id, wxEmptyString,
                                  strip.GetSubBitmap(wxRect(slot.image * kToolbarImageWidth, 0, kToolbarImageWidth,
                                                            kToolbarImageHeight)));
    }
    // The target list takes the first slot, before the buttons.
    m_wndToolBar->AddComboBox(kTargetListId, kTargetListWidth);
    // Entries go in by target number, so a list position is the target number; GetTarget returns
    // the selection on that ground.
    for (int target = 0; target < kKvelTargetCount; ++target)
        m_wndToolBar->InsertComboString(kTargetListId, target, TargetName(target));
    // The entries must exist before one can be selected. Setting the selection from code sends no
    // choice event, so OnTargetChanged does not run here.
    m_wndToolBar->GetControl(kTargetListId, 0)->SetSelection(ReadProfileTarget());
    // Tools and controls added to a wx toolbar are laid out only by Realize, so it comes after the
    // last of them.
    m_wndToolBar->Realize();
    SetToolBar(m_wndToolBar);
}

const CMainFrame::Command* CMainFrame::FindCommand(int id) const
{
    for (const Command& c : kCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

void CMainFrame::OnCommandEvent(wxCommandEvent& event)
{
    const Command* c = FindCommand(event.GetId());
    if (!c)
        return;
    // Menus and accelerators on this platform may run ahead of the last
    // update: the rule is checked again here.
    if (c->can && !c->can(*this))
        return;
    c->run(*this);
}

void CMainFrame::OnUpdateCommand(wxUpdateUIEvent& event)
{
    const Command* c = FindCommand(event.GetId());
    // A command without a rule is always enabled.
    if (c)
        event.Enable(!c->can || c->can(*this));
}

bool CMainFrame::IsIdle() const
{
    return m_app.IsPlaying() == 0;
}

bool CMainFrame::CanOpen() const
{
    return IsIdle();
}

bool CMainFrame::CanSave() const
{
    // An audition in progress blocks saving as well as editing and opening.
    return IsFileOpen() && IsIdle();
}

bool CMainFrame::CanSelectAll() const
{
    return IsFileOpen() && IsIdle();
}

bool CMainFrame::CanEditSelection() const
{
    // The model is asked last, only once a file is open and nothing plays.
    return IsFileOpen() && IsIdle() && m_app.CanEdit();
}

bool CMainFrame::CanSampleType() const
{
    return IsFileOpen() && IsIdle();
}

bool CMainFrame::CanZoom(bool in) const
{
    CWaveViewCtrl* wave = WaveControl();
    // Unlike the editing rules this one does not ask for IsIdle, so zooming stays possible during
    // an audition.
    return IsFileOpen() && wave && wave->CanZoom(in ? 1 : 0);
}

bool CMainFrame::CanPlay() const
{
    // As an unsigned number a negative rate becomes huge and fails the upper limit, so it needs no
    // test of its own.
    const auto rate = uint32_t(m_app.GetSampleRate());
    return IsFileOpen() && IsIdle() && rate >= kLowestPlayRate && rate <= kHighestPlayRate;
}

bool CMainFrame::CanStop() const
{
    // The one rule that needs an audition to be running: Play and Stop are never enabled together.
    return IsFileOpen() && !IsIdle();
}

bool CMainFrame::CanInformation() const
{
    return IsFileOpen() && IsIdle();
}

int CMainFrame::GetTarget() const
{
    const wxChoice* list = m_wndToolBar ? m_wndToolBar->GetControl(kTargetListId, 0) : nullptr;
    const int selection = list ? list->GetSelection() : 0;
    // With nothing selected wx reports -1, which becomes target 0, as does a missing toolbar or
    // list. Callers can therefore use the result as an index without checking it.
    return selection >= 0 && selection < kKvelTargetCount ? selection : 0;
}

CTVKView* CMainFrame::ActiveTVKView() const
{
    wxDocManager* manager = GetDocumentManager();
    // The cast gives null both when no view is current and when the current one is of another
    // class.
    return manager ? dynamic_cast<CTVKView*>(manager->GetCurrentView()) : nullptr;
}

CWaveViewCtrl* CMainFrame::WaveControl() const
{
    CTVKView* view = ActiveTVKView();
    return view ? view->WaveControl() : nullptr;
}

void CMainFrame::RefreshWave(bool repaint)
{
    CWaveViewCtrl* wave = WaveControl();
    if (!wave)
        return;
    // Refresh only marks the control for painting, here without erasing its background; Update
    // paints at once. The qualified name calls wxWindow's version whatever the control's class
    // declares.
    wave->wxWindow::Refresh(false);
    if (repaint)
        wave->Update();
}

void CMainFrame::SetPlayingState(bool playing)
{
    CWaveViewCtrl* wave = WaveControl();
    wxChoice* list = m_wndToolBar ? m_wndToolBar->GetControl(kTargetListId, 0) : nullptr;
    // Without a view or a target list nothing changes, not even the half that is present.
    if (!wave || !list)
        return;
    if (playing) {
        wave->SetPlaying(1);
    } else {
        wave->SetCursorPos(-1);
        wave->SetPlaying(0);
    }
    // The target cannot be changed while an audition plays.
    list->Enable(!playing);
    // Menus and toolbar follow the new state at once.
    UpdateWindowUI(wxUPDATE_UI_RECURSE);
    // The rules run by these updates read the application's IsPlaying, not the argument, so the
    // application must have switched its own state before it calls this function.
    DoMenuUpdates();
    RefreshWave(false);
}

wxString CMainFrame::PaneText(int pane) const
{
    return m_wndStatusBar->GetStatusText(pane);
}

void CMainFrame::UpdateSelectionPanes(int start, int end)
{
    // The rate is read from the application at the time of the call, so a new file's rate must be
    // in place before the panes are updated.
    const SelectionTexts texts = SelectionPaneTexts(start, end, uint32_t(m_app.GetSampleRate()));
    SetStatusText(texts.start, kPaneStart);
    SetStatusText(texts.end, kPaneEnd);
    SetStatusText(texts.range, kPaneRange);
}

void CMainFrame::UpdateFormatPane(int rate, int bits, int channels)
{
    std::string text;
    // If the text cannot be made, the pane keeps what it showed before.
    if (FormatPaneText(rate, bits, channels, text))
        SetStatusText(text, kPaneFormat);
}

void CMainFrame::UpdateSizePane(int bytes)
{
    SetStatusText(SizePaneText(bytes), kPaneSize);
}

int CMainFrame::PackContentsInfo(ContentsInfoRecord& record) const
{
    return m_dlgContentsInfo.PackRecord(record);
}

void CMainFrame::ZoomWave(bool in)
{
    CWaveViewCtrl* wave = WaveControl();
    if (!wave)
        return;
    wave->Zoom(in ? 1 : 0);
    RefreshWave(true);
}

void CMainFrame::HookWaveControl(CWaveViewCtrl* wave)
{
    // A handler bound this way runs before the control's own wheel handling, which still gets the
    // event because OnMouseWheel skips it.
    wave->Bind(wxEVT_MOUSEWHEEL, &CMainFrame::OnMouseWheel, this);
}

void CMainFrame::OnTargetChanged(wxCommandEvent&)
{
    // The busy cursor lasts until the end of this scope and so covers the size estimate.
    wxBusyCursor wait;
    if (IsFileOpen())
        UpdateSizePane(m_app.EstimateFileSize(GetTarget()));
}

void CMainFrame::OnMouseWheel(wxMouseEvent& event)
{
    // Ctrl alone, no button held: the wheel zooms.
    if (event.GetModifiers() == wxMOD_CONTROL && !event.ButtonIsDown(wxMOUSE_BTN_ANY)) {
        // The modifiers must equal Ctrl exactly, so Ctrl+Shift does not zoom. A positive rotation
        // zooms in, a negative one out, by one step per event however far the wheel turned; zero
        // does neither.
        if (event.GetWheelRotation() > 0) {
            if (CWaveViewCtrl* wave = WaveControl()) {
                wave->Zoom(1);
                RefreshWave(true);
            }
        } else if (event.GetWheelRotation() < 0) {
            ZoomWave(false);
        }
    }
    event.Skip();
}

void CMainFrame::OnActivate(wxActivateEvent& event)
{
    // The window lost the focus: the control stops scrolling on its own and
    // lets the mouse go; a drag in progress stays set.
    if (!event.GetActive()) {
        if (CWaveViewCtrl* wave = WaveControl()) {
            wxFocusEvent lost(wxEVT_KILL_FOCUS, wave->GetId());
            lost.SetEventObject(wave);
            // The focus event is made by hand and handled before ProcessEvent returns, so the
            // control has reacted by the time the activation event goes on.
            wave->GetEventHandler()->ProcessEvent(lost);
        }
    }
    event.Skip();
}

void CMainFrame::OnSelectAll()
{
    CWaveViewCtrl* wave = WaveControl();
    if (!wave)
        return;
    wave->SetSelection(0, -1);
    RefreshWave(true);
}

void CMainFrame::OnEdit(int id)
{
    switch (id) {
    case kCmdNormalize:
        m_app.Normalize();
        break;
    case kCmdFadeIn:
        m_app.FadeIn();
        break;
    case kCmdFadeOut:
        m_app.FadeOut();
        break;
    case kCmdTrimming:
        m_app.Trim();
        // Of these edits only trimming refreshes the size pane; the estimate must follow the trim
        // to count what is left.
        UpdateSizePane(m_app.EstimateFileSize(GetTarget()));
        break;
    default:
        // An unknown id leaves the saved flag as it was.
        return;
    }
    // Marked unsaved even when the model refused the edit.
    m_bSaved = false;
}

void CMainFrame::OnAbout()
{
    CAboutDlg about(this);
    about.ShowModal();
}

void CMainFrame::OnPlay()
{
    m_app.StartAudition();
}

void CMainFrame::OnStop()
{
    m_app.StopAudition();
}

std::string ProgramFolder()
{
    const wxString exe = wxStandardPaths::Get().GetExecutablePath();
    // The path keeps its closing separator, so callers can append to it directly: /opt/tvk/bin/tvk
    // gives /opt/tvk/bin/.
    return wxFileName(exe).GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR).utf8_string();
}

std::string ProgramDataPath(const std::string& name)
{
    // The data folder is found relative to the running program, not the current directory, so it
    // does not matter where the program was started from.
    wxFileName path(wxString::FromUTF8(ProgramFolder() + TVK_DATA_FROM_PROGRAM + "/"), wxString::FromUTF8(name));
    // Folds the dot parts away: /opt/tvk/bin/../share/tvk/a.pdf becomes /opt/tvk/share/tvk/a.pdf.
    // This works on the text of the path and does not check that the file exists.
    path.Normalize(wxPATH_NORM_DOTS);
    return path.GetFullPath().utf8_string();
}

std::string SpecSheetPath()
{
    return ProgramDataPath("TVK_SampleTypeSpecSheet.pdf");
}

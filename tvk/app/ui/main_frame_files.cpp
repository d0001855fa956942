// The main window's file commands and dialogs: open by menu and by drop, save
// and save as with the save prompt, close, Contents Infomation, Sample Type
// and the sample-type sheet.
#include <wx/utils.h>

#include "tvk/app/error_codes.h"
#include "tvk/app/file_name_rules.h"
#include "tvk/app/message_box.h"
#include "tvk/app/tvk_app.h"
#include "tvk/app/ui/file_dialog_ex.h"
#include "tvk/app/ui/main_frame.h"
#include "tvk/app/ui/message_window.h"
#include "tvk/app/ui/path_text.h"
#include "tvk/app/ui/profile.h"
#include "tvk/app/ui/sample_type_dlg.h"
#include "tvk/app/ui/shell_open.h"
#include "tvk/res/string_table.h"
#include "tvk/waveview/ui/wave_view_ctrl.h"

namespace {

constexpr char kOpenFilter[] = "WAV Files(*.wav)|*.wav|AIFF Files(*.aif; *.aiff)|*.aif; *.aiff|";
constexpr char kSaveFilter[] = "KVEL Files(*.kvx)|*.kvx|";

// Both file dialogs pass through here; when the string table has no text, the dialog is left as it
// was.
void SetLengthWarning(CFileDialogEx& dialog)
{
    if (const char* warning = tvkres::LoadString(tvkres::IDS_FILENAME_TOO_LONG))
        dialog.SetLengthWarning(warning);
}

}  // namespace

// True means the caller may go on. A failed save or a cancelled Save As counts as a refusal, just
// like Cancel, so the caller stops and the unsaved work is kept.
bool CMainFrame::QuerySaveChanges()
{
    const int answer = TvkMessageBox(tvkres::LoadString(tvkres::IDS_SAVE_CHANGES), wxYES_NO | wxCANCEL | wxICON_EXCLAMATION, this);
    if (answer == wxCANCEL)
        return false;
    if (answer == wxNO)
        return true;
    // Any answer other than Cancel or No ends up here and saves, asking for a name when there is
    // no saved path yet.
    return m_strSavedPath.empty() ? SaveFileAs() : SaveFile(m_strSavedPath);
}

void CMainFrame::OpenFile(const std::string& path)
{
    // After a No, m_bSaved stays false until the new file has loaded, so the question comes again
    // later if the open fails.
    if (!m_bSaved && !QuerySaveChanges())
        return;
    const int rc = m_app.OpenAudioFile(path.c_str());
    if (rc < 0) {
        ShowErrorMessage(rc);
        return;
    }
    // Paths, flag and title change only past the failure return, so a failed open leaves them as
    // they were.
    m_strSourcePath = path;
    // The opened file is only the source: with no saved path, the first Save asks for a name.
    m_strSavedPath.clear();
    m_bSaved = true;
    SetTitle("TVK - " + WxFromPath(FileNameOf(path)));
    UpdateSizePane(m_app.EstimateFileSize(GetTarget()));
    UpdateFormatPane(m_app.GetSampleRate(), m_app.GetBitsPerSample(), m_app.GetChannels());
    if (CWaveViewCtrl* wave = WaveControl()) {
        wave->SetDataSource(DataCallbackThunk);
        wave->Refresh();
        RefreshWave(false);
    }
}

void CMainFrame::OnFileOpen()
{
    CFileDialogEx dialog(true, std::string(), kOpenFilter, this);
    SetLengthWarning(dialog);
    if (dialog.DoModal() == wxID_OK)
        OpenFile(dialog.GetPathName());
}

bool CMainFrame::OnDropFiles(const std::vector<std::string>& paths)
{
    Raise();
    // While an audition plays the window takes no files; a second clip never
    // opens over a playing one.
    if (!IsIdle() || paths.empty())
        return false;
    const std::string& first = paths.front();
    if (first.size() > kMaxPathBytes)
        ShowErrorMessage(kErrNameTooLong);
    else
        OpenFile(first);
    // True says the drop was taken, even if the open failed or was cancelled; paths after the
    // first are ignored.
    return true;
}

bool CMainFrame::SaveFile(const std::string& path)
{
    const int rc = m_app.SaveKvelFile(GetTarget(), path.c_str());
    if (rc < 0) {
        ShowErrorMessage(rc);
        return false;
    }
    // Set only after a successful write, so a failed Save As keeps the earlier path and the
    // unsaved mark.
    m_strSavedPath = path;
    m_bSaved = true;
    return true;
}

bool CMainFrame::SaveFileAs()
{
    CFileDialogEx dialog(false, FileStem(m_strSourcePath) + ".kvx", kSaveFilter, this);
    SetLengthWarning(dialog);
    if (dialog.DoModal() != wxID_OK)
        return false;
    return SaveFile(dialog.GetPathName());
}

void CMainFrame::OnFileSave()
{
    if (!m_strSavedPath.empty())
        SaveFile(m_strSavedPath);
    else
        SaveFileAs();
}

void CMainFrame::OnFileSaveAs()
{
    SaveFileAs();
}

void CMainFrame::OnCloseWindow(wxCloseEvent& event)
{
    // The order of the tests matters: a saved clip closes without a question, and a close that
    // cannot be vetoed still offers to save but goes ahead even after a Cancel.
    if (m_bSaved || QuerySaveChanges() || !event.CanVeto()) {
        WriteProfileTarget(GetTarget());
        m_app.OnMainWindowClosing();
        event.Skip();   // the document frame closes the document and the window
        return;
    }
    event.Veto();
}

void CMainFrame::OnInformation()
{
    // Target 0 sets the lock to 1, the other targets to 0; this must precede DoModal to affect the
    // box about to open.
    m_dlgContentsInfo.SetCopyLock(GetTarget() == 0 ? 1 : 0);
    if (m_dlgContentsInfo.DoModal(this) == wxID_OK && IsFileOpen()) {
        // The contents information is part of the file and changes its size.
        m_bSaved = false;
        wxBusyCursor wait;
        UpdateSizePane(m_app.EstimateFileSize(GetTarget()));
    }
}

void CMainFrame::OnSampleType()
{
    CSampleTypeDlg dialog(this);
    dialog.SetParams(uint32_t(m_app.GetSampleRate()), uint8_t(m_app.GetChannels()));
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxBusyCursor wait;
    uint32_t rate = 0;
    uint8_t channels = 0;
    dialog.GetParams(rate, channels);
    // Mix-down first, then the new rate.
    if (channels != m_app.GetChannels()) {
        // The dialog hands back the clip's own count or 1, so a difference can only mean mono.
        m_app.ConvertToMono();
        m_bSaved = false;
    }
    // A stereo clip at 48000 with only mono chosen comes back as 48000 and 1, so it is mixed down
    // and this step is skipped.
    if (rate != uint32_t(m_app.GetSampleRate())) {
        m_app.Resample(int(rate));
        m_bSaved = false;
    }
    if (CWaveViewCtrl* wave = WaveControl()) {
        wave->Refresh();
        RefreshWave(false);
    }
    UpdateSizePane(m_app.EstimateFileSize(GetTarget()));
    UpdateFormatPane(m_app.GetSampleRate(), m_app.GetBitsPerSample(), m_app.GetChannels());
}

void CMainFrame::OnSpecSheet()
{
    if (!ShellOpen(ShellOpenKind::kDocument, SpecSheetPath()))
        ShowMessageBox(tvkres::LoadString(tvkres::IDS_CANNOT_OPEN_SPEC_SHEET), MessageIcon::kError);
}

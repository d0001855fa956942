#include "tvk/app/ui/file_dialog_ex.h"

#include <wx/filedlg.h>

#include "tvk/app/file_name_rules.h"
#include "tvk/app/replace_question.h"
#include "tvk/app/ui/message_window.h"
#include "tvk/app/ui/path_text.h"
#include "tvk/app/ui/toolkit.h"

std::string PlatformDialogPath(wxFileDialog& dialog)
{
    std::string path;
    if (ToolkitDialogPath(dialog, path))
        return path;
    return PathFromWx(dialog.GetPath());
}

namespace {

constexpr size_t kMaxWarningLength = 65536;

std::function<void(wxFileDialog&)>& Watcher()
{
    // Built at the first call, so it can be set before this file's other statics exist.
    static std::function<void(wxFileDialog&)> watcher;
    return watcher;
}

bool RunPlatformDialog(const FileDialogRequest& request, FileDialogAnswer& answer, wxWindow* parent)
{
    // The chooser asks nothing before a save: it would ask about the name as
    // typed, which the extension rule may change (MayReplace asks instead).
    const long style = request.open ? wxFD_OPEN | wxFD_FILE_MUST_EXIST : wxFD_SAVE;
    wxFileDialog dialog(parent, request.open ? "Open" : "Save As", WxFromPath(request.folder),
                        WxFromPath(request.name),
                        wxString::FromUTF8(request.open ? CaselessPlatformFilter(request.filter) : request.filter), style);
    dialog.SetFilterIndex(request.filterIndex - 1);
    if (Watcher())
        Watcher()(dialog);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The chooser's own answer: a path typed in full or picked from its Recent
    // list lies outside the folder it was showing.
    answer.path = PlatformDialogPath(dialog);
    answer.filterIndex = dialog.GetFilterIndex() + 1;
    return true;
}

FileDialogRunner& Runner()
{
    static FileDialogRunner runner;
    return runner;
}

}  // namespace

void SetFileDialogRunner(FileDialogRunner runner)
{
    Runner() = std::move(runner);
}

void SetPlatformFileDialogWatcher(std::function<void(wxFileDialog&)> watcher)
{
    Watcher() = std::move(watcher);
}

CFileDialogEx::CFileDialogEx(bool open, const std::string& initialName, const std::string& filter, wxWindow* parent)
    : m_bOpen(open), m_strFilter(filter), m_strName(initialName), m_pParent(parent)
{
    // The default member values are already in place here, so the first filter (index 1) decides
    // the extension.
    if (!m_strName.empty())
        AdjustExtension(m_strName, false);
}

bool CFileDialogEx::SetLengthWarning(const char* text)
{
    if (!text || !*text)
        return false;
    // The limit counts decoded characters, not bytes. A refused text leaves an earlier warning in
    // place.
    const wxString characters = wxString::FromUTF8(text);
    if (characters.length() >= kMaxWarningLength)
        return false;
    m_strLengthWarning = text;
    return true;
}

bool CFileDialogEx::AdjustExtension(std::string& name, bool replace) const
{
    // The leading :: picks the free function; without it the name would find this member again.
    return ::AdjustExtension(name, BuildExtensionList(FilterPattern(m_strFilter, m_nFilterIndex)), replace);
}

bool CFileDialogEx::OnFileNameOK(const std::string& folder, std::string& name)
{
    // An empty name is refused without a message, and DoModal shows the dialog again.
    if (name.empty())
        return true;
    AdjustExtension(name, false);
    // The rule holds whether or not the dialog has a parent window.
    if (PathFitsLimit(folder, name))
        return false;
    if (!m_strLengthWarning.empty())
        TvkMessageBox(wxString::FromUTF8(m_strLengthWarning), wxOK | wxICON_EXCLAMATION, m_pParent,
                      m_bOpen ? "Open" : "Save As");
    return true;
}

bool CFileDialogEx::MayReplace(const std::string& path) const
{
    if (!NeedsReplaceQuestion(!m_bOpen, path))
        return true;
    const MessageButtonLabels labels{wxString("&") + kReplaceAnswer, wxString("&") + kKeepAnswer};
    return TvkMessageBox(wxString::FromUTF8(ReplaceQuestionText(path)), wxOK | wxCANCEL | wxICON_QUESTION, m_pParent,
                         "TVK", labels) == wxOK;
}

int CFileDialogEx::DoModal()
{
    const FileDialogRunner run = Runner() ? Runner() : FileDialogRunner(RunPlatformDialog);
    for (;;) {
        const FileDialogRequest request{m_bOpen, m_strFolder, m_strName, PlatformFilter(m_strFilter), m_nFilterIndex};
        FileDialogAnswer answer{};
        if (!run(request, answer, m_pParent))
            return wxID_CANCEL;
        m_strFolder = FolderOf(answer.path);
        m_nFilterIndex = answer.filterIndex;
        std::string name = FileNameOf(answer.path);
        const bool refused = OnFileNameOK(m_strFolder, name);
        // The dialog comes back in the chosen folder with the corrected name.
        m_strName = name;
        if (refused)
            continue;
        const std::string path = JoinPath(m_strFolder, name);
        if (MayReplace(path)) {
            m_strPath = path;
            return wxID_OK;
        }
    }
}

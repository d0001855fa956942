// The open and save dialogs of the main window: the platform's file dialog,
// run again until the path it returns passes two rules. The file name gets an
// extension of the selected filter, and the full path must fit in 260 bytes
// (counted in UTF-8); a longer one is refused with the length warning. A save
// asks before it replaces a file, once and about the file it will write (the
// name with its extension), and comes back with that name if the user would
// keep the file.
#pragma once

#include <functional>
#include <string>

#include <wx/window.h>

#include "tvk/app/file_name_rules.h"

// What the platform's dialog is asked and what it answers.
struct FileDialogRequest {
    bool open;
    std::string folder;        // folder to show; empty for the platform's choice
    std::string name;          // file name in the name box
    std::string filter;        // "desc|pattern|desc|pattern"
    int filterIndex;           // 1-based
};
struct FileDialogAnswer {
    std::string path;          // the full path chosen, in the file system's bytes
    int filterIndex;           // 1-based
};
// Runs the platform's dialog: false when the user cancelled.
using FileDialogRunner = std::function<bool(const FileDialogRequest& request, FileDialogAnswer& answer, wxWindow* parent)>;
// Replaces the platform's dialog (tests answer in its place); empty restores it.
void SetFileDialogRunner(FileDialogRunner runner);
// Called with the platform's dialog just before it is shown: window tests look
// at the real dialog and close it (GTK's file chooser is not a top-level window
// that wx lists). Empty removes it.
class wxFileDialog;
void SetPlatformFileDialogWatcher(std::function<void(wxFileDialog&)> watcher);
// The path the platform's dialog holds now (the chosen one once it has
// closed with OK), in the file system's bytes; empty when it holds none.
std::string PlatformDialogPath(wxFileDialog& dialog);

class CFileDialogEx {
public:
    // The filter as pairs ending in "|" ("WAV Files(*.wav)|*.wav|"). A given
    // initial name gets the filter's extension appended when it has none of them.
    CFileDialogEx(bool open, const std::string& initialName, const std::string& filter, wxWindow* parent);

    // Refuses a null or empty text and one of 65536 characters or more.
    bool SetLengthWarning(const char* text);
    // wxID_OK or wxID_CANCEL.
    int DoModal();
    // The accepted path after OK.
    const std::string& GetPathName() const { return m_strPath; }
    const std::string& GetInitialName() const { return m_strName; }

    // Corrects `name` for the selected filter; true when it changed.
    bool AdjustExtension(std::string& name, bool replace) const;
    // The user pressed OK with `name` in `folder`; the name may be corrected in
    // place. True refuses it and keeps the dialog open.
    bool OnFileNameOK(const std::string& folder, std::string& name);
    // True when `path`, the name the rules made of the user's choice, may be
    // written: after asking where a file is there.
    bool MayReplace(const std::string& path) const;

private:
    bool m_bOpen;
    std::string m_strFilter;
    int m_nFilterIndex = 1;
    std::string m_strFolder;
    std::string m_strName;
    std::string m_strLengthWarning;
    std::string m_strPath;
    wxWindow* m_pParent;
};

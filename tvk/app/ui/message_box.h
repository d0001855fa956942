// Every message the program shows goes through here: a message box with the
// caption "TVK" unless another is given. Tests replace the box with a hook that
// records the text and answers for the user.
#pragma once

#include <functional>

#include <wx/string.h>
#include <wx/window.h>

// wxYES, wxNO, wxCANCEL or wxOK, as wxMessageBox answers.
int TvkMessageBox(const wxString& text, long style, wxWindow* parent = nullptr, const wxString& caption = "TVK");

using MessageBoxHook = std::function<int(const wxString& text, long style, const wxString& caption)>;
void SetMessageBoxHook(MessageBoxHook hook);

// The message boxes on screen: every message the program shows ends here, the
// application's own (ShowMessageBox, through WxMessageSink) and the frame's
// questions, with the caption "TVK" unless another is given. Tests replace the
// box with a hook that records the text and answers for the user.
#pragma once

#include <functional>

#include "tvk/app/message_box.h"

#include <wx/string.h>
#include <wx/window.h>

// wxYES, wxNO, wxCANCEL or wxOK, as wxMessageBox answers.
int TvkMessageBox(const wxString& text, long style, wxWindow* parent = nullptr, const wxString& caption = "TVK");

using MessageBoxHook = std::function<int(const wxString& text, long style, const wxString& caption)>;
void SetMessageBoxHook(MessageBoxHook hook);

// The application's message sink drawn as a box with one OK button.
void WxMessageSink(const char* caption, const char* text, MessageIcon icon);

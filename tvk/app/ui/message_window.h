// The message boxes on screen: every message the program shows ends here, the
// application's own (ShowMessageBox, through WxMessageSink) and the frame's
// questions, with the caption "TVK" unless another is given. Tests replace the
// box with a hook that records the text and answers for the user.
#pragma once

#include <functional>

#include "tvk/app/message_box.h"

#include <wx/string.h>
#include <wx/window.h>

// Words for the OK and Cancel buttons of a box that asks (wxOK | wxCANCEL),
// with "&" before a mnemonic; empty keeps the stock words.
struct MessageButtonLabels {
    wxString ok;
    wxString cancel;
};

// wxYES, wxNO, wxCANCEL or wxOK, as wxMessageBox answers.
int TvkMessageBox(const wxString& text, long style, wxWindow* parent = nullptr, const wxString& caption = "TVK",
                  const MessageButtonLabels& labels = {});

using MessageBoxHook = std::function<int(const wxString& text, long style, const wxString& caption)>;
// Installs the hook and answers the one it replaces.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// The application's message sink drawn as a box with one OK button.
void WxMessageSink(const char* caption, const char* text, MessageIcon icon);

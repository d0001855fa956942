#include "tvk/app/ui/message_window.h"

#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>

namespace {

MessageBoxHook& Hook()
{
    static MessageBoxHook hook;
    return hook;
}

}  // namespace

int TvkMessageBox(const wxString& text, long style, wxWindow* parent, const wxString& caption)
{
    if (Hook())
        return Hook()(text, style, caption);
    // wx's own dialog rather than the toolkit's, so that every box is a window
    // of the program like the others.
    wxGenericMessageDialog box(parent, text, caption, style);
    switch (box.ShowModal()) {
    case wxID_YES:
        return wxYES;
    case wxID_NO:
        return wxNO;
    case wxID_CANCEL:
        return wxCANCEL;
    default:
        return wxOK;
    }
}

void SetMessageBoxHook(MessageBoxHook hook)
{
    Hook() = std::move(hook);
}

void WxMessageSink(const char* caption, const char* text, MessageIcon icon)
{
    const long style = wxOK | (icon == MessageIcon::kError ? wxICON_ERROR : wxICON_EXCLAMATION);
    TvkMessageBox(wxString::FromUTF8(text ? text : ""), style, nullptr, wxString::FromUTF8(caption ? caption : "TVK"));
}

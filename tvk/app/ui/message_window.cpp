#include "tvk/app/ui/message_window.h"

#include <wx/msgdlg.h>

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
    return wxMessageBox(text, caption, style, parent);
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

/*
 * Shows a modal message box and turns its result into a wxYES-style answer, unless an installed
 * hook answers first. WxMessageSink feeds plain notices into the same path, so one hook catches
 * both.
 */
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

int TvkMessageBox(const wxString& text, long style, wxWindow* parent, const wxString& caption,
                  const MessageButtonLabels& labels)
{
    if (Hook())
        return Hook()(text, style, caption);
    // wx's own dialog rather than the toolkit's, so that every box is a window
    // of the program like the others.
    wxGenericMessageDialog box(parent, text, caption, style);
    // Both labels are needed; with only one given, the stock words stay on both buttons.
    if (!labels.ok.empty() && !labels.cancel.empty())
        box.SetOKCancelLabels(labels.ok, labels.cancel);
    // ShowModal returns window ids, while callers compare with the wxYES family of flags.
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

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook)
{
    // After the swap the parameter holds the earlier hook, which a caller can reinstall later.
    std::swap(Hook(), hook);
    return hook;
}

void WxMessageSink(const char* caption, const char* text, MessageIcon icon)
{
    const long style = wxOK | (icon == MessageIcon::kError ? wxICON_ERROR : wxICON_EXCLAMATION);
    TvkMessageBox(wxString::FromUTF8(text ? text : ""), style, nullptr, wxString::FromUTF8(caption ? caption : "TVK"));
}

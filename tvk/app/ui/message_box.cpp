/*
 * Passes a message to the installed hook if there is one and otherwise to wxMessageBox; installing
 * an empty hook restores the box.
 */
#include "tvk/app/ui/message_box.h"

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

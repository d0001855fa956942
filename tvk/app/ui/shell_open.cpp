#include "tvk/app/ui/shell_open.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

namespace {

ShellOpenHook& Hook()
{
    static ShellOpenHook hook;
    return hook;
}

}  // namespace

bool ShellOpen(ShellOpenKind kind, const std::string& target)
{
    if (Hook())
        return Hook()(kind, target);
    const wxString text = wxString::FromUTF8(target);
    // The caller decides what a failure shows (the sheet has its own message,
    // the About box's link shows nothing); wx would add a box of its own.
    wxLogNull quiet;
    if (kind == ShellOpenKind::kWebAddress)
        return wxLaunchDefaultBrowser(text);
    // The desktop's opener would report success for a file that is not there.
    if (!wxFileName::FileExists(text))
        return false;
    return wxLaunchDefaultApplication(text);
}

void SetShellOpenHook(ShellOpenHook hook)
{
    Hook() = std::move(hook);
}

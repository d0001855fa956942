#include "tvk/app/ui/profile.h"

#include <cstdlib>

#include <wx/fileconf.h>
#include <wx/filename.h>

#include "tvk/kvel/kvel_targets.h"

namespace {

constexpr char kVendor[] = "QUORLAN";
constexpr char kProgram[] = "TVK";
constexpr char kTargetKey[] = "/Setting/Target";

std::string ConfigHome()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config";
}

// Opens the profile for one read or write; written back when it goes.
wxFileConfig OpenProfile()
{
    const wxString path = wxString::FromUTF8(ProfilePath());
    wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return wxFileConfig(kProgram, kVendor, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
}

}  // namespace

std::string ProfilePath()
{
    return ConfigHome() + "/" + kVendor + "/" + kProgram + ".conf";
}

int ReadProfileTarget()
{
    wxFileConfig profile = OpenProfile();
    if (!profile.Exists(kTargetKey))
        return 0;
    long stored = -1;
    if (profile.Read(kTargetKey, &stored) && stored >= 0 && stored < kKvelTargetCount)
        return int(stored);
    // Not one of the list's targets (or not a number at all): VR-1, stored back.
    profile.Write(kTargetKey, 0L);
    profile.Flush();
    return 0;
}

void WriteProfileTarget(int target)
{
    wxFileConfig profile = OpenProfile();
    profile.Write(kTargetKey, long(target));
    profile.Flush();
}

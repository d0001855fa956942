/*
 * Converts paths both ways with wx's file-name conversion; a conversion without data gives an
 * empty string.
 */
#include "tvk/app/ui/path_text.h"

#include <wx/strconv.h>

std::string PathFromWx(const wxString& path)
{
    const wxCharBuffer bytes = path.fn_str();
    return bytes.data() ? std::string(bytes.data(), bytes.length()) : std::string();
}

wxString WxFromPath(const std::string& path)
{
    return wxString(path.c_str(), *wxConvFileName);
}

// Paths inside the program are the file system's own bytes, as fopen takes
// them; the toolkit holds them as text in its file-name form, which keeps a
// name that is no UTF-8 (a Latin-1 name on a UTF-8 system) recoverable. These
// two cross between the forms without losing such a name.
#pragma once

#include <string>

#include <wx/string.h>

std::string PathFromWx(const wxString& path);
wxString WxFromPath(const std::string& path);

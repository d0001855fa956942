// The two rules the file dialogs apply to the name the user typed: the name gets
// an extension of the selected filter, and the full path stays within 260 bytes.
//
// Filters are written as pairs of description and pattern separated by "|";
// a pattern may list several masks separated by ";" and blanks. Names and
// paths are UTF-8.
#pragma once

#include <string>

inline constexpr size_t kMaxPathBytes = 260;

// The extensions of the selected filter's pattern.
struct ExtensionList {
    std::string upper;        // each with its dot and a ";", upper-cased: ".AIF;.AIFF;"
    std::string defaultExt;   // the first, as the filter writes it: ".aif"; empty when there is none
};

// The pattern of filter `index` (1-based; 0 counts as 1); empty when the filter
// has no such pair.
std::string FilterPattern(const std::string& filter, int index);

// The filter as the platform's file dialog takes it: the pairs without the
// closing "|", and each pattern's masks joined by a bare ";". GTK would take a
// blank after the ";" as part of the next mask, which then matches no file.
std::string PlatformFilter(const std::string& filter);

// The platform filter of an open dialog, its masks taking letters of either
// case as the program's own extension check does: "*.[wW][aA][vV]". GTK's
// masks are case-sensitive and would hide a "TAKE1.WAV" that opens fine.
std::string CaselessPlatformFilter(const std::string& filter);

// The plain extensions (no "*" or "?") of a pattern, in order.
ExtensionList BuildExtensionList(const std::string& pattern);

// Gives `name` an extension of the list: a name without a dot gets the default
// extension appended; a name whose extension does not occur in the list gets
// it replaced (`replace`) or appended. The occurrence is a plain substring
// search, so ".WA" counts as found in ".WAV;". True when the name changed.
bool AdjustExtension(std::string& name, const ExtensionList& extensions, bool replace);

// True when folder, one separator and name take at most 260 bytes together.
bool PathFitsLimit(const std::string& folder, const std::string& name);

// The file name of a path without its folder and extension: "take1" of
// "/clips/take1.wav".
std::string FileStem(const std::string& path);
// The file name of a path with its extension, without its folder.
std::string FileNameOf(const std::string& path);
// The folder of a path without the separator before the file name: "/clips" of
// "/clips/take1.wav", "/" of "/take1.wav", empty for a bare name.
std::string FolderOf(const std::string& path);
// The path of `name` in `folder`, with one separator between them.
std::string JoinPath(const std::string& folder, const std::string& name);

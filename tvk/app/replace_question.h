// The question a save dialog asks before it replaces a file that the user did
// not name in full. The platform's chooser asks about the name as the user
// typed it; the extension the dialog adds afterwards can point at another file
// that exists, and that file is only replaced once the user says so, with the
// words and answers GTK's chooser uses for a name typed in full.
#pragma once

#include <string>

// The two answers, as the buttons read (no mnemonic marks).
inline constexpr char kReplaceAnswer[] = "Replace";
inline constexpr char kKeepAnswer[] = "Cancel";

// True when a save dialog must ask before it replaces `path`: the extension
// rule turned `chosenName` into another name, and something other than a
// folder exists at `path`. An open dialog never asks; a name that stands as
// the user chose it was asked about by the chooser itself.
bool NeedsReplaceQuestion(bool save, const std::string& chosenName, const std::string& path);

// The question about `path`, in UTF-8: the file's name and its folder's name
// as the chooser shows them (bytes that are no UTF-8 shown as U+FFFD).
std::string ReplaceQuestionText(const std::string& path);

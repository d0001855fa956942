// The question a save dialog asks before it replaces a file. The dialog asks
// it itself, in place of the platform chooser's own, because only the dialog
// knows the file it will write: the extension it adds to a typed name can
// lead to another file than the one the chooser sees. Its words and answers
// are those of GTK's chooser.
#pragma once

#include <string>

// The two answers, as the buttons read (no mnemonic marks).
inline constexpr char kReplaceAnswer[] = "Replace";
inline constexpr char kKeepAnswer[] = "Cancel";

// True when a save dialog must ask before it writes `path`: something other
// than a folder is there (a dangling link too: the save would write through
// it). An open dialog never asks.
bool NeedsReplaceQuestion(bool save, const std::string& path);

// The question about `path`, in UTF-8: the file's name and its folder's name
// as the chooser shows them (bytes that are no UTF-8 shown as U+FFFD).
std::string ReplaceQuestionText(const std::string& path);

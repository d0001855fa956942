// Hands a document or a web address to the desktop's default application,
// through one place so that tests can watch what the program asks to open.
#pragma once

#include <functional>
#include <string>

enum class ShellOpenKind { kDocument, kWebAddress };

// Opens `target` (a path, or a web address) with the desktop's default handler,
// as one argument and never through a shell. False when nothing could open it.
bool ShellOpen(ShellOpenKind kind, const std::string& target);

// Replaces the desktop for tests: the hook answers in its place; an empty hook
// restores the desktop.
using ShellOpenHook = std::function<bool(ShellOpenKind kind, const std::string& target)>;
void SetShellOpenHook(ShellOpenHook hook);

// Which window has the display's input focus, and which windows stand over
// another, read from the X server: GTK's chooser and its own questions are no
// windows that wx lists, so wx cannot tell whether the chooser has the focus
// that typed keys go to, nor whether GTK asked something over it.
#pragma once

#include <string>

// The title of the focused top-level window; empty when no window has it.
std::string FocusedWindowTitle();

// Whether a window on screen stands over the top-level window titled `owner`
// (it is marked transient for it), as GTK's questions over its chooser do.
// Without a window manager such a question need not take the focus.
bool WindowShownOver(const std::string& owner);

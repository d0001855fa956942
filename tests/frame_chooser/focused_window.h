// Which window has the display's input focus, read from the X server: GTK's
// chooser is no window that wx lists, so wx cannot tell whether it has the
// focus that typed keys go to.
#pragma once

#include <string>

// The title of the focused top-level window; empty when no window has it.
std::string FocusedWindowTitle();

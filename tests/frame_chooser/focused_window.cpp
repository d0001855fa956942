#include "frame_chooser/focused_window.h"

#include <wx/utils.h>

#include <X11/Xlib.h>

std::string FocusedWindowTitle()
{
    Display* display = wxGetX11Display();
    if (!display)
        return {};
    Window window = 0;
    int revert = 0;
    XGetInputFocus(display, &window, &revert);
    // The focus may sit on a child of the top-level window: walk up to the
    // first window with a name.
    while (window != None && window != PointerRoot) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            const std::string title = name;
            XFree(name);
            return title;
        }
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        if (parent == root)
            break;
        window = parent;
    }
    return {};
}

#include "frame_chooser/focused_window.h"

#include <wx/utils.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

std::string NameOf(Display* display, Window window)
{
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || !name)
        return {};
    const std::string title = name;
    XFree(name);
    return title;
}

}  // namespace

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
        if (std::string title = NameOf(display, window); !title.empty())
            return title;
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

bool WindowShownOver(const std::string& owner)
{
    Display* display = wxGetX11Display();
    if (!display)
        return false;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    bool shown = false;
    for (unsigned i = 0; i < count && !shown; ++i) {
        XWindowAttributes attributes{};
        Window under = 0;
        // Popups (the name box's completions) are left out: they ask nothing.
        shown = XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
                !attributes.override_redirect && XGetTransientForHint(display, children[i], &under) && NameOf(display, under) == owner;
    }
    if (children)
        XFree(children);
    return shown;
}

#include "tvk/app/ui/main_window.h"

#include <wx/app.h>
#include <wx/docview.h>

#include "tvk/app/ui/main_frame.h"
#include "tvk/app/ui/tvk_doc_view.h"

CMainFrame* CreateTVKMainWindow(CTVKApp& app, wxDocManager& manager)
{
    // The document string "TVK\n\nTVK\n\n\nTVK.Document\nTVK.Document": no
    // file filter or extension of its own; files come in through Open and drops.
    new wxDocTemplate(&manager, "TVK", wxEmptyString, wxEmptyString, wxEmptyString, "TVK.Document", "TVK.Document",
                      CLASSINFO(CTVKDoc), CLASSINFO(CTVKView));
    auto* frame = new CMainFrame(&manager, app);
    wxTheApp->SetTopWindow(frame);
    if (!manager.CreateNewDocument()) {
        frame->Destroy();
        return nullptr;
    }
    return frame;
}

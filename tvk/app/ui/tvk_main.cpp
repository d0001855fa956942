// The program's entry point.
#include "tvk/app/ui/tvk_wx_app.h"

wxIMPLEMENT_APP(CTVKWxApp);

#include "tvk/app/ui/dialog_units.h"

void PlaceInDialogUnits(wxWindow* control, const DluRect& rect)
{
    wxWindow* dialog = control->GetParent();
    const wxPoint at = dialog->ConvertDialogToPixels(wxPoint(rect.x, rect.y));
    const wxSize size = dialog->ConvertDialogToPixels(wxSize(rect.width, rect.height));
    control->SetSize(at.x, at.y, size.x, size.y);
}

void SetClientSizeInDialogUnits(wxWindow* dialog, int width, int height)
{
    dialog->SetClientSize(dialog->ConvertDialogToPixels(wxSize(width, height)));
}

#include "tvk/app/ui/dialog_units.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/stattext.h>

void PlaceInDialogUnits(wxWindow* control, const DluRect& rect)
{
    wxWindow* dialog = control->GetParent();
    const wxPoint at = dialog->ConvertDialogToPixels(wxPoint(rect.x, rect.y));
    wxSize size = dialog->ConvertDialogToPixels(wxSize(rect.width, rect.height));
    // The layout was drawn for another font: a label whose text needs more
    // room than its rectangle takes that room rather than being cut short.
    if (dynamic_cast<wxStaticText*>(control))
        size.x = std::max(size.x, control->GetBestSize().x);
    control->SetSize(at.x, at.y, size.x, size.y);
}

void SetClientSizeInDialogUnits(wxWindow* dialog, int width, int height)
{
    dialog->SetClientSize(dialog->ConvertDialogToPixels(wxSize(width, height)));
}

void AddDialogButton(wxWindow* dialog, int id, const char* text, const DluRect& rect, bool isDefault)
{
    auto* button = new wxButton(dialog, id, text);
    if (isDefault)
        button->SetDefault();
    PlaceInDialogUnits(button, rect);
}

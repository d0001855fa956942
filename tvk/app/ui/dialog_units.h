// Dialog layouts given in dialog units (a quarter of the average character
// width across, an eighth of the character height down), turned into pixels
// through the dialog's own font as wx measures it.
#pragma once

#include <wx/window.h>

// A rectangle in dialog units: x, y, width, height.
struct DluRect {
    int x, y, width, height;
};

// Moves and sizes `control` to `rect` of its dialog.
void PlaceInDialogUnits(wxWindow* control, const DluRect& rect);
// Gives `dialog` a client area of width x height dialog units.
void SetClientSizeInDialogUnits(wxWindow* dialog, int width, int height);

// Adds a push button with `text` at `rect`; the default button when `isDefault`.
void AddDialogButton(wxWindow* dialog, int id, const char* text, const DluRect& rect, bool isDefault = false);

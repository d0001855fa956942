// A toolbar whose slots can hold drop-down lists. The toolbar owns the lists it
// hosts and finds them by control id or by position.
#pragma once

#include <vector>

#include <wx/choice.h>
#include <wx/toolbar.h>

// GetControl's mode that takes the key as a position among the hosted lists.
inline constexpr int kControlByPosition = 0x400;

class CCustomToolBar : public wxToolBar {
public:
    CCustomToolBar(wxWindow* parent, wxWindowID id);

    // Puts a drop-down list `width` pixels wide into the next slot: the first
    // list goes into slot 0, the second into slot 1. False when the slot lies
    // past the tools already added.
    bool AddComboBox(int id, int width);
    // Inserts text at index (-1 appends) in the first hosted list with that id;
    // the new entry's index, -1 for an index past the end, 0 when no hosted
    // list has the id.
    int InsertComboString(int id, int index, const wxString& text);
    // mode kControlByPosition: the list at position key; otherwise the first
    // list whose id is key. Null when there is none.
    wxChoice* GetControl(int key, int mode) const;

private:
    std::vector<wxChoice*> m_lstControls;
};

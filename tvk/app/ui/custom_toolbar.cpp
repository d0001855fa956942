#include "tvk/app/ui/custom_toolbar.h"

CCustomToolBar::CCustomToolBar(wxWindow* parent, wxWindowID id)
    : wxToolBar(parent, id, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER)
{
}

bool CCustomToolBar::AddComboBox(int id, int width)
{
    const size_t slot = m_lstControls.size();
    if (slot > GetToolsCount())
        return false;
    auto* list = new wxChoice(this, id, wxDefaultPosition, wxSize(width, -1));
    list->SetFont(GetFont());
    if (!InsertControl(slot, list)) {
        list->Destroy();
        return false;
    }
    m_lstControls.push_back(list);
    return true;
}

int CCustomToolBar::InsertComboString(int id, int index, const wxString& text)
{
    wxChoice* list = GetControl(id, 0);
    if (!list)
        return 0;
    // -1 appends; a position past the end is the list's error value.
    if (index == -1)
        index = int(list->GetCount());
    if (index < 0 || unsigned(index) > list->GetCount())
        return wxNOT_FOUND;
    const int inserted = list->Insert(text, unsigned(index));
    // The width was chosen for a smaller font: the list grows until its
    // entries and the drop-down arrow fit.
    const int needed = list->GetBestSize().x;
    if (needed > list->GetSize().x) {
        list->SetSize(needed, -1);
        Realize();
    }
    return inserted;
}

wxChoice* CCustomToolBar::GetControl(int key, int mode) const
{
    if (mode == kControlByPosition)
        return key >= 0 && size_t(key) < m_lstControls.size() ? m_lstControls[size_t(key)] : nullptr;
    for (wxChoice* list : m_lstControls)
        if (list->GetId() == key)
            return list;
    return nullptr;
}

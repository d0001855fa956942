/*
 * Runs a modal form over a caller's ContentsInfoValues. Load fills the controls while the window
 * is built, and TransferDataFromWindow writes them back on OK, so Cancel leaves the values
 * untouched. Clicks on SAVE and TRANS. go through rule functions outside the window, which take
 * the state of the three copy boxes and the copy lock and return the state to show.
 */
#include "tvk/app/ui/contents_info_dlg.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "tvk/app/ui/dialog_units.h"

namespace {

// A row's index in the table is also the index of its text in m_strText, so reordering rows would
// attach labels to the wrong values.
struct TextRow {
    int id;
    const char* label;
    int labelWidth;
};

// Texts 0 to 12 in record order, each row 18 dialog units below the last.
constexpr TextRow kTextRows[kContentsTextCount] = {
    {1029, "VENDER NAME", 52},   {1030, "CARRIER NAME", 52},  {1031, "CATEGORY NAME", 62},
    {1032, "SONG TITLE", 42},    {1008, "ARTIST NAME", 49},   {1009, "LYRICIST", 36},
    {1010, "COMPOSER", 42},      {1011, "ARRANGER", 42},      {1012, "COPYRIGHT", 54},
    {1013, "MANAGEMENT GROUP", 71}, {1014, "MANAGEMENT INFO.", 72}, {1015, "CREATION DATE", 60},
    {1016, "REVISION DATE", 54},
};
// Row k starts at 48 + 18k: the last, k = 12, at 264, and its 12-unit box ends at 276, above the
// buttons at 288.
constexpr int kFirstTextRowY = 48;
constexpr int kTextRowStep = 18;

class ContentsInfoWindow : public wxDialog {
public:
    ContentsInfoWindow(wxWindow* parent, ContentsInfoValues& values)
        : wxDialog(parent, wxID_ANY, "Contents Infomation", wxDefaultPosition, wxDefaultSize,
                   wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
          m_values(values)
    {
        SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        Label("COPY STATUS", {12, 14, 47, 8});
        m_edit = CopyBox(kIdCopyEdit, "EDIT", {90, 12, 31, 10});
        m_save = CopyBox(kIdCopySave, "SAVE", {132, 12, 33, 10});
        m_trans = CopyBox(kIdCopyTrans, "TRANS.", {174, 12, 41, 10});
        Label("CODE TYPE", {12, 32, 38, 8});
        m_codeType = new wxChoice(this, kIdCodeType);
        for (int i = 0; i < kCodeTypeEntryCount; ++i)
            m_codeType->Append(CodeTypeEntryText(i));
        // The list's own height; the drop-down opens below it.
        PlaceInDialogUnits(m_codeType, {90, 30, 60, 12});
        for (int k = 0; k < kContentsTextCount; ++k) {
            const int y = kFirstTextRowY + k * kTextRowStep;
            // The 2 units centre the 8-unit label on the 12-unit box beside it.
            Label(kTextRows[k].label, {12, y + 2, kTextRows[k].labelWidth, 8});
            m_text[k] = new wxTextCtrl(this, kTextRows[k].id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                       wxBORDER_SUNKEN | wxHSCROLL);
            m_text[k]->SetMaxLength(kContentsTextMax);
            PlaceInDialogUnits(m_text[k], {90, y, 186, 12});
        }
        AddDialogButton(this, wxID_OK, "OK", {174, 288, 50, 14}, true);
        AddDialogButton(this, wxID_CANCEL, "Cancel", {228, 288, 50, 14});
        SetClientSizeInDialogUnits(this, 292, 311);

        // EDIT has no handler, so a click on it changes that box alone.
        Bind(wxEVT_CHECKBOX, &ContentsInfoWindow::OnClickedSave, this, kIdCopySave);
        Bind(wxEVT_CHECKBOX, &ContentsInfoWindow::OnClickedTrans, this, kIdCopyTrans);
        // Load writes to every input control, so it must follow their creation.
        Load();
        CentreOnParent();
    }

    // OK stores the controls' values back.
    bool TransferDataFromWindow() override
    {
        for (int k = 0; k < kContentsTextCount; ++k) {
            // Each wchar_t becomes one char32_t; with the 32-bit wchar_t of Linux that is one code
            // point each, and Load reverses it the same way.
            const std::wstring typed = m_text[k]->GetValue().ToStdWstring();
            m_values.m_strText[k].assign(typed.begin(), typed.end());
        }
        // With no entry selected this stores -1, wxNOT_FOUND.
        m_values.m_nCodeType = m_codeType->GetSelection();
        m_values.m_bEdit = m_edit->GetValue();
        m_values.m_bSave = m_save->GetValue();
        m_values.m_bTrans = m_trans->GetValue();
        return true;
    }

private:
    void Label(const char* text, const DluRect& rect)
    {
        PlaceInDialogUnits(new wxStaticText(this, wxID_ANY, text), rect);
    }

    wxCheckBox* CopyBox(int id, const char* text, const DluRect& rect)
    {
        auto* box = new wxCheckBox(this, id, text, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
        PlaceInDialogUnits(box, rect);
        return box;
    }

    void Load()
    {
        for (int k = 0; k < kContentsTextCount; ++k) {
            const std::u32string& text = m_values.m_strText[k];
            // Unlike SetValue, ChangeValue sends no text event.
            m_text[k]->ChangeValue(wxString(std::wstring(text.begin(), text.end())));
        }
        m_codeType->SetSelection(m_values.m_nCodeType);
        const bool locked = m_values.m_bCopyLock != 0;
        ShowBoxes(CopyBoxesOnOpen({m_values.m_bEdit != 0, m_values.m_bSave != 0, m_values.m_bTrans != 0}, locked));
        // The lock disables EDIT only; SAVE and TRANS. stay clickable, and their handlers pass the
        // lock on to the rules.
        m_edit->Enable(!locked);
    }

    CopyBoxes Shown() const { return {m_edit->GetValue(), m_save->GetValue(), m_trans->GetValue()}; }

    // Setting a wxCheckBox from code sends no wxEVT_CHECKBOX, so the click handlers can call this
    // without being entered again.
    void ShowBoxes(const CopyBoxes& boxes)
    {
        m_edit->SetValue(boxes.edit);
        m_save->SetValue(boxes.save);
        m_trans->SetValue(boxes.trans);
    }

    // The clicked box has already changed when the event arrives, so Shown() gives the rule the
    // state after the click.
    void OnClickedSave(wxCommandEvent&) { ShowBoxes(CopyBoxesAfterSaveClick(Shown(), m_values.m_bCopyLock != 0)); }
    void OnClickedTrans(wxCommandEvent&) { ShowBoxes(CopyBoxesAfterTransClick(Shown(), m_values.m_bCopyLock != 0)); }

    // A reference to the caller's object, which must outlive the window.
    ContentsInfoValues& m_values;
    wxCheckBox* m_edit;
    wxCheckBox* m_save;
    wxCheckBox* m_trans;
    wxChoice* m_codeType;
    wxTextCtrl* m_text[kContentsTextCount];
};

}  // namespace

// Gives 0 for an index outside the table.
int ContentsTextControlId(int k)
{
    return k >= 0 && k < kContentsTextCount ? kTextRows[k].id : 0;
}

int CContentsInfoDlg::DoModal(wxWindow* parent)
{
    // The window works directly on m_values, so after OK they hold the new contents by the time
    // ShowModal returns wxID_OK.
    ContentsInfoWindow window(parent, m_values);
    return window.ShowModal();
}

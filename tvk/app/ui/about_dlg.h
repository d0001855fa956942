// The About box, and the link control that opens the maker's web site.
#pragma once

#include <wx/dialog.h>
#include <wx/stattext.h>

inline constexpr int kIdWebLink = 1035;

// A static text drawn blue and underlined on the dialog's face colour, with a
// hand cursor, that opens its own text in the web browser when clicked.
class CLinkStatic : public wxStaticText {
public:
    CLinkStatic(wxWindow* parent, int id, const wxString& address);

    void SetLinkCursor(const wxCursor& cursor);

private:
    void OnLButtonDown(wxMouseEvent& event);
};

class CAboutDlg : public wxDialog {
public:
    explicit CAboutDlg(wxWindow* parent);

    CLinkStatic* Link() const { return m_link; }

private:
    CLinkStatic* m_link;
};

// The address the link shows and opens, set by the build.
const char* MakerWebAddress();

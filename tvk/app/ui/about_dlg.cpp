/*
 * Builds the About box from controls at fixed dialog-unit positions, one of them a clickable link.
 * The address comes from a build-time macro and becomes the link's label, and a click hands that
 * same label to ShellOpen, so the text shown is also the target.
 */
#include "tvk/app/ui/about_dlg.h"

#include <wx/settings.h>
#include <wx/statbmp.h>

#include "tvk/app/ui/dialog_units.h"
#include "tvk/app/ui/shell_open.h"
#include "tvk/res/tvk_icon.xpm"

#ifndef TVK_MAKER_URL
// Applies only when the build has not defined the macro itself.
#define TVK_MAKER_URL "http://quorlan.example/"
#endif

namespace {

const wxColour kLinkBlue(0, 0, 255);

}  // namespace

const char* MakerWebAddress()
{
    return TVK_MAKER_URL;
}

CLinkStatic::CLinkStatic(wxWindow* parent, int id, const wxString& address)
    : wxStaticText(parent, id, address, wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE)
{
    // Underlined and blue from the first paint on, over the dialog's own face.
    wxFont font = parent->GetFont();
    // A changed wxFont detaches from the data it shares, so the parent's font stays without
    // underline.
    font.SetUnderlined(true);
    SetFont(font);
    SetForegroundColour(kLinkBlue);
    Bind(wxEVT_LEFT_DOWN, &CLinkStatic::OnLButtonDown, this);
}

void CLinkStatic::SetLinkCursor(const wxCursor& cursor)
{
    SetCursor(cursor);
}

void CLinkStatic::OnLButtonDown(wxMouseEvent& event)
{
    ShellOpen(ShellOpenKind::kWebAddress, GetLabel().utf8_string());
    // Skip lets the control's normal handling of the press run as well.
    event.Skip();
}

CAboutDlg::CAboutDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "About TVK", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    // Set before the children are made, since the link copies its parent's font on construction.
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    PlaceInDialogUnits(new wxStaticBitmap(this, wxID_ANY, wxBitmap(tvk_icon_xpm)), {12, 14, 20, 20});
    PlaceInDialogUnits(new wxStaticText(this, wxID_ANY, "Timbrelle  Version 1.1.0", wxDefaultPosition, wxDefaultSize,
                                        wxST_NO_AUTORESIZE),
                       {42, 12, 144, 8});
    PlaceInDialogUnits(new wxStaticText(this, wxID_ANY, "Copyright (C) QUORLAN. All rights reserved."), {42, 24, 171, 8});
    AddDialogButton(this, wxID_OK, "OK", {210, 14, 50, 16}, true);
    PlaceInDialogUnits(new wxStaticText(this, wxID_ANY, "<KVEL GLOBAL>"), {42, 36, 61, 8});
    // The dialog, as parent, deletes the link; m_link only refers to it.
    m_link = new CLinkStatic(this, kIdWebLink, MakerWebAddress());
    PlaceInDialogUnits(m_link, {102, 36, 84, 8});
    m_link->SetLinkCursor(wxCursor(wxCURSOR_HAND));
    SetClientSizeInDialogUnits(this, 270, 54);
    CentreOnParent();
}

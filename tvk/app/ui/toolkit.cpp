#include "tvk/app/ui/toolkit.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>

bool ToolkitDialogPath(wxFileDialog& dialog, std::string& path)
{
    if (!dialog.GetHandle())
        return false;
    gchar* bytes = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog.GetHandle()));
    path = bytes ? bytes : "";
    g_free(bytes);
    return true;
}

BitmapCairo::BitmapCairo(wxBitmap& bitmap) : m_bitmap(bitmap), m_cr(bitmap.IsOk() ? bitmap.CairoCreate() : nullptr)
{
    if (m_cr && cairo_status(m_cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(m_cr);
        m_cr = nullptr;
    }
}

bool BitmapCairo::Paint(const wxBitmap& source)
{
    if (!m_cr || !source.IsOk())
        return false;
    source.Draw(m_cr, 0, 0, false);
    return cairo_status(m_cr) == CAIRO_STATUS_SUCCESS;
}

#else

bool ToolkitDialogPath(wxFileDialog&, std::string&)
{
    return false;
}

BitmapCairo::BitmapCairo(wxBitmap& bitmap) : m_bitmap(bitmap) {}

bool BitmapCairo::Paint(const wxBitmap& source)
{
    if (!m_bitmap.IsOk() || !source.IsOk())
        return false;
    wxMemoryDC dc(m_bitmap);
    dc.DrawBitmap(source, 0, 0, false);
    return true;
}

#endif

BitmapCairo::~BitmapCairo()
{
    if (m_cr)
        cairo_destroy(m_cr);
}

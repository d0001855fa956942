// The calls TVK makes past wx into the toolkit underneath it (GTK 3), all in
// this file pair and behind one guard in its source. Under another toolkit
// each answers that it has nothing, and the callers go wx's portable way.
#pragma once

#include <cairo.h>

#include <string>

class wxBitmap;
class wxFileDialog;

// The path the platform's file dialog holds now, in the file system's bytes
// (empty when it holds none): GTK's chooser keeps them, where wx's own answer
// is text decoded from UTF-8, which loses a path that is no UTF-8 (a Latin-1
// folder on a UTF-8 system). False where the toolkit keeps no such bytes.
bool ToolkitDialogPath(wxFileDialog& dialog, std::string& path);

// A cairo context drawing on a bitmap's own pixels, where the toolkit keeps a
// bitmap in a cairo image surface (wxGTK 3). The bitmap must outlive it, and
// no device context may draw on the bitmap while it is open.
class BitmapCairo {
public:
    explicit BitmapCairo(wxBitmap& bitmap);
    ~BitmapCairo();
    BitmapCairo(const BitmapCairo&) = delete;
    BitmapCairo& operator=(const BitmapCairo&) = delete;

    // Null where the toolkit has none, or where cairo could not make one
    // (cairo hands back a context in an error state, never null).
    cairo_t* Context() const { return m_cr; }
    // Paints `source` over the bitmap from its top-left corner, unmasked,
    // through the context, or through a device context where the toolkit has
    // none: false when cairo failed.
    bool Paint(const wxBitmap& source);

private:
    wxBitmap& m_bitmap;
    cairo_t* m_cr = nullptr;
};
